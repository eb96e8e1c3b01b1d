// Both tests through the POSIX file layer on real folders and real faults.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "expected_logs.h"
#include "netwrite/file_api_posix.h"
#include "netwrite/limit_run.h"
#include "netwrite/write_run.h"
#include "recording_sink.h"

namespace netwrite_test {
namespace {

namespace fs = std::filesystem;

constexpr long kTmpfsMagic = 0x01021994;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::u16string Typed(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

// A fresh folder, on tmpfs where the exact log needs a file system that
// takes unaligned unbuffered writes (ext4, for one, refuses some).
class RealFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string templ = "/dev/shm/zeltest-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) {
      templ = (fs::temp_directory_path() / "zeltest-XXXXXX").string();
      ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    }
    dir_ = templ;
  }
  void TearDown() override { fs::remove_all(dir_); }

  void SkipUnlessTmpfs() {
    struct statfs info;
    if (::statfs(dir_.c_str(), &info) != 0 || info.f_type != kTmpfsMagic) {
      GTEST_SKIP() << "needs a tmpfs folder (/dev/shm) for unaligned O_DIRECT";
    }
  }
  void RunWrite(const std::string& path) {
    netwrite::RunWriteTest(Typed(path), sink_, api_);
  }

  fs::path dir_;
  netwrite::PosixFileApi api_;
  RecordingSink sink_;
};

TEST_F(RealFolderTest, WriteTestFillsBothFilesCompletely) {
  SkipUnlessTmpfs();
  RunWrite(dir_.string());
  std::vector<Line> expected = WrittenFile(0);
  Append(expected, WrittenFile(1));
  EXPECT_EQ(sink_.lines, expected);
  EXPECT_EQ(fs::file_size(dir_ / "zeltest0.txt"), 10486784u);
  EXPECT_EQ(fs::file_size(dir_ / "zeltest1.txt"), 10486784u);
}

TEST_F(RealFolderTest, LimitTestLeavesTheLastBlockInEachFile) {
  SkipUnlessTmpfs();
  // Left by an earlier run: emptied and rewritten.
  WriteFile(dir_ / "zeltest0.txt", std::string(2000000, 'x'));
  netwrite::RunLimitTest(Typed(dir_.string() + "/"), sink_, api_);
  std::vector<Line> expected = LimitFile(0, 2048);
  Append(expected, LimitFile(1, 2048));
  EXPECT_EQ(sink_.lines, expected);
  EXPECT_EQ(fs::file_size(dir_ / "zeltest0.txt"), 1048576u);
  EXPECT_EQ(fs::file_size(dir_ / "zeltest1.txt"), 1048576u);
  // Block buffers are zero-filled, so no process memory reaches the share.
  EXPECT_EQ(ReadFile(dir_ / "zeltest0.txt"), std::string(1048576, '\0'));
}

TEST_F(RealFolderTest, MissingFolderFailsCreationAndSizeCheck) {
  const std::string missing = (dir_ / "missing").string();
  RunWrite(missing);
  std::vector<Line> expected;
  for (int file_index : {0, 1}) {
    Append(expected, {Blank(), CreationLine(file_index),
                      Red("Invalid file handle returned: 4294967295"),
                      Red("Error 2: No such file or directory"), Blank(),
                      Head("Comparing file size"),
                      Red("Cannot open file \"" + missing + "/zeltest" +
                          std::to_string(file_index) +
                          ".txt\". No such file or directory")});
  }
  EXPECT_EQ(sink_.lines, expected);
}

TEST_F(RealFolderTest, SizeCheckNamesARelativeFileByItsFullPath) {
  const fs::path before = fs::current_path();
  fs::current_path(dir_);
  RunWrite("no-such-folder");
  fs::current_path(before);
  EXPECT_EQ(sink_.lines[6],
            Red("Cannot open file \"" + dir_.string() +
                "/no-such-folder/zeltest0.txt\". No such file or directory"));
}

// A child process that holds a file open with the tool's exclusive lock
// until the test lets it go.
class HeldFile {
 public:
  explicit HeldFile(const fs::path& path) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(release_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(release_[1]);  // so that the parent's close ends the read
      const int fd = ::open(path.c_str(), O_RDWR);
      const bool held = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
      char byte = held ? 'y' : 'n';
      (void)!::write(ready[1], &byte, 1);
      (void)!::read(release_[0], &byte, 1);
      ::_exit(0);
    }
    char byte = 'n';
    (void)!::read(ready[0], &byte, 1);
    held_ = byte == 'y';
    ::close(ready[0]);
    ::close(ready[1]);
  }
  ~HeldFile() {
    ::close(release_[1]);
    ::close(release_[0]);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  bool held() const { return held_; }

 private:
  int release_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool held_ = false;
};

TEST_F(RealFolderTest, FileHeldByAnotherProcessIsNeitherEmptiedNorWritten) {
  SkipUnlessTmpfs();
  const fs::path held_path = dir_ / "zeltest0.txt";
  WriteFile(held_path, "another run's data");
  HeldFile holder(held_path);
  ASSERT_TRUE(holder.held());

  RunWrite(dir_.string());

  std::vector<Line> expected = {Blank(),
                                CreationLine(0),
                                Red("Invalid file handle returned: 4294967295"),
                                Red("Error 16: Device or resource busy"),
                                Blank(),
                                Head("Comparing file size"),
                                Red("Cannot open file \"" + held_path.string() +
                                    "\". Device or resource busy")};
  Append(expected, WrittenFile(1));
  EXPECT_EQ(sink_.lines, expected);
  EXPECT_EQ(ReadFile(held_path), "another run's data");
}

TEST_F(RealFolderTest, PlantedLinkIsNotFollowed) {
  const fs::path target = dir_ / "precious";
  WriteFile(target, "keep me");
  fs::create_symlink(target, dir_ / "zeltest0.txt");

  RunWrite(dir_.string());

  EXPECT_EQ(sink_.lines[2], Red("Invalid file handle returned: 4294967295"));
  EXPECT_EQ(sink_.lines[3], Red("Error 40: Too many levels of symbolic links"));
  EXPECT_EQ(sink_.lines[6],
            Red("Cannot open file \"" + (dir_ / "zeltest0.txt").string() +
                "\". Too many levels of symbolic links"));
  EXPECT_EQ(ReadFile(target), "keep me");
  EXPECT_TRUE(fs::is_symlink(dir_ / "zeltest0.txt"));
}

class SeparatorTest : public RealFolderTest,
                      public testing::WithParamInterface<std::string> {};

// Whatever separators the folder was typed with, the files land in it.
TEST_P(SeparatorTest, FilesLandInTheFolderTyped) {
  fs::create_directories(dir_ / "a" / "b");
  std::string typed = dir_.string() + GetParam();
  RunWrite(typed);
  EXPECT_TRUE(fs::exists(dir_ / "a" / "b" / "zeltest0.txt"));
  EXPECT_TRUE(fs::exists(dir_ / "a" / "b" / "zeltest1.txt"));
  // Nothing named with a backslash anywhere.
  for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().filename().string().find('\\'), std::string::npos)
        << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(Typed, SeparatorTest,
                         testing::Values("/a/b", "/a/b/", "\\a\\b", "\\a\\b\\",
                                         "/a\\b/"));

TEST(PosixFileApiTest, ReportsNoTextForCodesTheLibraryDoesNotKnow) {
  netwrite::PosixFileApi api;
  EXPECT_EQ(api.RawSystemMessage(2), "No such file or directory");
  EXPECT_EQ(api.RawSystemMessage(99999), "");
  EXPECT_EQ(api.RawSystemMessage(-1), "");
}

TEST(PosixFileApiTest, NarrowsAndWidensThroughUtf8) {
  netwrite::PosixFileApi api;
  const char* previous = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = previous ? previous : "C";
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  EXPECT_EQ(api.Narrow(u"caf\u00E9 \U0001F600"),
            "caf\xC3\xA9 \xF0\x9F\x98\x80");
  EXPECT_EQ(api.Widen("caf\xC3\xA9 \xF0\x9F\x98\x80"), u"caf\u00E9 \U0001F600");
  // Invalid input becomes a replacement character, never an error.
  EXPECT_EQ(api.Narrow(u"a\xD800z"), "a\xEF\xBF\xBDz");
  EXPECT_EQ(api.Widen("a\xFFz"), u"a\uFFFDz");
  std::setlocale(LC_CTYPE, "C");
  EXPECT_EQ(api.Narrow(u"caf\u00E9"), "caf?");
  std::setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace
}  // namespace netwrite_test
