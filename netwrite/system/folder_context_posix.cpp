// What Linux tells about a folder: the mount table entry of the file system
// it lies on (/proc/self/mountinfo), the direct I/O alignment (statx with
// STATX_DIOALIGN, Linux 6.1 and later) and the free space (statvfs).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "netwrite/system/folder_context.h"
#include "netwrite/system/posix_path.h"

namespace netwrite {
namespace {

std::string MountTable() {
  std::ifstream in("/proc/self/mountinfo", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The folder's canonical name, so that it can be compared with mount
// points; the name as given when it cannot be resolved.
std::string Canonical(const std::string& path) {
  char* const resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string name(resolved);
  std::free(resolved);
  return name;
}

bool IsUnder(const std::string& path, const std::string& mount_point) {
  if (mount_point == "/") return true;
  return path.compare(0, mount_point.size(), mount_point) == 0 &&
         (path.size() == mount_point.size() || path[mount_point.size()] == '/');
}

// The deepest mount point above the folder, among the entries that pass.
const MountEntry* DeepestAbove(const std::vector<MountEntry>& entries,
                               const std::string& path,
                               const std::string* device) {
  const MountEntry* best = nullptr;
  for (const MountEntry& entry : entries) {
    if (!IsUnder(path, entry.mount_point)) continue;
    if (device != nullptr && entry.device != *device) continue;
    if (best == nullptr || entry.mount_point.size() >= best->mount_point.size())
      best = &entry;
  }
  return best;
}

// The mount entry of the file system that holds the folder: an entry of its
// device if there is one above it (a bind mount or an overmount can make
// the deepest mount point another file system's), else the deepest.
const MountEntry* MountOf(const std::vector<MountEntry>& entries,
                          const std::string& path, const std::string& device) {
  const MountEntry* entry = DeepestAbove(entries, path, &device);
  return entry != nullptr ? entry : DeepestAbove(entries, path, nullptr);
}

// The mount's options, then those of the file system that the mount's do
// not already say (both lists name "rw", for one).
std::string JoinedOptions(const MountEntry& entry) {
  std::string joined = entry.mount_options;
  const std::string own = "," + entry.mount_options + ",";
  std::size_t start = 0;
  while (start <= entry.super_options.size()) {
    std::size_t end = entry.super_options.find(',', start);
    if (end == std::string::npos) end = entry.super_options.size();
    const std::string option = entry.super_options.substr(start, end - start);
    if (!option.empty() && own.find("," + option + ",") == std::string::npos) {
      joined += (joined.empty() ? "" : ",") + option;
    }
    start = end + 1;
  }
  return joined;
}

void AddMount(FolderContext& context, const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return;
  const std::string device = std::to_string(major(info.st_dev)) + ":" +
                             std::to_string(minor(info.st_dev));
  const std::vector<MountEntry> entries = ParseMountTable(MountTable());
  const MountEntry* entry = MountOf(entries, Canonical(path), device);
  if (entry == nullptr) return;
  context.file_system = entry->type;
  context.mount_source = entry->source;
  context.mount_options = JoinedOptions(*entry);
}

// Kernels before 6.1, and file systems without direct I/O, leave the mask
// bit clear; headers before 6.1 lack the fields, and then nothing is asked.
// Linux tells the alignment for regular files only, so a test file in the
// folder is asked when there is one.
void AddDirectIoAlignment(FolderContext& context, const std::string& folder) {
#ifdef STATX_DIOALIGN
  for (const char* name : {"", "zeltest0.txt", "zeltest1.txt"}) {
    const std::string path =
        folder + (folder.empty() || folder.back() == '/' ? "" : "/") + name;
    struct statx info;
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_DIOALIGN, &info) != 0)
      continue;
    if ((info.stx_mask & STATX_DIOALIGN) == 0) continue;
    if (info.stx_dio_offset_align == 0) continue;  // no direct I/O here
    context.dio_memory_alignment = info.stx_dio_mem_align;
    context.dio_offset_alignment = info.stx_dio_offset_align;
    return;
  }
#else
  (void)context;
  (void)folder;
#endif
}

// A file system whose totals are all 0 tells nothing about its space
// (smbnetfs answers so for every share), which is no full disk.
void AddFreeSpace(FolderContext& context, const std::string& path) {
  struct statvfs info;
  if (::statvfs(path.c_str(), &info) != 0 || info.f_blocks == 0) return;
  context.free_bytes =
      static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

}  // namespace

FolderContext DescribeFolder(FileApi& api, const std::string& network_path) {
  FolderContext context;
  const std::optional<std::string> path = api.SystemFolderPath(network_path);
  if (!path) return context;
  const std::string folder = path->empty() ? std::string(".") : *path;
  AddMount(context, folder);
  AddDirectIoAlignment(context, folder);
  AddFreeSpace(context, folder);
  return context;
}

}  // namespace netwrite
