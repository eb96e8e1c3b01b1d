// The verify test through the POSIX file layer on real folders: a tmpfs of
// its own, the root disk, and a tmpfs that fills during the second file.
// Also what the system tells about each folder. Needs root for the mounts.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "netwrite/run_tally.h"
#include "netwrite/system/file_api_posix.h"
#include "netwrite/system/folder_context.h"
#include "netwrite/verify_run.h"
#include "tests/support/verdicts.h"

namespace netwrite_test {
namespace {

using test_support::IsIntact;

namespace fs = std::filesystem;

constexpr std::int64_t kFullFileSize = 10486784;

std::u16string Typed(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

// A fresh folder; with a size, a tmpfs of that size mounted on it.
class VerifyFolder {
 public:
  explicit VerifyFolder(const fs::path& parent,
                        const char* tmpfs_size = nullptr) {
    std::string templ = (parent / "zelverify-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) return;
    path_ = templ;
    if (tmpfs_size == nullptr) return;
    const std::string options = std::string("size=") + tmpfs_size;
    mounted_ =
        ::mount("zelverify", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~VerifyFolder() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    if (!path_.empty()) fs::remove_all(path_);
  }
  const fs::path& path() const { return path_; }
  bool mounted() const { return mounted_; }

 private:
  fs::path path_;
  bool mounted_ = false;
};

netwrite::RunTally RunVerify(const fs::path& folder) {
  netwrite::PosixFileApi api;
  netwrite::RunTally tally;
  netwrite::RunVerifyTest(Typed(folder.string()), api, tally);
  return tally;
}

TEST(VerifyRealTest, OwnTmpfsKeepsEveryByteAndSaysWhatItIs) {
  VerifyFolder folder("/tmp", "64m");
  if (!folder.mounted()) GTEST_SKIP() << "cannot mount tmpfs (not root?)";
  const netwrite::RunTally tally = RunVerify(folder.path());
  ASSERT_EQ(tally.files().size(), 2u);
  for (const netwrite::FileTally& file : tally.files()) {
    EXPECT_TRUE(IsIntact(file)) << file.file_name;
    EXPECT_EQ(file.finding.verified_bytes, kFullFileSize);
    // tmpfs takes O_DIRECT since Linux 6.6.
    EXPECT_TRUE(file.uncached);
  }
  EXPECT_EQ(fs::file_size(folder.path() / "zeltest1.txt"),
            static_cast<std::uintmax_t>(kFullFileSize));

  const netwrite::FolderContext context =
      netwrite::DescribeFolder(folder.path().string() + "\\");
  EXPECT_EQ(context.file_system, "tmpfs");
  EXPECT_EQ(context.mount_source, "zelverify");
  ASSERT_TRUE(context.mount_options);
  EXPECT_NE(context.mount_options->find("size=65536k"), std::string::npos)
      << *context.mount_options;
  ASSERT_TRUE(context.free_bytes);
  EXPECT_LE(*context.free_bytes, 64u << 20);
  EXPECT_GE(*context.free_bytes, (64u << 20) - 2 * kFullFileSize - 65536);
}

TEST(VerifyRealTest, RootDiskKeepsEveryByteAndTellsItsDirectIoAlignment) {
  VerifyFolder folder("/var/tmp");
  ASSERT_FALSE(folder.path().empty());
  if (netwrite::DescribeFolder(folder.path().string() + "/").file_system !=
      "ext4") {
    GTEST_SKIP() << "root disk is not ext4";
  }
  const netwrite::RunTally tally = RunVerify(folder.path());
  const netwrite::FolderContext context =
      netwrite::DescribeFolder(folder.path().string() + "/");
  for (const netwrite::FileTally& file : tally.files()) {
    EXPECT_TRUE(IsIntact(file)) << file.file_name;
    EXPECT_TRUE(file.uncached);
  }
  // statx tells ext4's alignment on Linux 6.1 and later.
  ASSERT_TRUE(context.dio_offset_alignment);
  EXPECT_GE(*context.dio_offset_alignment, 512u);
  EXPECT_EQ(*context.dio_offset_alignment & (*context.dio_offset_alignment - 1),
            0u);
  ASSERT_TRUE(context.mount_source);
  EXPECT_EQ(context.mount_source->rfind("/dev/", 0), 0u);
}

// 12 MiB hold the first file (10 MiB and 1 KiB) but not the second: its
// read-back shows what the folder kept, up to where the write failed.
TEST(VerifyRealTest, FullTmpfsShowsTheSecondFileMissingFromTheFailedWrite) {
  VerifyFolder folder("/tmp", "12m");
  if (!folder.mounted()) GTEST_SKIP() << "cannot mount tmpfs (not root?)";
  const netwrite::RunTally tally = RunVerify(folder.path());
  ASSERT_EQ(tally.files().size(), 2u);
  EXPECT_TRUE(IsIntact(tally.files()[0]));
  const netwrite::FileTally& second = tally.files()[1];
  ASSERT_TRUE(second.failed_block);
  // A short count first, or -1 with ENOSPC when nothing more fitted.
  if (second.failed_count == -1) {
    EXPECT_EQ(second.write_error(), ENOSPC);
  } else {
    EXPECT_LT(second.failed_count, second.failed_block);
  }
  ASSERT_TRUE(second.finding.first_bad_offset);
  EXPECT_EQ(second.finding.bad_kind, netwrite::UnitKind::kMissing);
  EXPECT_EQ(
      *second.finding.first_bad_offset,
      static_cast<std::int64_t>(fs::file_size(folder.path() / "zeltest1.txt")));
  // The share refused the rest; nothing it accepted was lost.
  EXPECT_EQ(tally.verdict(), netwrite::Verdict::kFailed);
}

}  // namespace
}  // namespace netwrite_test
