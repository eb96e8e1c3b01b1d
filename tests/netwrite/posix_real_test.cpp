// Both tests through the POSIX file layer on real folders and real faults.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>

#include "expected_logs.h"
#include "netwrite/limit_run.h"
#include "netwrite/run_steps.h"
#include "netwrite/system/file_api_posix.h"
#include "netwrite/write_run.h"
#include "recording_sink.h"
#include "tests/support/child_process.h"
#include "tests/support/latin1_locale.h"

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

// Sets LC_CTYPE for one test and puts the previous one back.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name) {
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    previous_ = previous ? previous : "C";
    set_ = std::setlocale(LC_CTYPE, name) != nullptr;
    EXPECT_TRUE(set_) << "locale " << name << " is not available";
  }
  ~ScopedLocale() { std::setlocale(LC_CTYPE, previous_.c_str()); }

 private:
  std::string previous_;
  bool set_ = false;
};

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
    pid_ = zel_test::ForkRunning([&] {
      ::close(release_[1]);  // so that the parent's close ends the read
      const int fd = ::open(path.c_str(), O_RDWR);
      const bool held = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
      char byte = held ? 'y' : 'n';
      (void)!::write(ready[1], &byte, 1);
      (void)!::read(release_[0], &byte, 1);
      return 0;
    });
    char byte = 'n';
    (void)!::read(ready[0], &byte, 1);
    held_ = byte == 'y';
    ::close(ready[0]);
    ::close(ready[1]);
  }
  ~HeldFile() {
    ::close(release_[1]);
    ::close(release_[0]);
    if (pid_ > 0) zel_test::WaitForEnd(pid_);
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

// Before a run, another run's hold on either test file is seen, and the
// look touches nothing: no file is created, emptied or written.
TEST_F(RealFolderTest, HeldTestFileIsSeenWithoutTouchingAnyFile) {
  const std::string network_path = dir_.string() + "/";
  EXPECT_FALSE(netwrite::TestFilesHeldElsewhere(api_, network_path));
  EXPECT_TRUE(fs::is_empty(dir_));

  const fs::path free_path = dir_ / "zeltest0.txt";
  const fs::path held_path = dir_ / "zeltest1.txt";
  WriteFile(free_path, "an earlier run's data");
  WriteFile(held_path, "another run's data");
  EXPECT_FALSE(netwrite::TestFilesHeldElsewhere(api_, network_path));
  {
    HeldFile holder(held_path);
    ASSERT_TRUE(holder.held());
    EXPECT_TRUE(netwrite::TestFilesHeldElsewhere(api_, network_path));
  }
  EXPECT_FALSE(netwrite::TestFilesHeldElsewhere(api_, network_path));
  EXPECT_EQ(ReadFile(free_path), "an earlier run's data");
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

// A log that fails right after a file's creation (at its creation line or
// at "File created.") ends the run; the file must be closed all the same,
// or its lock would make every later run in this process find it busy.
struct LogFullCase {
  const char* name;
  bool limit;
  std::size_t full_at;  // 2: the creation line, 3: "File created."
};
void PrintTo(const LogFullCase& c, std::ostream* out) { *out << c.name; }

int OpenDescriptorCount() {
  return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"),
                                        fs::directory_iterator()));
}

class LogFullAfterCreationTest
    : public RealFolderTest,
      public testing::WithParamInterface<LogFullCase> {};

TEST_P(LogFullAfterCreationTest, LaterRunFindsTheFileFree) {
  const int descriptors = OpenDescriptorCount();
  FullAtLineSink full(GetParam().full_at);
  const auto run =
      GetParam().limit ? netwrite::RunLimitTest : netwrite::RunWriteTest;
  EXPECT_THROW(run(Typed(dir_.string()), full, api_), std::length_error);
  EXPECT_EQ(OpenDescriptorCount(), descriptors);

  RunWrite(dir_.string());
  const std::vector<Line> first_file = WrittenFile(0);
  ASSERT_GE(sink_.lines.size(), first_file.size());
  EXPECT_EQ(std::vector<Line>(sink_.lines.begin(),
                              sink_.lines.begin() + first_file.size()),
            first_file);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LogFullAfterCreationTest,
    testing::Values(LogFullCase{"WriteAtCreationLine", false, 2},
                    LogFullCase{"WriteAtFileCreated", false, 3},
                    LogFullCase{"LimitAtCreationLine", true, 2},
                    LogFullCase{"LimitAtFileCreated", true, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder name is bytes. One that is not valid in the character set must
// reach the system as it is, not with its bad bytes replaced: the files go
// into that folder, never into the one named with U+FFFD in their place.
TEST_F(RealFolderTest, FolderNameThatIsNoTextIsUsedByteForByte) {
  const ScopedLocale utf8("C.UTF-8");
  const std::string named = dir_.string() + "/bad-\xFF\x1B[2J-\xC3-name";
  const std::string replaced =
      dir_.string() + "/bad-\xEF\xBF\xBD\x1B[2J-\xEF\xBF\xBD-name";
  ASSERT_EQ(::mkdir(named.c_str(), 0777), 0);
  ASSERT_EQ(::mkdir(replaced.c_str(), 0777), 0);

  netwrite::RunWriteTest(api_.Widen(named), sink_, api_);

  EXPECT_EQ(sink_.lines[2], Step("File created."));
  EXPECT_TRUE(fs::exists(named + "/zeltest0.txt"));
  EXPECT_TRUE(fs::exists(named + "/zeltest1.txt"));
  EXPECT_TRUE(fs::is_empty(replaced));
}

// The size check's message keeps the name's bytes as their own units, so
// that a front end can show them for what they are.
TEST_F(RealFolderTest, OpenFailureKeepsTheBytesOfTheName) {
  const ScopedLocale utf8("C.UTF-8");
  const std::string missing = dir_.string() + "/gone-\xFF\xFE";

  netwrite::RunWriteTest(api_.Widen(missing), sink_, api_);

  const std::u16string expected =
      api_.Widen(dir_.string()) + u"/gone-\xDCFF\xDCFE/zeltest0.txt";
  EXPECT_EQ(sink_.wide[6], u"Cannot open file \"" + expected +
                               u"\". No such file or directory");
}

// A working folder deeper than PATH_MAX: the system still resolves relative
// names from it, and the size check must name the file by its whole path.
TEST_F(RealFolderTest, SizeCheckNamesTheFileBelowAWorkingFolderOverPathMax) {
  const int back = ::open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(back, 0);
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  const std::string part(200, 'd');
  std::string deep = dir_.string();
  while (deep.size() <= PATH_MAX + 100) {
    ASSERT_EQ(::mkdir(part.c_str(), 0777), 0);
    ASSERT_EQ(::chdir(part.c_str()), 0);
    deep += "/" + part;
  }

  RunWrite("missing");

  // Its folders removed from the deepest up (the whole name is too long for
  // remove_all), then back to where the test started.
  while (::chdir("..") == 0 && ::rmdir(part.c_str()) == 0) {
  }
  EXPECT_EQ(::fchdir(back), 0);
  ::close(back);
  ASSERT_EQ(sink_.lines.size(), 14u);
  EXPECT_EQ(sink_.lines[6],
            Red("Cannot open file \"" + deep +
                "/missing/zeltest0.txt\". No such file or directory"));
}

struct SystemPathCase {
  const char* name;
  std::optional<std::string> path;
};
void PrintTo(const SystemPathCase& c, std::ostream* out) {
  *out << testing::PrintToString(std::string(c.name));
}

class SystemPathTest : public testing::TestWithParam<SystemPathCase> {};

// "/" typed as the folder is the root, not the start of a UNC name.
TEST_P(SystemPathTest, NamesTheFileTheUserMeant) {
  netwrite::PosixFileApi api("/nonexistent-mount-table");
  EXPECT_EQ(api.SystemPath(GetParam().name), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SystemPathTest,
    testing::Values(SystemPathCase{"/\\zeltest0.txt", "//zeltest0.txt"},
                    SystemPathCase{"\\zeltest1.txt", "/zeltest1.txt"},
                    SystemPathCase{"/a\\b/zeltest0.txt", "/a/b/zeltest0.txt"},
                    SystemPathCase{"\\\\srv\\share\\zeltest0.txt",
                                   std::nullopt},
                    SystemPathCase{"//srv/share/zeltest0.txt", std::nullopt},
                    SystemPathCase{"\\\\zeltest0.txt", std::nullopt}));

// The close's outcome comes back as a value: success for a test file, and
// for a descriptor that is no longer open the code close() left (the
// write-behind failures that give EIO need a file system that makes them;
// the fake file layer and the fault-injecting one cover those).
TEST_F(RealFolderTest, CloseReportsItsOutcome) {
  const netwrite::OpenResult created =
      api_.CreateTestFile((dir_ / "zeltest0.txt").string(), false);
  ASSERT_NE(created.handle, netwrite::kInvalidHandle);
  const netwrite::StepResult closed = api_.Close(created.handle);
  EXPECT_TRUE(closed.ok);
  EXPECT_EQ(closed.error_code, 0);
  const netwrite::StepResult again = api_.Close(created.handle);
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.error_code, EBADF);
}

TEST(PosixFileApiTest, ReportsNoTextForCodesTheLibraryDoesNotKnow) {
  netwrite::PosixFileApi api;
  EXPECT_EQ(api.RawSystemMessage(2), "No such file or directory");
  EXPECT_EQ(api.RawSystemMessage(99999), "");
  EXPECT_EQ(api.RawSystemMessage(-1), "");
}

TEST(PosixFileApiTest, NarrowsAndWidensThroughUtf8) {
  netwrite::PosixFileApi api;
  const ScopedLocale utf8("C.UTF-8");
  EXPECT_EQ(api.Narrow(u"caf\u00E9 \U0001F600"),
            "caf\xC3\xA9 \xF0\x9F\x98\x80");
  EXPECT_EQ(api.Widen("caf\xC3\xA9 \xF0\x9F\x98\x80"), u"caf\u00E9 \U0001F600");
  // A lone surrogate typed into the path field is no character.
  EXPECT_EQ(api.Narrow(u"a\xD800z"), "a\xEF\xBF\xBDz");
  EXPECT_EQ(api.Narrow(u"a\xDC41z"), "a\xEF\xBF\xBDz");
  const ScopedLocale ascii("C");
  EXPECT_EQ(api.Narrow(u"caf\u00E9"), "caf?");
}

struct BytesCase {
  const char* name;
  const char* locale;
  std::string bytes;
  std::u16string units;
};
void PrintTo(const BytesCase& c, std::ostream* out) { *out << c.name; }

class NameBytesTest : public testing::TestWithParam<BytesCase> {};

// Every byte that does not start or belong to a valid character becomes the
// lone unit U+DC00 + byte, and narrowing gives the same bytes back.
TEST_P(NameBytesTest, WidenKeepsEveryByteAndNarrowGivesItBack) {
  const ScopedLocale locale(GetParam().locale);
  netwrite::PosixFileApi api;
  EXPECT_EQ(api.Widen(GetParam().bytes), GetParam().units);
  EXPECT_EQ(api.Narrow(GetParam().units), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NameBytesTest,
    testing::Values(
        BytesCase{"Latin1Byte", "C.UTF-8", "a\xFFz", u"a\xDCFFz"},
        BytesCase{"CutOffAtTheEnd", "C.UTF-8", "x\xE2\x82", u"x\xDCE2\xDC82"},
        BytesCase{"CutOffBeforeAscii", "C.UTF-8", "\xE2\x82x",
                  u"\xDCE2\xDC82x"},
        BytesCase{"LoneContinuation", "C.UTF-8", "\x80\xBF", u"\xDC80\xDCBF"},
        BytesCase{"Overlong", "C.UTF-8", "\xC0\xAF", u"\xDCC0\xDCAF"},
        BytesCase{"EncodedSurrogate", "C.UTF-8", "\xED\xA0\x80",
                  u"\xDCED\xDCA0\xDC80"},
        BytesCase{"AboveU10FFFF", "C.UTF-8", "\xF4\x90\x80\x80",
                  u"\xDCF4\xDC90\xDC80\xDC80"},
        BytesCase{"FiveByteForm", "C.UTF-8", "\xF8\x88\x80\x80\x80",
                  u"\xDCF8\xDC88\xDC80\xDC80\xDC80"},
        BytesCase{"SixByteForm", "C.UTF-8", "\xFC\x84\x80\x80\x80\x80",
                  u"\xDCFC\xDC84\xDC80\xDC80\xDC80\xDC80"},
        BytesCase{"ControlCharactersAreCharacters", "C.UTF-8",
                  std::string("\x1B]0;t\x07\n\0x", 9),
                  std::u16string(u"\x1B]0;t\x07\n\0x", 9)},
        BytesCase{"LastCharacter", "C.UTF-8", "\xF4\x8F\xBF\xBF",
                  u"\U0010FFFF"},
        BytesCase{"AsciiLocale", "C", "caf\xC3\xA9", u"caf\xDCC3\xDCA9"}),
    [](const auto& info) { return std::string(info.param.name); });
// An ISO-8859-1 locale of the test's own, built by localedef into a
// temporary folder (this machine has no such locale installed): every byte
// is a character there, and some characters it lacks are ones for which
// glibc's conversion writes no byte at all instead of failing.
class Latin1LocaleTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string templ =
        (fs::temp_directory_path() / "zellocale-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) return;
    folder_ = templ;
    built_ = zel_test::BuildLatin1Locale(templ, "latin1");
  }
  static void TearDownTestSuite() { fs::remove_all(folder_); }
  void SetUp() override {
    if (!built_)
      GTEST_SKIP() << "localedef could not build an ISO-8859-1 locale";
    ::setenv("LOCPATH", folder_.c_str(), 1);
    locale_ = std::make_unique<ScopedLocale>("latin1");
  }
  void TearDown() override {
    locale_.reset();
    ::unsetenv("LOCPATH");
  }

  static inline fs::path folder_;
  static inline bool built_ = false;
  std::unique_ptr<ScopedLocale> locale_;
  netwrite::PosixFileApi api_;
};

TEST_F(Latin1LocaleTest, EveryByteIsACharacterAndComesBack) {
  std::string bytes;
  for (int byte = 1; byte < 256; ++byte) bytes += static_cast<char>(byte);
  const std::u16string wide = api_.Widen(bytes);
  ASSERT_EQ(wide.size(), bytes.size());
  EXPECT_EQ(wide[0xFF - 1], u'\u00FF');
  EXPECT_EQ(api_.Narrow(wide), bytes);
}

TEST_F(Latin1LocaleTest, CharacterWithoutBytesIsReplacedNotDropped) {
  EXPECT_EQ(api_.Narrow(u"a\U000E0001b\u4E00c"), "a?b?c");
}

}  // namespace
}  // namespace netwrite_test
