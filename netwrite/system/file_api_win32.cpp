// The file layer on Windows: the kernel32 calls the tests were designed
// around, made with exactly the arguments the tests rely on. Names are 8-bit
// text in the thread's ANSI code page, handed to the ...A functions as they
// are.
//
// The test files are opened without FILE_FLAG_OPEN_REPARSE_POINT: a link
// planted in place of a test file is followed, as by any ordinary program.
// Creating symbolic links on Windows needs a privilege that ordinary users
// lack, and the share's own permissions decide what a link may reach.
#include <windows.h>

#include <climits>
#include <optional>
#include <vector>

#include "netwrite/system/file_api.h"

namespace netwrite {
namespace {

HANDLE ToHandle(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }

FileHandle FromHandle(HANDLE handle) {
  return reinterpret_cast<FileHandle>(handle);
}

// Error codes are DWORDs; a code with its top bit set reads as negative.
std::int32_t LastErrorCode() {
  return static_cast<std::int32_t>(::GetLastError());
}

// FormatMessageA's buffer: 256 bytes, with 256 as its size.
constexpr DWORD kMessageBufferSize = 256;

// Text lengths for the conversion calls, which take an int. Longer texts
// than that cannot come from a path field or a log line.
int Length(std::size_t size) {
  return size > static_cast<std::size_t>(INT_MAX) ? INT_MAX
                                                  : static_cast<int>(size);
}

// Wine takes FILE_FLAG_NO_BUFFERING and ignores it: the read-back then
// comes through its host's caches. Its ntdll exports wine_get_version,
// which Windows' own does not.
ClientCache ClientCacheOfSystem() {
  const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  const bool wine = ntdll != nullptr &&
                    ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
  return wine ? ClientCache::kWine : ClientCache::kNone;
}

}  // namespace

class Win32FileApi : public FileApi {
 public:
  OpenResult CreateTestFile(const std::string& name,
                            bool no_buffering) override;
  OpenResult CreateHeldTestFile(const std::string& name,
                                bool no_buffering) override;
  WriteResult Write(FileHandle handle, const std::byte* buffer,
                    std::int32_t n) override;
  void Rewind(FileHandle handle) override;
  StepResult Close(FileHandle handle) override;
  StepResult Flush(FileHandle handle) override;
  ReadBackResult OpenReadBack(const std::string& name) override;
  ReadBackResult OpenToCheck(const std::string& name) override;
  ReadBackResult OpenHeldReadBack(const std::string& name,
                                  FileHandle writer) override;
  ReadResult Read(FileHandle handle, std::byte* buffer,
                  std::int32_t n) override;
  OpenResult OpenExclusiveRead(const std::string& name) override;
  SizeResult FileSize(FileHandle handle) override;
  std::optional<std::uint32_t> DirectIoMemoryAlignment(
      FileHandle handle) override;
  std::int32_t LastError() override;
  std::string RawSystemMessage(std::int32_t code) override;
  std::string FullPathName(const std::string& name) override;
  std::string Narrow(std::u16string_view text) override;
  std::u16string Widen(std::string_view text) override;
};

OpenResult Win32FileApi::CreateTestFile(const std::string& name,
                                        bool no_buffering) {
  // Share mode 0 keeps every other opening out while the file is open; a
  // file that another opening holds fails with ERROR_SHARING_VIOLATION and
  // is not emptied.
  const HANDLE handle =
      ::CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                    no_buffering ? FILE_FLAG_NO_BUFFERING : 0, nullptr);
  const std::int32_t error_code = LastErrorCode();
  return {FromHandle(handle), error_code};
}

// The file must be open for writing and then, before that handle closes,
// for reading: the writer shares read access and the reader (see
// OpenHeldReadBack) write access. Share modes alone cannot then keep
// another run out: any opening that a writer admits beside it, a second
// writer of the same kind admits too. So every held creation first opens
// the file unshared, without emptying it: that fails with
// ERROR_SHARING_VIOLATION while any other opening, another run's writer or
// reader included, holds it. Only then is the file created or emptied. A
// run that slips in between the two calls meets the new writer, which
// shares no write access: one of the two creations fails, never both go
// through.
OpenResult Win32FileApi::CreateHeldTestFile(const std::string& name,
                                            bool no_buffering) {
  const HANDLE probe =
      ::CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return {kInvalidHandle, LastErrorCode()};
  ::CloseHandle(probe);
  const HANDLE handle = ::CreateFileA(
      name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
      no_buffering ? FILE_FLAG_NO_BUFFERING : 0, nullptr);
  const std::int32_t error_code = LastErrorCode();
  return {FromHandle(handle), error_code};
}

WriteResult Win32FileApi::Write(FileHandle handle, const std::byte* buffer,
                                std::int32_t n) {
  DWORD written = 0;
  // A write that succeeds with a short count leaves the last error alone;
  // clearing it first keeps an older failure's code out of the line that
  // reports the short count.
  ::SetLastError(ERROR_SUCCESS);
  const BOOL ok = ::WriteFile(ToHandle(handle), buffer, static_cast<DWORD>(n),
                              &written, nullptr);
  const std::int32_t error_code = LastErrorCode();
  return {ok ? static_cast<std::int32_t>(written) : -1, error_code};
}

void Win32FileApi::Rewind(FileHandle handle) {
  ::SetFilePointer(ToHandle(handle), 0, nullptr, FILE_BEGIN);
}

// A network redirector may report here that data written earlier never
// reached the server (ERROR_LOST_WRITEBEHIND_DATA, ERROR_NETNAME_DELETED).
StepResult Win32FileApi::Close(FileHandle handle) {
  if (::CloseHandle(ToHandle(handle))) return {true, 0};
  return {false, LastErrorCode()};
}

StepResult Win32FileApi::Flush(FileHandle handle) {
  if (::FlushFileBuffers(ToHandle(handle))) return {true, 0};
  return {false, LastErrorCode()};
}

namespace {

// Opens the file for reading with `share_mode`, unbuffered where the folder
// allows. A folder that refuses unbuffered access (ERROR_INVALID_PARAMETER)
// is read through the cache; Windows has no call to drop one file's cached
// data short of such a handle.
ReadBackResult OpenToReadBack(const std::string& name, DWORD share_mode) {
  HANDLE handle = ::CreateFileA(name.c_str(), GENERIC_READ, share_mode, nullptr,
                                OPEN_EXISTING, FILE_FLAG_NO_BUFFERING, nullptr);
  std::int32_t error_code = LastErrorCode();
  if (handle != INVALID_HANDLE_VALUE) {
    return {FromHandle(handle), 0, true, ClientCacheOfSystem()};
  }
  if (error_code != ERROR_INVALID_PARAMETER) {
    return {kInvalidHandle, error_code, false};
  }
  handle = ::CreateFileA(name.c_str(), GENERIC_READ, share_mode, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  error_code = LastErrorCode();
  if (handle == INVALID_HANDLE_VALUE)
    return {kInvalidHandle, error_code, false};
  return {FromHandle(handle), 0, false};
}

}  // namespace

// Share mode 0, as the size check's open.
ReadBackResult Win32FileApi::OpenReadBack(const std::string& name) {
  return OpenToReadBack(name, 0);
}

// Shares every access: another program's opening, even a writer's, does
// not refuse the check, nor the check another program's opening.
ReadBackResult Win32FileApi::OpenToCheck(const std::string& name) {
  return OpenToReadBack(name,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
}

// Shares write access with the writer still open (CreateHeldTestFile's,
// which shares read access). Once the writer is closed, this handle's read
// access refuses every opening that shares none, as the write and limit
// tests' creations and every held creation's first, unshared opening do.
ReadBackResult Win32FileApi::OpenHeldReadBack(const std::string& name,
                                              FileHandle /*writer*/) {
  return OpenToReadBack(name, FILE_SHARE_WRITE);
}

ReadResult Win32FileApi::Read(FileHandle handle, std::byte* buffer,
                              std::int32_t n) {
  DWORD got = 0;
  if (!::ReadFile(ToHandle(handle), buffer, static_cast<DWORD>(n), &got,
                  nullptr)) {
    return {-1, LastErrorCode()};
  }
  return {static_cast<std::int32_t>(got), 0};
}

OpenResult Win32FileApi::OpenExclusiveRead(const std::string& name) {
  const HANDLE handle =
      ::CreateFileA(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
  const std::int32_t error_code = LastErrorCode();
  return {FromHandle(handle), error_code};
}

// The size as a file stream sees it: the position of the end of the file,
// found by seeking there from the current position and back again. Unlike
// GetFileSizeEx this is the very query the size check describes, and it
// leaves the position where it was.
SizeResult Win32FileApi::FileSize(FileHandle handle) {
  const HANDLE file = ToHandle(handle);
  const LARGE_INTEGER zero{};
  LARGE_INTEGER current{};
  LARGE_INTEGER end{};
  if (!::SetFilePointerEx(file, zero, &current, FILE_CURRENT) ||
      !::SetFilePointerEx(file, zero, &end, FILE_END)) {
    return {false, 0, LastErrorCode()};
  }
  if (!::SetFilePointerEx(file, current, nullptr, FILE_BEGIN)) {
    return {false, 0, LastErrorCode()};
  }
  return {true, static_cast<std::int64_t>(end.QuadPart), 0};
}

// Unbuffered transfers want buffers aligned on the volume's physical sector
// size (FileStorageInfo, Windows 8 and later); the logical one where the
// physical is not told.
std::optional<std::uint32_t> Win32FileApi::DirectIoMemoryAlignment(
    FileHandle handle) {
  FILE_STORAGE_INFO info{};
  if (!::GetFileInformationByHandleEx(ToHandle(handle), FileStorageInfo, &info,
                                      sizeof info)) {
    return std::nullopt;
  }
  if (info.PhysicalBytesPerSectorForPerformance != 0)
    return info.PhysicalBytesPerSectorForPerformance;
  if (info.LogicalBytesPerSector != 0) return info.LogicalBytesPerSector;
  return std::nullopt;
}

std::int32_t Win32FileApi::LastError() { return LastErrorCode(); }

std::string Win32FileApi::RawSystemMessage(std::int32_t code) {
  char buffer[kMessageBufferSize];
  const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS |
                                       FORMAT_MESSAGE_ARGUMENT_ARRAY,
                                   nullptr, static_cast<DWORD>(code), 0, buffer,
                                   kMessageBufferSize, nullptr);
  // 0 when the system has no text for the code or it does not fit.
  return std::string(buffer, n);
}

std::string Win32FileApi::FullPathName(const std::string& name) {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const DWORD n =
        ::GetFullPathNameA(name.c_str(), static_cast<DWORD>(buffer.size()),
                           buffer.data(), nullptr);
    if (n == 0) return name;
    // A result that fits is its length; otherwise the size it needs,
    // terminating zero included.
    if (n < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(n);
  }
}

// Without flags and without a default character of its own, so characters
// that the code page lacks become the system's best-fit or default one.
std::string Win32FileApi::Narrow(std::u16string_view text) {
  if (text.empty()) return std::string();
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int length = Length(text.size());
  const int size = ::WideCharToMultiByte(CP_THREAD_ACP, 0, wide, length,
                                         nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  if (size > 0) {
    ::WideCharToMultiByte(CP_THREAD_ACP, 0, wide, length, out.data(), size,
                          nullptr, nullptr);
  }
  return out;
}

std::u16string Win32FileApi::Widen(std::string_view text) {
  if (text.empty()) return std::u16string();
  const int length = Length(text.size());
  const int size =
      ::MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), length, nullptr, 0);
  std::u16string out(static_cast<std::size_t>(size), u'\0');
  if (size > 0) {
    ::MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), length,
                          reinterpret_cast<wchar_t*>(out.data()), size);
  }
  return out;
}

// Narrow and Widen follow the thread's ANSI code page (CP_THREAD_ACP),
// which is the user's already: there is nothing to switch.
void UseUserCharacterSet() {}

// A share mode that refuses the opening, or a byte range locked by another.
bool FileApi::IsHeldElsewhere(std::int32_t code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

bool FileApi::IsFileMissing(std::int32_t code) {
  return code == ERROR_FILE_NOT_FOUND;
}

std::unique_ptr<FileApi> MakeSystemFileApi() {
  return std::make_unique<Win32FileApi>();
}

}  // namespace netwrite
