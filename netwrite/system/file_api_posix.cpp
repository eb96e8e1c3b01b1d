// The file layer on POSIX systems, standing in for the Win32 calls:
//  - "not shared" (share mode 0) is an exclusive, non-blocking flock taken
//    before a file is emptied, so a file that another run holds is neither
//    emptied nor written;
//  - FILE_FLAG_NO_BUFFERING is O_DIRECT, with the buffers the tests give it;
//  - GetLastError is errno, FormatMessageA is the C library's strerror;
//  - a UNC name is looked up in the mount table, and one that no mounted
//    share serves fails with the layer's own kNetworkPathNotFound.
#include "netwrite/system/file_api_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <sstream>

#include "netwrite/system/posix_path.h"
#include "netwrite/system/utf16.h"

namespace netwrite {
namespace {

int Descriptor(FileHandle handle) { return static_cast<int>(handle); }

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether a share's folder under a network client's mount can really be
// opened. smbnetfs shows every <server>/<share> name as a folder, even for
// a server that does not exist; only opening it asks the server. A share
// that cannot be reached is then served by no mount, and its files fail as
// those of a missing folder do, rather than with the client's I/O error.
bool IsReachableFolder(const std::string& path) {
  DIR* folder = ::opendir(path.c_str());
  if (folder == nullptr) return false;
  ::closedir(folder);
  return true;
}

// O_DIRECT and posix_fadvise reach the kernel's page cache, not the cache
// that a FUSE file system's program keeps (davfs2 keeps whole files and
// uploads them after the close; measured on this kind of machine).
ClientCache ClientCacheOf(int fd) {
  constexpr decltype(statfs::f_type) kFuseSuperMagic = 0x65735546;
  struct statfs info;
  if (::fstatfs(fd, &info) == 0 && info.f_type == kFuseSuperMagic) {
    return ClientCache::kFuseClient;
  }
  return ClientCache::kNone;
}

// Handle 0 means "invalid" to the tests, so a descriptor 0 (possible when
// standard input is closed) is moved elsewhere rather than reported as 0.
int AvoidZero(int fd) {
  if (fd != 0) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return moved;
}

OpenResult Failure(int code) { return {kInvalidHandle, code}; }

// Closes fd keeping errno as the failure left it, and reports the failure.
OpenResult CloseAndFail(int fd, int code) {
  ::close(fd);
  return Failure(code);
}

// Takes a lock without waiting: LOCK_EX keeps every other opening out,
// LOCK_SH every exclusive one. A file held by another opening gives EBUSY
// ("Device or resource busy"), the nearest POSIX code to Windows' sharing
// violation. File systems that cannot lock at all are used without the
// lock rather than refused.
int Lock(int fd, int operation) {
  if (::flock(fd, operation | LOCK_NB) == 0) return 0;
  switch (errno) {
    case EWOULDBLOCK:
      return EBUSY;
    case ENOLCK:
    case EOPNOTSUPP:
    case ENOSYS:
    case EINVAL:
      return 0;
    default:
      return errno;
  }
}

// The lock that keeps every other opening out.
int LockExclusive(int fd) { return Lock(fd, LOCK_EX); }

// Hands the writer's exclusive lock on to the read-back's descriptor, which
// outlives the writer. flock locks belong to open file descriptions, so two
// openings cannot both hold the lock exclusively: the writer's lock becomes
// shared (the kernel converts it in one step, letting nobody in between)
// and the read-back takes a shared lock beside it. Once the writer is
// closed, the read-back's lock alone keeps out every exclusive lock, and so
// every other run's creation.
int ShareLock(int writer, int reader) {
  if (const int shared = Lock(writer, LOCK_SH); shared != 0) return shared;
  return Lock(reader, LOCK_SH);
}

// Empties the file open on fd. Some FUSE share clients cannot truncate
// through a write-only descriptor (smbnetfs fails with EIO after seconds),
// so the file is truncated through its /proc descriptor link, which names
// the open file itself and so cannot be redirected by a link planted since
// the open; without /proc, through the descriptor.
int Empty(int fd) {
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) {
    return 0;
  }
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  if (::truncate(link.c_str(), 0) == 0) return 0;
  if (errno != ENOENT) return errno;
  return ::ftruncate(fd, 0) == 0 ? 0 : errno;
}

// Opens without following a link planted at the name and without blocking
// on a FIFO, then makes the descriptor blocking again.
int OpenPlain(const std::string& path, int flags, int& error) {
  const int fd =
      ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  const int plain = AvoidZero(fd);
  if (plain < 0) {
    error = errno;
    return -1;
  }
  ::fcntl(plain, F_SETFL, ::fcntl(plain, F_GETFL) & ~O_NONBLOCK);
  return plain;
}

// glibc's UTF-8 decoder still accepts the old 5- and 6-byte forms (and
// 4-byte forms above U+10FFFF); no such value is a character, and none has a
// UTF-16 form.
bool IsUnicodeScalar(char32_t c) {
  return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c > 0xFFFF) {
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  } else {
    out += static_cast<char16_t>(c);
  }
}

// The current folder, however long: the working folder may lie deeper than
// PATH_MAX, which only limits the names given to a single call. glibc's
// getcwd allocates what the name needs and walks up the folders itself when
// the kernel's answer would be too long. "/" when even that fails (the
// folder was removed), as the system cannot name it either.
std::string CurrentFolder() {
  char* const current = ::getcwd(nullptr, 0);
  if (current == nullptr) return "/";
  std::string folder(current);
  std::free(current);
  return folder;
}

// GNU and XSI strerror_r differ in their result; both are handled.
[[maybe_unused]] const char* MessageFrom(const char* result, const char*) {
  return result;
}
[[maybe_unused]] const char* MessageFrom(int result, const char* buffer) {
  return result == 0 ? buffer : "";
}

}  // namespace

std::optional<std::string> PosixFileApi::SystemPath(
    const std::string& name) const {
  if (IsUncName(name) && SplitPath(name).size() < 3) return std::nullopt;
  return SystemFolderPath(name);
}

std::optional<std::string> PosixFileApi::SystemFolderPath(
    const std::string& name) const {
  if (!IsUncName(name)) return WithSlashes(name);
  return ResolveUncName(name, ReadWholeFile(mount_table_path_),
                        IsReachableFolder);
}

OpenResult PosixFileApi::CreateTestFile(const std::string& name,
                                        bool no_buffering) {
  const std::optional<std::string> path = SystemPath(name);
  if (!path) return Failure(kNetworkPathNotFound);
  int error = 0;
  const int fd = OpenPlain(
      *path, O_WRONLY | O_CREAT | (no_buffering ? O_DIRECT : 0), error);
  if (fd < 0) return Failure(error);
  if (const int locked = LockExclusive(fd); locked != 0) {
    return CloseAndFail(fd, locked);
  }
  if (const int emptied = Empty(fd); emptied != 0) {
    return CloseAndFail(fd, emptied);
  }
  return {static_cast<FileHandle>(fd), 0};
}

// Every creation takes the exclusive lock already; OpenHeldReadBack hands it
// on to the read-back.
OpenResult PosixFileApi::CreateHeldTestFile(const std::string& name,
                                            bool no_buffering) {
  return CreateTestFile(name, no_buffering);
}

WriteResult PosixFileApi::Write(FileHandle handle, const std::byte* buffer,
                                std::int32_t n) {
  // A short count leaves errno alone; starting from 0 keeps an older
  // failure's code out of the line that reports it.
  errno = 0;
  ssize_t written;
  do {
    written = ::write(Descriptor(handle), buffer, static_cast<size_t>(n));
  } while (written < 0 && errno == EINTR);
  const int code = errno;
  if (written < 0) return {-1, code};
  return {static_cast<std::int32_t>(written), code};
}

void PosixFileApi::Rewind(FileHandle handle) {
  ::lseek(Descriptor(handle), 0, SEEK_SET);
}

// Never retried: after a failed close, even one cut short by a signal, the
// descriptor is gone on Linux, and a second close could end another file's.
StepResult PosixFileApi::Close(FileHandle handle) {
  if (::close(Descriptor(handle)) == 0) return {true, 0};
  return {false, errno};
}

StepResult PosixFileApi::Flush(FileHandle handle) {
  if (::fsync(Descriptor(handle)) == 0) return {true, 0};
  return {false, errno};
}

// O_DIRECT where the file system takes it; a file system that refuses it
// (EINVAL) is read through the page cache, after asking the kernel to drop
// the file's cached pages. The pages were written back by the flush before,
// so the kernel can drop them; a network client may still keep its own.
// `lock` takes the descriptor's lock: 0, or the error that refuses the
// opening.
template <typename LockFunction>
ReadBackResult PosixFileApi::OpenToReadBack(const std::string& name,
                                            LockFunction lock) {
  const std::optional<std::string> path = SystemPath(name);
  if (!path) return {kInvalidHandle, ENOENT, false};
  int error = 0;
  bool uncached = true;
  int fd = OpenPlain(*path, O_RDONLY | O_DIRECT, error);
  if (fd < 0 && error == EINVAL) {
    uncached = false;
    fd = OpenPlain(*path, O_RDONLY, error);
  }
  if (fd < 0) return {kInvalidHandle, error, false};
  if (const int locked = lock(fd); locked != 0) {
    ::close(fd);
    return {kInvalidHandle, locked, false};
  }
  if (!uncached) ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  return {static_cast<FileHandle>(fd), 0, uncached, ClientCacheOf(fd)};
}

ReadBackResult PosixFileApi::OpenReadBack(const std::string& name) {
  return OpenToReadBack(name, LockExclusive);
}

// Unlocked: a check takes no lock that another client's or the server's
// own opening could meet.
ReadBackResult PosixFileApi::OpenToCheck(const std::string& name) {
  return OpenToReadBack(name, [](int) { return 0; });
}

ReadBackResult PosixFileApi::OpenHeldReadBack(const std::string& name,
                                              FileHandle writer) {
  return OpenToReadBack(
      name, [writer](int fd) { return ShareLock(Descriptor(writer), fd); });
}

ReadResult PosixFileApi::Read(FileHandle handle, std::byte* buffer,
                              std::int32_t n) {
  ssize_t got;
  do {
    got = ::read(Descriptor(handle), buffer, static_cast<size_t>(n));
  } while (got < 0 && errno == EINTR);
  if (got < 0) return {-1, errno};
  return {static_cast<std::int32_t>(got), 0};
}

OpenResult PosixFileApi::OpenExclusiveRead(const std::string& name) {
  const std::optional<std::string> path = SystemPath(name);
  if (!path) return Failure(kNetworkPathNotFound);
  int error = 0;
  const int fd = OpenPlain(*path, O_RDONLY, error);
  if (fd < 0) return Failure(error);
  if (const int locked = LockExclusive(fd); locked != 0) {
    return CloseAndFail(fd, locked);
  }
  return {static_cast<FileHandle>(fd), 0};
}

SizeResult PosixFileApi::FileSize(FileHandle handle) {
  struct stat info;
  if (::fstat(Descriptor(handle), &info) != 0) return {false, 0, errno};
  return {true, static_cast<std::int64_t>(info.st_size), 0};
}

// Kernels before 6.1, and file systems without direct I/O, leave the mask
// bit clear; headers before 6.1 lack the fields, and then nothing is told.
std::optional<std::uint32_t> PosixFileApi::DirectIoMemoryAlignment(
    FileHandle handle) {
#ifdef STATX_DIOALIGN
  struct statx info;
  if (::statx(Descriptor(handle), "", AT_EMPTY_PATH, STATX_DIOALIGN, &info) !=
      0) {
    return std::nullopt;
  }
  if ((info.stx_mask & STATX_DIOALIGN) == 0 || info.stx_dio_offset_align == 0)
    return std::nullopt;
  return info.stx_dio_mem_align;
#else
  (void)handle;
  return std::nullopt;
#endif
}

std::int32_t PosixFileApi::LastError() { return errno; }

std::string PosixFileApi::RawSystemMessage(std::int32_t code) {
  // Only a share that is not mounted gets this code, so its text says what
  // to do about it, in the window's log as in zelnettest's.
  if (code == kNetworkPathNotFound) {
    return "The network path was not found; the share must be mounted first "
           "(see the README's section On Linux)";
  }
  char buffer[256] = {};
  const std::string text =
      MessageFrom(::strerror_r(code, buffer, sizeof buffer), buffer);
  // The C library invents "Unknown error N" for codes it has no text for;
  // that is no system text.
  if (text.rfind("Unknown error", 0) == 0) return std::string();
  return text;
}

std::string PosixFileApi::FullPathName(const std::string& name) {
  return FullPosixName(name, CurrentFolder());
}

std::string PosixFileApi::Narrow(std::u16string_view text) {
  std::string out;
  std::mbstate_t state{};
  char bytes[MB_LEN_MAX];
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsRawByteUnit(text[i])) {
      out += RawByte(text[i]);
      state = std::mbstate_t{};
      continue;
    }
    const char32_t c = NextCharacter(text, i);
    const std::size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(c), &state);
    // glibc's 8-bit character sets give 0 bytes rather than a failure for
    // some characters they lack (U+E0000..U+E007F in ISO-8859-1), which
    // would drop the character from the name without a trace.
    if (n == static_cast<std::size_t>(-1) || (n == 0 && c != 0)) {
      out += '?';  // not in the character set
      state = std::mbstate_t{};
    } else {
      out.append(bytes, n);
    }
  }
  return out;
}

std::u16string PosixFileApi::Widen(std::string_view text) {
  // Composed log lines are nearly always ASCII, which every character set
  // of these systems keeps as it is below 0x80; such text needs no decoder,
  // whose calls cost about a microsecond a line next to a block write of
  // some tens on a fast folder.
  if (std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80;
      })) {
    return std::u16string(text.begin(), text.end());
  }
  std::u16string out;
  std::mbstate_t state{};
  std::size_t i = 0;
  while (i < text.size()) {
    wchar_t wc = 0;
    const std::size_t n =
        std::mbrtowc(&wc, text.data() + i, text.size() - i, &state);
    const char32_t c = static_cast<char32_t>(wc);
    if (n == static_cast<std::size_t>(-1) ||
        n == static_cast<std::size_t>(-2) || !IsUnicodeScalar(c)) {
      // An invalid or cut-off sequence: its first byte is kept as it is and
      // the decoding starts again at the next byte.
      out += RawByteUnit(text[i]);
      state = std::mbstate_t{};
      i += 1;
      continue;
    }
    i += (n == 0) ? 1 : n;
    AppendUtf16(out, c);
  }
  return out;
}

void UseUserCharacterSet() {
  std::setlocale(LC_ALL, "");
  // The bare "C" locale speaks ASCII only, which would turn every other
  // character of a folder name into "?". Nobody chooses it for that; file
  // names on these systems are UTF-8 by convention, so use that instead.
  if (std::strcmp(::nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
}

// The code LockExclusive gives for a file that another opening holds.
bool FileApi::IsHeldElsewhere(std::int32_t code) { return code == EBUSY; }

bool FileApi::IsFileMissing(std::int32_t code) { return code == ENOENT; }

std::unique_ptr<FileApi> MakeSystemFileApi() {
  return std::make_unique<PosixFileApi>();
}

}  // namespace netwrite
