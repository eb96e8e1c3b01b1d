// raw_baseline: the write, limit and verify tests reduced to their system
// calls, with no log at all, and the bare reads that a check makes. It
// opens, locks, empties, writes, rewinds and closes exactly as the POSIX
// file layer does for zelnettest and the window, so that timing it next to
// them shows what the tools add to the I/O.
//   raw_baseline write|limit|verify|check FOLDER
// Exit status: 0 when every step went through, 1 when one failed, 2 usage.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace {

constexpr int kTestFileCount = 2;
constexpr std::array<std::int32_t, 5> kWriteBlockSizes = {
    1024, 1048576, 2097152, 3145728, 4194304};
constexpr std::int32_t kLimitBlockUnit = 512;
constexpr std::int32_t kLimitBlockCount = 2048;

std::string TestFileName(const std::string& folder, int file_index) {
  return folder + "/zeltest" + std::to_string(file_index) + ".txt";
}

// The file layer's open: no link followed, no blocking on a FIFO, then the
// descriptor made blocking again.
int OpenPlain(const std::string& path, int flags) {
  const int fd =
      ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return -1;
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// The file layer's create-or-empty: lock first, then empty through the
// descriptor's /proc link, skipped when the file is already empty.
int CreateTestFile(const std::string& path, bool no_buffering) {
  const int fd =
      OpenPlain(path, O_WRONLY | O_CREAT | (no_buffering ? O_DIRECT : 0));
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  struct stat info;
  if (::fstat(fd, &info) == 0 && info.st_size == 0) return fd;
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  if (::truncate(link.c_str(), 0) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// One block: a fresh zero-filled heap buffer, one write, the buffer freed.
bool WriteBlock(int fd, std::int32_t n) {
  const auto buffer =
      std::make_unique<std::byte[]>(static_cast<std::size_t>(n));
  ssize_t written;
  do {
    written = ::write(fd, buffer.get(), static_cast<std::size_t>(n));
  } while (written < 0 && errno == EINTR);
  return written == n;
}

// The size check: the exclusive read-only open and fstat.
bool SizeMatches(const std::string& path, std::int64_t expected) {
  const int fd = OpenPlain(path, O_RDONLY);
  if (fd < 0) return false;
  bool matches = false;
  struct stat info;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &info) == 0) {
    matches = info.st_size == expected;
  }
  ::close(fd);
  return matches;
}

bool RunWriteFile(const std::string& path, bool no_buffering) {
  bool ok = true;
  std::int64_t total = 0;
  const int fd = CreateTestFile(path, no_buffering);
  if (fd >= 0) {
    for (const std::int32_t n : kWriteBlockSizes) {
      if (WriteBlock(fd, n)) {
        total += n;
      } else {
        ok = false;
      }
    }
    ::close(fd);
  } else {
    ok = false;
  }
  return SizeMatches(path, total) && ok;
}

bool RunLimitFile(const std::string& path, bool no_buffering) {
  const int fd = CreateTestFile(path, no_buffering);
  if (fd < 0) return false;
  bool ok = true;
  for (std::int32_t block = 1; block <= kLimitBlockCount; ++block) {
    ::lseek(fd, 0, SEEK_SET);
    if (!WriteBlock(fd, block * kLimitBlockUnit)) {
      ok = false;
      break;
    }
  }
  ::close(fd);
  return ok;
}

// The verify test's calls: the five blocks written from one aligned buffer,
// fsync, close, then the file read back with O_DIRECT (where the file
// system takes it) in reads of the largest block's size. No data is made
// or compared: that is what the tool adds.
constexpr std::size_t kAlignment = 4096;
constexpr std::int32_t kLargestBlock = 4194304;

struct AlignedFree {
  void operator()(std::byte* p) const {
    ::operator delete (p, std::align_val_t{kAlignment});
  }
};

bool ReadBack(const std::string& path, std::byte* buffer) {
  int fd = OpenPlain(path, O_RDONLY | O_DIRECT);
  if (fd < 0 && errno == EINVAL) fd = OpenPlain(path, O_RDONLY);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  std::int64_t total = 0;
  ssize_t got;
  while ((got = ::read(fd, buffer, kLargestBlock)) > 0) total += got;
  ::close(fd);
  return got == 0 && total == 10486784;
}

bool RunVerifyFile(const std::string& path, bool no_buffering) {
  const std::unique_ptr<std::byte, AlignedFree> buffer(static_cast<std::byte*>(
      ::operator new (kLargestBlock, std::align_val_t{kAlignment})));
  std::memset(buffer.get(), 1, kLargestBlock);
  const int fd = CreateTestFile(path, no_buffering);
  if (fd < 0) return false;
  bool ok = true;
  for (const std::int32_t n : kWriteBlockSizes) {
    if (::write(fd, buffer.get(), static_cast<std::size_t>(n)) != n) {
      ok = false;
      break;
    }
  }
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  return ReadBack(path, buffer.get()) && ok;
}

// A check's bare reads of one file: opened read-only with O_DIRECT (where
// the file system takes it), unlocked, read to its end in reads of the
// largest block's size into one buffer for both files, closed. Nothing is
// compared: that is what the check adds.
bool ReadToEnd(const std::string& path, std::byte* buffer) {
  int fd = OpenPlain(path, O_RDONLY | O_DIRECT);
  if (fd < 0 && errno == EINVAL) fd = OpenPlain(path, O_RDONLY);
  if (fd < 0) return false;
  ssize_t got;
  while ((got = ::read(fd, buffer, kLargestBlock)) > 0) {
  }
  ::close(fd);
  return got == 0;
}

bool RunCheck(const std::string& folder) {
  const std::unique_ptr<std::byte, AlignedFree> buffer(static_cast<std::byte*>(
      ::operator new (kLargestBlock, std::align_val_t{kAlignment})));
  bool ok = true;
  for (int file_index = 0; file_index < kTestFileCount; ++file_index) {
    ok = ReadToEnd(TestFileName(folder, file_index), buffer.get()) && ok;
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("Usage: raw_baseline write|limit|verify|check FOLDER\n",
               stderr);
    return 2;
  }
  const std::string_view test = argv[1];
  const std::string folder = argv[2];
  if (test == "check") return RunCheck(folder) ? 0 : 1;
  if (test != "write" && test != "limit" && test != "verify") {
    std::fputs("raw_baseline: the test is write, limit, verify or check\n",
               stderr);
    return 2;
  }
  bool ok = true;
  for (int file_index = 0; file_index < kTestFileCount; ++file_index) {
    const std::string path = TestFileName(folder, file_index);
    const bool no_buffering = file_index == 1;
    if (test == "write") {
      ok = RunWriteFile(path, no_buffering) && ok;
    } else if (test == "limit") {
      ok = RunLimitFile(path, no_buffering) && ok;
    } else {
      ok = RunVerifyFile(path, no_buffering) && ok;
    }
  }
  return ok ? 0 : 1;
}
