// The verify test through the Windows file layer on real folders: a folder
// of its own, and the same kind of folder reached by a UNC name (Wine serves
// \\server\share from $WINEPREFIX/dosdevices/unc/server/share). Wine ignores
// FILE_FLAG_NO_BUFFERING, so these runs test the calls and the comparison,
// not a read past a cache.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "netwrite/run_tally.h"
#include "netwrite/system/file_api.h"
#include "netwrite/system/folder_context.h"
#include "netwrite/verify_run.h"
#include "tests/support/verdicts.h"
#include "tests/win32/win32_test_support.h"

namespace win32_test {
namespace {

using test_support::IsIntact;

constexpr std::int64_t kFullWriteSize = 10486784;  // 10 MiB and 1 KiB

netwrite::RunTally RunVerify(netwrite::FileApi& api,
                             const std::string& folder) {
  netwrite::RunTally tally;
  netwrite::RunVerifyTest(api.Widen(folder), api, tally);
  return tally;
}

void ExpectEveryByteReadBack(const netwrite::RunTally& tally) {
  ASSERT_EQ(tally.files().size(), 2u);
  for (const netwrite::FileTally& file : tally.files()) {
    EXPECT_TRUE(IsIntact(file)) << file.file_name;
    EXPECT_EQ(file.finding.verified_bytes, kFullWriteSize);
    EXPECT_FALSE(file.close_error);
    EXPECT_FALSE(file.flush_error);
  }
  EXPECT_EQ(tally.verdict(), netwrite::Verdict::kIntact);
}

TEST(VerifyWin32Test, FolderKeepsEveryByteAndTellsItsFileSystem) {
  const std::unique_ptr<netwrite::FileApi> api = netwrite::MakeSystemFileApi();
  TempFolder folder;
  ExpectEveryByteReadBack(RunVerify(*api, folder.path()));
  EXPECT_EQ(SizeOfFile(folder.File("zeltest1.txt")), kFullWriteSize);

  const netwrite::FolderContext context =
      netwrite::DescribeFolder(*api, folder.path() + "\\");
  ASSERT_TRUE(context.file_system);
  EXPECT_FALSE(context.file_system->empty());
  ASSERT_TRUE(context.free_bytes);
  EXPECT_GT(*context.free_bytes, 0u);
  EXPECT_FALSE(context.mount_options);  // Windows has none to tell
}

TEST(VerifyWin32Test, UncNameKeepsEveryByte) {
  if (WineVersion().empty()) GTEST_SKIP() << "not running under Wine";
  const std::string prefix = WinePrefixFolder();
  if (prefix.empty()) GTEST_SKIP() << "WINEPREFIX is not set";
  const std::string unc_root = prefix + "\\dosdevices\\unc";
  const std::string server =
      "zelverify-" + std::to_string(::GetCurrentProcessId());
  const std::string share = unc_root + "\\" + server + "\\share";
  ::CreateDirectoryA(unc_root.c_str(), nullptr);  // may be there already
  ASSERT_TRUE(::CreateDirectoryA((unc_root + "\\" + server).c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryA(share.c_str(), nullptr));

  const std::unique_ptr<netwrite::FileApi> api = netwrite::MakeSystemFileApi();
  ExpectEveryByteReadBack(RunVerify(*api, "\\\\" + server + "\\share"));
  EXPECT_EQ(SizeOfFile(share + "\\zeltest0.txt"), kFullWriteSize);

  RemoveFolder(share);
  ::RemoveDirectoryA((unc_root + "\\" + server).c_str());
}

}  // namespace
}  // namespace win32_test
