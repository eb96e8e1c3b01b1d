// Where a test ran: what the system says about the folder, for the summary
// to show next to the results (a share's protocol version, write size and
// cache mode explain much of what a test finds). Every fact the system does
// not tell stays empty.
#ifndef NETWRITE_SYSTEM_FOLDER_CONTEXT_H_
#define NETWRITE_SYSTEM_FOLDER_CONTEXT_H_

#include <cstdint>
#include <optional>
#include <string>

#include "netwrite/system/file_api.h"

namespace netwrite {

struct FolderContext {
  // "ext4", "fuse.smbnetfs", "cifs", "NTFS", ...
  std::optional<std::string> file_system;
  // The mount's source and options as the mount table states them (POSIX):
  // for a cifs mount they hold vers=, wsize=, cache=.
  std::optional<std::string> mount_source;
  std::optional<std::string> mount_options;
  // Direct I/O alignment of buffers and of file offsets (statx on Linux,
  // which tells it for files: known once a test file is there).
  std::optional<std::uint32_t> dio_memory_alignment;
  std::optional<std::uint32_t> dio_offset_alignment;
  // Sector sizes (Windows: FileStorageInfo).
  std::optional<std::uint32_t> logical_sector_size;
  std::optional<std::uint32_t> physical_sector_size;
  // Free bytes available to this user; empty also when the file system
  // states all its totals as 0 (as smbnetfs does), which tells nothing.
  std::optional<std::uint64_t> free_bytes;
};

// What unbuffered writes in the folder ask of a buffer's address, in bytes:
// Linux's direct I/O memory alignment, or Windows' physical sector size
// (else the logical one). Empty when the system did not tell.
std::optional<std::uint32_t> BufferAddressAlignment(
    const FolderContext& context);

// What they ask of a block's size and offset: Linux's direct I/O offset
// alignment, or Windows' logical sector size.
std::optional<std::uint32_t> BlockSizeAlignment(const FolderContext& context);

// What the system tells about the folder that a network path (as the tests
// build it, ending in a separator) names, found as `api` finds it (a UNC
// name on the share that serves it). Never fails: a folder that cannot be
// asked about gives an empty context.
FolderContext DescribeFolder(FileApi& api, const std::string& network_path);

// One line of the facts the context holds, for example
//   "folder on ext4 (/dev/sda1, rw,relatime), direct I/O alignment 512
//    bytes (memory 4), 12345678 bytes free"
// with "unknown" for a fact the system did not tell ("free space unknown"
// for the free space).
std::string FolderContextText(const FolderContext& context);

}  // namespace netwrite

#endif  // NETWRITE_SYSTEM_FOLDER_CONTEXT_H_
