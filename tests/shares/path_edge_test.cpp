// Paths at the edges: names beyond ASCII, names the system finds too long,
// a UNC name that nothing serves, and the empty path, whose files land in
// the root folder (run in a root of its own, so / is never touched).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/netwrite/unc_cases.h"
#include "tests/shares/fixtures.h"
#include "tests/shares/share_fixture.h"
#include "tests/shares/system.h"
#include "tests/shares/zelnettest_run.h"
#include "tests/support/expected_log.h"

namespace shares {

using zel_test::ExpectedLog;
using zel_test::kLimitBlocks;
using zel_test::kLimitUnit;
using zel_test::kWriteTotal;
using zel_test::Log;
using zel_test::SameLog;

namespace {

namespace fs = std::filesystem;

// A local folder on tmpfs, which takes unbuffered writes of any alignment,
// so that only the path decides how a run goes.
class LocalFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = LocalPrerequisite();
    if (!missing.empty()) GTEST_SKIP() << missing;
    ASSERT_EQ(scratch_.problem(), "");
    disk_ = std::make_unique<TmpfsMount>(scratch_.path() + "/disk", "64m");
    if (!disk_->problem().empty()) GTEST_SKIP() << disk_->problem();
  }
  void TearDown() override { disk_.reset(); }

  // The log of a run whose two creations fail with one error, each
  // followed by the size check's open failure for the same file.
  static Log BothFilesFail(const std::string& folder,
                           const std::string& error_line,
                           const std::string& open_text, char separator = '/') {
    ExpectedLog expected;
    for (int file_index = 0; file_index < 2; ++file_index) {
      expected.NotCreated(file_index, error_line);
      expected.SizeOpenFailed(
          folder + separator + "zeltest" + std::to_string(file_index) + ".txt",
          open_text);
    }
    return expected.lines();
  }

  Scratch scratch_;
  std::unique_ptr<TmpfsMount> disk_;
};

Log CompleteWriteLog() {
  ExpectedLog expected;
  expected.Created(0).AllWriteBlocks().SizeConsistent();
  expected.Created(1).AllWriteBlocks().SizeConsistent();
  return expected.lines();
}

class NonAsciiPathTest : public LocalFolderTest,
                         public testing::WithParamInterface<const char*> {};

TEST_P(NonAsciiPathTest, FilesLandInTheNamedFolder) {
  const std::string folder = disk_->path() + "/Prüfung-データ";
  ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
  RunOptions options;
  options.env_overrides = {std::string("LC_ALL=") + GetParam()};

  const RunResult run = RunZelnettest("write", folder, options);

  EXPECT_TRUE(SameLog(run.lines, CompleteWriteLog()));
  EXPECT_EQ(FileSizeOf(folder + "/zeltest0.txt"), kWriteTotal);
  EXPECT_EQ(FileSizeOf(folder + "/zeltest1.txt"), kWriteTotal);
}

TEST_P(NonAsciiPathTest, MissingFolderIsNamedInTheOpenFailure) {
  const std::string folder = disk_->path() + "/Fehlt-ü-無い";
  RunOptions options;
  options.env_overrides = {std::string("LC_ALL=") + GetParam()};

  const RunResult run = RunZelnettest("write", folder, options);

  EXPECT_TRUE(SameLog(
      run.lines, BothFilesFail(folder, "Error 2: No such file or directory",
                               "No such file or directory")));
  EXPECT_EQ(run.exit_code, 1);
}

INSTANTIATE_TEST_SUITE_P(Locales, NonAsciiPathTest,
                         testing::Values("C.UTF-8", "C"), [](const auto& info) {
                           return std::string(info.param[0] == 'C' &&
                                                      info.param[1] == '.'
                                                  ? "Utf8"
                                                  : "PlainC");
                         });

struct LongPathCase {
  const char* name;
  std::string below_disk;
};
// Shown in the test list and in failure messages.
void PrintTo(const LongPathCase& c, std::ostream* out) { *out << c.name; }

class LongPathTest : public LocalFolderTest,
                     public testing::WithParamInterface<LongPathCase> {};

TEST_P(LongPathTest, ReportedAsNameTooLong) {
  const std::string folder = disk_->path() + GetParam().below_disk;

  const RunResult run = RunZelnettest("write", folder);

  EXPECT_TRUE(
      SameLog(run.lines, BothFilesFail(folder, "Error 36: File name too long",
                                       "File name too long")));
  EXPECT_EQ(run.exit_code, 1);
}

std::string ManyFolders() {
  std::string path;
  while (path.size() <= 4200) path += "/folder";  // beyond PATH_MAX (4096)
  return path;
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, LongPathTest,
    testing::Values(LongPathCase{"NameOver255Bytes",
                                 "/" + std::string(300, 'n')},
                    LongPathCase{"PathOverPathMax", ManyFolders()}),
    [](const auto& info) { return std::string(info.param.name); });

// A UNC name when no mounted share serves it (no smbnetfs mount either has
// such a server): the run fails with "network path not found", naming the
// UNC file.
TEST_F(LocalFolderTest, UncNameThatNoMountServes) {
  const std::string folder = R"(\\zel-no-such-server\share\folder)";

  const RunResult run = RunZelnettest("write", folder);

  EXPECT_TRUE(
      SameLog(run.lines, BothFilesFail(folder, unc_cases::kNotFoundError,
                                       unc_cases::kNotFoundText, '\\')));
  EXPECT_EQ(run.exit_code, 1);
}

// Prepares `root` to be the root folder of a run: the system's programs
// and libraries are bound in read-only from /usr (and the top-level links
// or folders that lead there), /proc too, and a copy of the program.
bool PrepareRoot(const std::string& root, std::string& program) {
  std::error_code error;
  for (const char* top : {"bin", "sbin", "lib", "lib32", "lib64", "libx32"}) {
    const fs::path system_path = fs::path("/") / top;
    if (fs::is_symlink(system_path, error)) {
      fs::create_symlink(fs::read_symlink(system_path), root + "/" + top,
                         error);
    } else if (fs::is_directory(system_path, error)) {
      fs::create_directory(root + "/" + top, error);
    }
  }
  fs::create_directory(root + "/usr", error);
  fs::create_directory(root + "/proc", error);
  program = "/zelnettest";
  return fs::copy_file(ZelnettestPath(), root + program, error);
}

// In the child, before exec: a private mount namespace (so every mount made
// here ends with the run), optionally the new root made read-only, the
// system's folders bound in, then chroot. The paths are put together
// before the fork; the child only makes system calls.
std::function<bool()> EnterRoot(const std::string& root, bool read_only) {
  std::vector<std::pair<std::string, std::string>> binds;
  for (const char* top : {"/usr", "/proc", "/bin", "/sbin", "/lib", "/lib32",
                          "/lib64", "/libx32"}) {
    struct stat info;
    if (::lstat(top, &info) == 0 && S_ISDIR(info.st_mode)) {
      binds.emplace_back(top, root + top);
    }
  }
  return [root, read_only, binds] {
    if (::unshare(CLONE_NEWNS) != 0) return false;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return false;
    }
    if (read_only &&
        (::mount(root.c_str(), root.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
         ::mount(nullptr, root.c_str(), nullptr,
                 MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)) {
      return false;
    }
    for (const auto& [from, to] : binds) {
      if (::mount(from.c_str(), to.c_str(), nullptr, MS_BIND | MS_REC,
                  nullptr) != 0) {
        return false;
      }
    }
    return ::chroot(root.c_str()) == 0 && ::chdir("/") == 0;
  };
}

struct EmptyPathCase {
  const char* name;
  bool read_only;
};
// Shown in the test list and in failure messages.
void PrintTo(const EmptyPathCase& c, std::ostream* out) { *out << c.name; }

class EmptyPathTest : public LocalFolderTest,
                      public testing::WithParamInterface<EmptyPathCase> {};

// An empty path field becomes the network path "\" (log_lines_test), so the
// files are "\zeltest0.txt" and "\zeltest1.txt": the root folder, which the
// size check names "/...". zelnettest refuses an empty FOLDER (an unset
// shell variable must not reach the root folder), so the run is given that
// network path itself.
TEST_P(EmptyPathTest, FilesResolveInTheRootFolder) {
  const bool real_root_had_file = fs::exists("/zeltest0.txt");
  const std::string root = disk_->path();
  RunOptions options;
  ASSERT_TRUE(PrepareRoot(root, options.program));
  options.in_child = EnterRoot(root, GetParam().read_only);

  const RunResult run = RunZelnettest("write", "\\", options);

  if (GetParam().read_only) {
    EXPECT_TRUE(
        SameLog(run.lines, BothFilesFail("", "Error 30: Read-only file system",
                                         "No such file or directory")));
    EXPECT_FALSE(fs::exists(root + "/zeltest0.txt"));
  } else {
    EXPECT_TRUE(SameLog(run.lines, CompleteWriteLog()));
    EXPECT_EQ(FileSizeOf(root + "/zeltest0.txt"), kWriteTotal);
    EXPECT_EQ(FileSizeOf(root + "/zeltest1.txt"), kWriteTotal);
  }
  EXPECT_EQ(fs::exists("/zeltest0.txt"), real_root_had_file)
      << "the run reached the real root folder";
}

INSTANTIATE_TEST_SUITE_P(Roots, EmptyPathTest,
                         testing::Values(EmptyPathCase{"Writable", false},
                                         EmptyPathCase{"ReadOnly", true}),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

// "/" is the root folder, not the start of a UNC name: with the backslash
// every folder gets, its files are "/\zeltest0.txt" and "/\zeltest1.txt",
// which lie in the run's root folder.
class RootFolderTest : public LocalFolderTest,
                       public testing::WithParamInterface<const char*> {};

TEST_P(RootFolderTest, SlashIsTheRootFolder) {
  const bool real_root_had_file = fs::exists("/zeltest0.txt");
  const std::string root = disk_->path();
  RunOptions options;
  ASSERT_TRUE(PrepareRoot(root, options.program));
  options.in_child = EnterRoot(root, false);
  const bool write = std::string(GetParam()) == "write";

  const RunResult run = RunZelnettest(GetParam(), "/", options);

  ExpectedLog limit;
  limit.Created(0).LimitBlocksUpTo(kLimitBlocks);
  limit.Created(1).LimitBlocksUpTo(kLimitBlocks);
  EXPECT_TRUE(SameLog(run.lines, write ? CompleteWriteLog() : limit.lines()));
  EXPECT_EQ(run.exit_code, 0);
  const std::int64_t size = write ? kWriteTotal : kLimitBlocks * kLimitUnit;
  EXPECT_EQ(FileSizeOf(root + "/zeltest0.txt"), size);
  EXPECT_EQ(FileSizeOf(root + "/zeltest1.txt"), size);
  EXPECT_EQ(fs::exists("/zeltest0.txt"), real_root_had_file)
      << "the run reached the real root folder";
}

INSTANTIATE_TEST_SUITE_P(Tests, RootFolderTest,
                         testing::Values("write", "limit"),
                         [](const auto& info) {
                           return std::string(info.param);
                         });

}  // namespace
}  // namespace shares
