// The operating-system operations that the write test and the limit test
// use, in the terms of the Win32 calls they were designed around. Each
// system has one implementation in a file of its own (file_api_posix.cpp,
// file_api_win32.cpp), picked by the build; the tests add a fake.
//
// Failures come back as values: every result that can fail carries the
// system error code read right after the failing call, before anything else
// could overwrite it. The only exceptions are the ones a caller is meant to
// see: std::bad_alloc from AllocateBlock, and whatever a fake chooses to
// throw from Write to model a write routine that raises.
#ifndef NETWRITE_SYSTEM_FILE_API_H_
#define NETWRITE_SYSTEM_FILE_API_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace netwrite {

// A system file handle. On Win32 this is the HANDLE's value; on POSIX a
// descriptor. kInvalidHandle (all bits set) is INVALID_HANDLE_VALUE.
using FileHandle = std::uintptr_t;
inline constexpr FileHandle kInvalidHandle = ~FileHandle{0};

// The result of opening a file: the handle, or kInvalidHandle (or, on
// Win32 in theory, 0) together with the error code of the failed call.
// On success error_code is whatever the system left (often 0).
struct OpenResult {
  FileHandle handle = kInvalidHandle;
  std::int32_t error_code = 0;
};

// Whether a handle that a call returned can be used: neither
// INVALID_HANDLE_VALUE nor 0, which no successful open returns either.
inline bool IsUsable(FileHandle handle) {
  return handle != kInvalidHandle && handle != 0;
}

// The result of one write or read: the count the system reported (for a
// read, 0 at the end of the file), or -1 when the call failed; error_code
// is the last error read right after the call.
struct TransferResult {
  std::int32_t count = -1;
  std::int32_t error_code = 0;
};
using WriteResult = TransferResult;
using ReadResult = TransferResult;

// The outcome of a step that returns nothing but success or failure.
struct StepResult {
  bool ok = false;
  std::int32_t error_code = 0;
};

// A cache of the network client's own that a request to bypass caching is
// known not to reach: the system takes the request, yet the data read may
// still come from there rather than from the folder's storage.
enum class ClientCache : std::uint8_t {
  kNone,        // none known
  kFuseClient,  // a FUSE file system: its program may keep a cache
  kWine,        // Wine: it ignores FILE_FLAG_NO_BUFFERING
};

// The result of opening a file to read back what was written: as
// OpenResult, and whether the system agreed to bypass its cache. When it
// did not, the data read may come from this machine's cache rather than
// from the folder's storage; when it did, `client_cache` tells a cache
// that the request is known not to reach.
struct ReadBackResult {
  FileHandle handle = kInvalidHandle;
  std::int32_t error_code = 0;
  bool uncached = false;
  ClientCache client_cache = ClientCache::kNone;
};

// A heap block placed at an address that is a multiple of an alignment, as
// unbuffered (direct) I/O wants its buffers. Zero-filled.
class AlignedBlock {
 public:
  AlignedBlock() = default;
  // Throws std::bad_alloc when the heap cannot supply it.
  AlignedBlock(std::size_t size, std::size_t alignment);
  AlignedBlock(AlignedBlock&& other) noexcept;
  AlignedBlock& operator=(AlignedBlock&& other) noexcept;
  AlignedBlock(const AlignedBlock&) = delete;
  AlignedBlock& operator=(const AlignedBlock&) = delete;
  ~AlignedBlock();

  std::byte* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  void Release();

  std::byte* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t alignment_ = 0;
};

// The alignment every direct-I/O buffer is given unless the folder asks for
// more: the page size, which is a multiple of every sector size in use.
inline constexpr std::size_t kDirectIoAlignment = 4096;

// The result of a size query: the 64-bit size, or ok == false with the
// error code of the failed query.
struct SizeResult {
  bool ok = false;
  std::int64_t size = 0;
  std::int32_t error_code = 0;
};

class FileApi {
 public:
  virtual ~FileApi() = default;

  // CreateFileA(name, GENERIC_WRITE, share mode 0, CREATE_ALWAYS,
  // no_buffering ? FILE_FLAG_NO_BUFFERING : 0): a handle for writing from
  // offset 0 to a file that was created or emptied. No other opening of
  // the file may coexist with it. If another opening holds the file, the
  // call fails without emptying it. A usable handle is never 0.
  virtual OpenResult CreateTestFile(const std::string& name,
                                    bool no_buffering) = 0;

  // As CreateTestFile, for a file that is read back through
  // OpenHeldReadBack before anything else may touch it (the verify test):
  // the file is kept from every other opening (another run, another
  // program) from its creation until the read-back handle closes, and yet
  // that one read-back opening of this process may join the open handle.
  // Another run's creation meanwhile fails as IsHeldElsewhere says, without
  // emptying the file.
  virtual OpenResult CreateHeldTestFile(const std::string& name,
                                        bool no_buffering) = 0;

  // One synchronous WriteFile of n bytes at the current position: the count
  // written, or -1 when the call failed. Never retried or completed: a short
  // count is returned as it is.
  virtual WriteResult Write(FileHandle handle, const std::byte* buffer,
                            std::int32_t n) = 0;

  // SetFilePointer(handle, 0, NULL, FILE_BEGIN). The caller does not look at
  // the outcome, so there is none.
  virtual void Rewind(FileHandle handle) = 0;

  // CloseHandle / close(): on failure the error code read right after the
  // call (EIO when a write-behind failed; ERROR_LOST_WRITEBEHIND_DATA or
  // ERROR_NETNAME_DELETED on Windows).
  virtual StepResult Close(FileHandle handle) = 0;

  // FlushFileBuffers / fsync: asks the system to hand everything written
  // through the handle to the folder's storage. ok, or the error code of
  // the failed call.
  virtual StepResult Flush(FileHandle handle) = 0;

  // Opens an existing file read-only to read back what a test wrote,
  // bypassing this machine's cache where the system allows it
  // (FILE_FLAG_NO_BUFFERING, O_DIRECT). Where it does not, the file is
  // opened cached and as much of the file's cached data is dropped as the
  // system allows; `uncached` then is false. `client_cache` names a cache
  // that the request does not reach (a FUSE file system's program, Wine),
  // found from the open file. Reads through an uncached
  // handle must use aligned buffers and sizes that are multiples of
  // kDirectIoAlignment.
  virtual ReadBackResult OpenReadBack(const std::string& name) = 0;

  // As OpenReadBack, for the file that `writer` (from CreateHeldTestFile)
  // wrote, while `writer` is still open: the file then stays kept from
  // every other opening after `writer` closes, until the handle returned
  // closes, so that no other run can empty or rewrite it between the close
  // and the read-back. Fails where the system cannot open the file a second
  // time while it is held; the caller may then close `writer` and use
  // OpenReadBack, with the file unheld in between.
  virtual ReadBackResult OpenHeldReadBack(const std::string& name,
                                          FileHandle writer) = 0;

  // As OpenReadBack, for a test file that another client, another run or
  // the server itself may have written, with no lock and no share mode
  // that keeps any other opening out (the check): a program that has the
  // file open, even for writing, does not refuse it, and nothing about the
  // file changes by it (OPEN_EXISTING; FILE_SHARE_READ | FILE_SHARE_WRITE |
  // FILE_SHARE_DELETE on Windows, no flock here).
  virtual ReadBackResult OpenToCheck(const std::string& name) = 0;

  // One synchronous ReadFile of up to n bytes at the current position: the
  // count read (0 at the end of the file, possibly fewer than n before it),
  // or -1 when the call failed.
  virtual ReadResult Read(FileHandle handle, std::byte* buffer,
                          std::int32_t n) = 0;

  // CreateFileA(name, GENERIC_READ, share mode 0, OPEN_EXISTING,
  // FILE_ATTRIBUTE_NORMAL): the size check's exclusive read-only open.
  virtual OpenResult OpenExclusiveRead(const std::string& name) = 0;

  // The 64-bit size of the open file (the position of its end).
  virtual SizeResult FileSize(FileHandle handle) = 0;

  // What the system asks of the address of a buffer for unbuffered writes
  // to the file open on `handle`, in bytes: STATX_DIOALIGN's memory
  // alignment on Linux, the volume's sector size on Windows. std::nullopt
  // where the system does not say (or cannot write that file unbuffered).
  virtual std::optional<std::uint32_t> DirectIoMemoryAlignment(
      FileHandle handle);

  // GetLastError: the calling thread's last system error code.
  virtual std::int32_t LastError() = 0;

  // Whether CreateTestFile's error code says that another opening holds
  // the file (EBUSY here; ERROR_SHARING_VIOLATION or ERROR_LOCK_VIOLATION on
  // Windows): the file was not emptied and nothing about the folder was
  // learnt. Each system's file says which codes.
  virtual bool IsHeldElsewhere(std::int32_t code);

  // Whether an open's error code says that the file is not there (ENOENT;
  // ERROR_FILE_NOT_FOUND on Windows). Right after the file was written and
  // closed, that means the share did not keep it.
  virtual bool IsFileMissing(std::int32_t code);

  // Waits, doing nothing, for `duration`: the time a test gives a client
  // that uploads after the close. A fake may only note it.
  virtual void Wait(std::chrono::milliseconds duration);

  // FormatMessageA for the code, untrimmed: the system's raw message text,
  // empty when the system has none.
  virtual std::string RawSystemMessage(std::int32_t code) = 0;

  // GetFullPathNameA: the name as the system resolves it, relative names
  // completed with the current folder. Returns the name unchanged if the
  // system cannot expand it.
  virtual std::string FullPathName(const std::string& name) = 0;

  // WideCharToMultiByte / MultiByteToWideChar with the calling thread's
  // 8-bit character set. Characters the set lacks become a replacement
  // character; these never fail. On POSIX, where a name is any string of
  // bytes, Widen turns each byte that is no character of the set into the
  // lone unit U+DC00 + byte and Narrow turns such a unit back into its byte,
  // so that Narrow(Widen(bytes)) == bytes and a name reaches the system as
  // it was given.
  virtual std::string Narrow(std::u16string_view text) = 0;
  virtual std::u16string Widen(std::string_view text) = 0;

  // A fresh heap block of exactly n bytes, zero-filled so that no leftover
  // process memory ends up in a shared folder. No alignment is requested.
  // Throws std::bad_alloc when the heap cannot supply it.
  virtual std::unique_ptr<std::byte[]> AllocateBlock(std::int32_t n);

  // A zero-filled block of n bytes at an address aligned for unbuffered
  // I/O (a multiple of `alignment`, itself a power of two). Throws
  // std::bad_alloc when the heap cannot supply it.
  virtual AlignedBlock AllocateAlignedBlock(std::size_t n,
                                            std::size_t alignment);
};

// The implementation for the system the program was built for.
std::unique_ptr<FileApi> MakeSystemFileApi();

// Makes the 8-bit character set that Narrow and Widen use the user's:
// called once at program start, before the first test.
void UseUserCharacterSet();

}  // namespace netwrite

#endif  // NETWRITE_SYSTEM_FILE_API_H_
