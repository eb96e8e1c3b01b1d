// Both tests against a live Samba share, reached through the smbnetfs
// mount both as a folder and by its UNC name.
#include <gtest/gtest.h>

#include <string>

#include "tests/netwrite/unc_cases.h"
#include "tests/shares/share_fixture.h"
#include "tests/shares/system.h"
#include "tests/shares/zelnettest_run.h"
#include "tests/support/expected_log.h"

namespace shares {

using zel_test::ExpectedLog;
using zel_test::kLimitBlocks;
using zel_test::kLimitUnit;
using zel_test::kWriteTotal;
using zel_test::SameLog;

namespace {

enum class Reach { kMountedFolder, kUncName };

struct RunCase {
  const char* name;
  const char* test;
  Reach reach;
};
// Shown in the test list and in failure messages.
void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

// A share test whose case says how the public share is reached.
template <typename Case>
class ReachTest : public ShareTest, public testing::WithParamInterface<Case> {
 protected:
  // The folder "sub/name" of the public share, as the case reaches it.
  std::string ShareFolder(const std::string& name) const {
    return this->GetParam().reach == Reach::kUncName
               ? UncShare("public") + "\\" + name
               : MountedShare("public") + "/" + name;
  }
};

using ShareRunTest = ReachTest<RunCase>;

TEST_P(ShareRunTest, CompleteLogAndSizesOnTheServer) {
  const std::string server_side = scratch_.Folder("public/run");
  const bool write = std::string(GetParam().test) == "write";

  const RunResult run = RunZelnettest(GetParam().test, ShareFolder("run"));

  ExpectedLog expected;
  for (int file_index = 0; file_index < 2; ++file_index) {
    expected.Created(file_index);
    if (write) {
      expected.AllWriteBlocks().SizeConsistent();
    } else {
      expected.LimitBlocksUpTo(kLimitBlocks);
    }
  }
  EXPECT_TRUE(SameLog(run.lines, expected.lines()));
  EXPECT_EQ(run.exit_code, 0);
  // What the server really holds: the sum of the blocks, or the last block.
  const std::int64_t size = write ? kWriteTotal : kLimitBlocks * kLimitUnit;
  EXPECT_EQ(FileSizeOf(server_side + "/zeltest0.txt"), size);
  EXPECT_EQ(FileSizeOf(server_side + "/zeltest1.txt"), size);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ShareRunTest,
    testing::Values(RunCase{"WriteMounted", "write", Reach::kMountedFolder},
                    RunCase{"WriteUnc", "write", Reach::kUncName},
                    RunCase{"LimitMounted", "limit", Reach::kMountedFolder},
                    RunCase{"LimitUnc", "limit", Reach::kUncName}),
    [](const auto& info) { return std::string(info.param.name); });

// Folder names beyond ASCII travel as UTF-8 through the tool, the client
// and the server, in a UTF-8 locale and in the bare C locale alike.
struct NonAsciiCase {
  const char* name;
  const char* locale;
  Reach reach;
};
// Shown in the test list and in failure messages.
void PrintTo(const NonAsciiCase& c, std::ostream* out) { *out << c.name; }

using ShareNonAsciiTest = ReachTest<NonAsciiCase>;

TEST_P(ShareNonAsciiTest, FilesLandInTheNamedFolder) {
  const std::string folder = "Prüfung-データ";
  const std::string server_side = scratch_.Folder("public/" + folder);
  const std::string path = ShareFolder(folder);
  RunOptions options;
  options.env_overrides = {std::string("LC_ALL=") + GetParam().locale};

  const RunResult run = RunZelnettest("write", path, options);

  ExpectedLog expected;
  expected.Created(0).AllWriteBlocks().SizeConsistent();
  expected.Created(1).AllWriteBlocks().SizeConsistent();
  EXPECT_TRUE(SameLog(run.lines, expected.lines()));
  EXPECT_EQ(FileSizeOf(server_side + "/zeltest0.txt"), kWriteTotal);
  EXPECT_EQ(FileSizeOf(server_side + "/zeltest1.txt"), kWriteTotal);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, ShareNonAsciiTest,
    testing::Values(NonAsciiCase{"Utf8Mounted", "C.UTF-8",
                                 Reach::kMountedFolder},
                    NonAsciiCase{"Utf8Unc", "C.UTF-8", Reach::kUncName},
                    NonAsciiCase{"PlainCUnc", "C", Reach::kUncName}),
    [](const auto& info) { return std::string(info.param.name); });

// Files of an earlier run are emptied before the limit test rewrites them
// from the start; otherwise they would keep their old length. (This client
// cannot truncate through a write-only handle, so it takes another way.)
TEST_F(ShareTest, FilesOfAnEarlierRunAreEmptied) {
  const std::string earlier(3 << 20, 'x');
  for (const char* name : {"/zeltest0.txt", "/zeltest1.txt"}) {
    ASSERT_TRUE(WriteFile(public_folder_ + name, earlier, 0666));
  }

  const RunResult run = RunZelnettest("limit", UncShare("public"));

  ExpectedLog expected;
  expected.Created(0).LimitBlocksUpTo(kLimitBlocks);
  expected.Created(1).LimitBlocksUpTo(kLimitBlocks);
  EXPECT_TRUE(SameLog(run.lines, expected.lines()));
  for (const char* name : {"/zeltest0.txt", "/zeltest1.txt"}) {
    EXPECT_EQ(FileSizeOf(public_folder_ + name), kLimitBlocks * kLimitUnit);
  }
}

// A UNC name that no share serves: the client's mount is there, but the
// server does not have the share, answers on no such port, or does not
// exist (smbnetfs still shows a folder for any server name). Each fails
// with "network path not found", not as a missing folder on a share that
// is there, and the size check names the UNC file.
struct UnservedCase {
  const char* name;
  const char* server;  // nullptr: the fixture's own server
  const char* share;
};
// Shown in the test list and in failure messages.
void PrintTo(const UnservedCase& c, std::ostream* out) { *out << c.name; }

class UnservedUncTest : public ShareTest,
                        public testing::WithParamInterface<UnservedCase> {};

TEST_P(UnservedUncTest, FailsAsNetworkPathNotFound) {
  const std::string server =
      GetParam().server ? GetParam().server : server_->HostName();
  const std::string folder =
      "\\\\" + server + "\\" + GetParam().share + "\\sub";

  const RunResult run = RunZelnettest("write", folder);

  const std::string not_found = unc_cases::kNotFoundText;
  ExpectedLog expected;
  for (int file_index = 0; file_index < 2; ++file_index) {
    expected.NotCreated(file_index, unc_cases::kNotFoundError);
    expected.SizeOpenFailed(
        folder + "\\zeltest" + std::to_string(file_index) + ".txt", not_found);
  }
  EXPECT_TRUE(SameLog(run.lines, expected.lines()));
  EXPECT_EQ(run.exit_code, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Names, UnservedUncTest,
    testing::Values(UnservedCase{"MissingShare", nullptr, "nosuchshare"},
                    UnservedCase{"ClosedPort", "127.0.0.1:1", "public"},
                    UnservedCase{"UnknownServer", "zel-no-such-server",
                                 "public"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace shares
