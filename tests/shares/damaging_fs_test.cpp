// The fault-injecting file system itself: a known pattern written through
// the mount must reach the backing folder damaged exactly as its mode says,
// while every call reports success (or, for the error modes, only the call
// that the mode names fails). The same bytes must arrive however the writes
// are cut, because the tool's own writes reach the file system in pieces
// whose borders depend on the kernel and the caller's buffer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/shares/fixtures.h"
#include "tests/shares/share_fixture.h"
#include "tests/shares/system.h"

namespace shares {
namespace {

using Bytes = std::vector<unsigned char>;

constexpr std::size_t kPage = 4096;
// Four 64 KiB stretches and a part of a fifth, ending inside a page and
// before the part of its stretch that store-part drops.
constexpr std::size_t kNewSize = 4 * 65536 + 1000;
constexpr std::size_t kEarlierSize = 300000;

// No byte is 0, so a zeroed byte or a hole shows; the page number is mixed
// in, so that a page in another page's place shows too.
Bytes Pattern(std::size_t size, unsigned seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] =
        static_cast<unsigned char>((i * 7 + i / kPage * 13 + seed) % 251 + 1);
  }
  return bytes;
}

const Bytes& NewContent() {
  static const Bytes bytes = Pattern(kNewSize, 0);
  return bytes;
}
const Bytes& EarlierContent() {
  static const Bytes bytes = Pattern(kEarlierSize, 101);
  return bytes;
}

// What each mode leaves in the backing file once NewContent() has been
// written over EarlierContent().
Bytes StoredAsWritten() { return NewContent(); }

Bytes StoredWithAZeroPerPage() {
  Bytes bytes = NewContent();
  for (std::size_t at = 100; at < bytes.size(); at += kPage) bytes[at] = 0;
  return bytes;
}

Bytes StoredWithoutStretchTails() {
  Bytes bytes = NewContent();
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (at % 65536 >= 61440) bytes[at] = 0;
  }
  return bytes;
}

// Pages 2k and 2k+1 trade places; the last, partial page 64 lands in page
// 65, which leaves page 64 a hole and makes the file longer.
Bytes StoredWithPagesSwapped() {
  const Bytes& written = NewContent();
  Bytes bytes;
  for (std::size_t from = 0; from < written.size(); ++from) {
    const std::size_t to = ((from / kPage) ^ 1) * kPage + from % kPage;
    if (to >= bytes.size()) bytes.resize(to + 1, 0);
    bytes[to] = written[from];
  }
  return bytes;
}

Bytes StoredEarlierContent() { return EarlierContent(); }

// The earlier content was never emptied: its bytes beyond the new ones stay.
Bytes StoredOverEarlierContent() {
  Bytes bytes = NewContent();
  const Bytes& earlier = EarlierContent();
  bytes.insert(bytes.end(), earlier.begin() + NewContent().size(),
               earlier.end());
  return bytes;
}

struct DamageCase {
  std::string mode;
  std::function<Bytes()> stored;
  int fsync_error;              // errno of fsync(), 0 when it succeeds
  int close_error;              // errno of close()
  bool reads_as_stored = true;  // reads through the mount give what is stored
};

std::ostream& operator<<(std::ostream& out, const DamageCase& damage) {
  return out << damage.mode;
}

const DamageCase kDamageCases[] = {
    {"clean", StoredAsWritten, 0, 0},
    {"zero-byte-per-page", StoredWithAZeroPerPage, 0, 0},
    {"store-part", StoredWithoutStretchTails, 0, 0},
    {"stale-truncate", StoredEarlierContent, 0, 0},
    {"misplace", StoredWithPagesSwapped, 0, 0},
    {"eio-close", StoredAsWritten, 0, EIO},
    {"eio-fsync", StoredAsWritten, EIO, 0},
    {"noop-truncate", StoredOverEarlierContent, 0, 0},
    {"bad-spot-read", StoredAsWritten, 0, 0, false},
};

// The first offset at which two contents differ, or nothing.
std::optional<std::size_t> FirstDifference(const Bytes& a, const Bytes& b) {
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i] != b[i]) return i;
  }
  if (a.size() != b.size()) return std::min(a.size(), b.size());
  return std::nullopt;
}

Bytes Contents(const std::string& path) {
  const std::string text = ReadFile(path);
  return Bytes(text.begin(), text.end());
}

// How a test empties the earlier file and writes the new content: as one
// direct write from an aligned buffer after an O_TRUNC open, or the way the
// tool empties its files (truncating through the descriptor's /proc link
// after the open) and then in uneven pieces from an unaligned buffer.
struct WriteWay {
  std::string name;
  bool direct;
  std::vector<std::size_t> pieces;  // the rest goes in the last write
};

const WriteWay kWriteWays[] = {
    {"one direct write after O_TRUNC", true, {}},
    {"pieces after truncating the open file", false, {1000, 70000, 3000}},
};

struct Outcome {
  int fsync_error = 0;
  int close_error = 0;
};

int ErrnoOf(int status) { return status == 0 ? 0 : errno; }

// Writes NewContent() to `path` the given way, expecting every write to
// report its full count, and returns what fsync and close said.
Outcome WriteThrough(const std::string& path, const WriteWay& way) {
  const int flags =
      O_WRONLY | O_CREAT | O_CLOEXEC | (way.direct ? O_DIRECT | O_TRUNC : 0);
  const int fd = ::open(path.c_str(), flags, 0644);
  EXPECT_GE(fd, 0) << "open " << path << ": " << std::strerror(errno);
  if (fd < 0) return {};
  if (!way.direct) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    EXPECT_EQ(::truncate(link.c_str(), 0), 0) << std::strerror(errno);
  }
  const Bytes& content = NewContent();
  // One byte past a page border, unless the write is direct.
  const std::size_t shift = way.direct ? 0 : 1;
  void* memory = nullptr;
  EXPECT_EQ(::posix_memalign(&memory, kPage, content.size() + kPage), 0);
  const std::unique_ptr<void, decltype(&std::free)> owner(memory, std::free);
  unsigned char* buffer = static_cast<unsigned char*>(memory) + shift;
  std::copy(content.begin(), content.end(), buffer);

  std::vector<std::size_t> pieces = way.pieces;
  std::size_t done = 0;
  for (const std::size_t piece : pieces) done += piece;
  pieces.push_back(content.size() - done);
  std::size_t offset = 0;
  for (const std::size_t piece : pieces) {
    const ssize_t written = ::write(fd, buffer + offset, piece);
    EXPECT_EQ(written, static_cast<ssize_t>(piece))
        << "write of " << piece << " bytes at " << offset << ": "
        << std::strerror(errno);
    offset += piece;
  }
  Outcome outcome;
  outcome.fsync_error = ErrnoOf(::fsync(fd));
  outcome.close_error = ErrnoOf(::close(fd));
  return outcome;
}

using DamagingFsTest = DamagingMountTest<DamageCase>;

TEST_P(DamagingFsTest, StoresThePatternAsTheModeSays) {
  const DamageCase& damage = GetParam();
  const Bytes expected = damage.stored();
  for (const WriteWay& way : kWriteWays) {
    SCOPED_TRACE(way.name);
    const std::string name = "/zeltest0.txt";
    const Bytes& earlier = EarlierContent();
    ASSERT_TRUE(WriteFile(mount_->backing() + name,
                          std::string(earlier.begin(), earlier.end()), 0644));

    const Outcome outcome = WriteThrough(mount_->path() + name, way);

    EXPECT_EQ(outcome.fsync_error, damage.fsync_error);
    EXPECT_EQ(outcome.close_error, damage.close_error);
    const Bytes stored = Contents(mount_->backing() + name);
    EXPECT_EQ(stored.size(), expected.size());
    EXPECT_EQ(FirstDifference(stored, expected), std::nullopt);
    // Reads are passed through, uncached: the mount shows what is stored.
    if (damage.reads_as_stored) {
      EXPECT_EQ(FirstDifference(Contents(mount_->path() + name), stored),
                std::nullopt);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, DamagingFsTest,
                         testing::ValuesIn(kDamageCases),
                         [](const testing::TestParamInfo<DamageCase>& info) {
                           std::string name;
                           for (const char c : info.param.mode)
                             name += c == '-' ? '_' : c;
                           return name;
                         });

// With no earlier content to keep, a truncation loses nothing: the new file
// is written as asked, so that the stale mode damages only what it should.
TEST(DamagingFsStaleTest, NewFileIsWrittenInFull) {
  const std::string missing = LocalPrerequisite();
  if (!missing.empty()) GTEST_SKIP() << missing;
  Scratch scratch;
  const DamagingMount mount("stale-truncate", scratch.path() + "/backing",
                            scratch.path() + "/mnt");
  if (!mount.problem().empty()) GTEST_SKIP() << mount.problem();

  const Outcome outcome =
      WriteThrough(mount.path() + "/zeltest1.txt", kWriteWays[1]);

  EXPECT_EQ(outcome.close_error, 0);
  EXPECT_EQ(FirstDifference(Contents(mount.backing() + "/zeltest1.txt"),
                            NewContent()),
            std::nullopt);
}

// A read reaching the bad spot stops there with zeros, and a read from the
// spot on fails: a short read followed by EIO, whatever is stored.
TEST_F(DamagingModeTest, BadSpotReadGivesZerosUpToTheSpotThenFails) {
  Mount("bad-spot-read");
  if (IsSkipped() || HasFatalFailure()) return;
  const Bytes& content = NewContent();
  ASSERT_TRUE(WriteFile(mount_->backing() + "/zeltest0.txt",
                        std::string(content.begin(), content.end()), 0644));

  const int fd =
      ::open((mount_->path() + "/zeltest0.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  Bytes buffer(8192, 0xFF);
  const ssize_t first = ::read(fd, buffer.data(), buffer.size());
  const ssize_t second = ::read(fd, buffer.data(), buffer.size());
  const int error = errno;
  ::close(fd);

  EXPECT_EQ(first, 400);
  EXPECT_EQ(std::count(buffer.begin(), buffer.begin() + 400, 0), 400);
  EXPECT_EQ(second, -1);
  EXPECT_EQ(error, EIO);
}

}  // namespace
}  // namespace shares
