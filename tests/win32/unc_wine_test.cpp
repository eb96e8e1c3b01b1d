// UNC paths under Wine. Wine serves \\server\share\... from the folder
// $WINEPREFIX/dosdevices/unc/server/share, so a share can be made without
// a network: the test makes that folder for a server name of its own,
// through the same kernel32 calls, and removes it afterwards. On Windows
// these tests are skipped; there a UNC path reaches a real server.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "netwrite/log_lines.h"
#include "netwrite/system/file_api.h"
#include "netwrite/write_run.h"
#include "tests/win32/win32_test_support.h"

namespace win32_test {
namespace {

using netwrite::FileApi;

constexpr std::int64_t kFullWriteSize = 10486784;  // 10 MiB and 1 KiB

class WineUncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (WineVersion().empty()) GTEST_SKIP() << "not running under Wine";
    const std::string prefix = WinePrefixFolder();
    if (prefix.empty()) {
      GTEST_SKIP() << "WINEPREFIX is not set, so the folder that serves UNC "
                      "paths is unknown";
    }
    unc_root_ = prefix + "\\dosdevices\\unc";
    server_ = "zelnet-" + std::to_string(::GetCurrentProcessId());
    ::CreateDirectoryA(unc_root_.c_str(), nullptr);  // may be there already
    ASSERT_TRUE(::CreateDirectoryA(ServerFolder().c_str(), nullptr))
        << ServerFolder();
    ASSERT_TRUE(::CreateDirectoryA(ShareFolder().c_str(), nullptr))
        << ShareFolder();
  }

  void TearDown() override {
    if (server_.empty()) return;
    RemoveFolder(ShareFolder());
    ::RemoveDirectoryA(ServerFolder().c_str());
  }

  std::string ServerFolder() const { return unc_root_ + "\\" + server_; }
  std::string ShareFolder() const { return ServerFolder() + "\\share"; }

  std::unique_ptr<FileApi> api_ = netwrite::MakeSystemFileApi();
  RecordingSink sink_;
  std::string unc_root_;
  std::string server_;
};

TEST_F(WineUncTest, WriteTestThroughUncPathReachesTheLocalFolder) {
  netwrite::RunWriteTest(api_->Widen("\\\\" + server_ + "\\share"), sink_,
                         *api_);

  EXPECT_EQ(sink_.lines, LinesOf(*api_, zel_test::WholeWriteLog()));
  EXPECT_EQ(SizeOfFile(ShareFolder() + "\\zeltest0.txt"), kFullWriteSize);
  EXPECT_EQ(SizeOfFile(ShareFolder() + "\\zeltest1.txt"), kFullWriteSize);
}

// Wine answers ERROR_PATH_NOT_FOUND for a server it has no folder for
// (Windows would look for the server on the network).
TEST_F(WineUncTest, UncPathToMissingServerFailsEachStep) {
  constexpr std::int32_t kPathNotFound = 3;
  const std::string folder = "\\\\" + server_ + "-missing\\share\\";

  netwrite::RunWriteTest(api_->Widen(folder), sink_, *api_);

  EXPECT_EQ(
      sink_.lines,
      LinesOf(*api_, zel_test::MissingFolderWriteLog(
                         folder, ErrorText(*api_, kPathNotFound),
                         netwrite::SystemMessageText(*api_, kPathNotFound))));
}

}  // namespace
}  // namespace win32_test
