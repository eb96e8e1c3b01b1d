// The verify test through the POSIX file layer on real folders: a tmpfs of
// its own, the root disk, and a tmpfs that fills during the second file.
// Also what the system tells about each folder. Needs root for the mounts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "netwrite/limit_run.h"
#include "netwrite/run_tally.h"
#include "netwrite/system/file_api_posix.h"
#include "netwrite/system/folder_context.h"
#include "netwrite/verify_run.h"
#include "netwrite/write_run.h"
#include "tests/netwrite/run_at_first_close.h"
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

// What the folder line says of the folder, asked through the file layer
// the runs use.
netwrite::FolderContext FolderFacts(const std::string& network_path) {
  netwrite::PosixFileApi api;
  return netwrite::DescribeFolder(api, network_path);
}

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
      FolderFacts(folder.path().string() + "\\");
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
  if (FolderFacts(folder.path().string() + "/").file_system != "ext4") {
    GTEST_SKIP() << "root disk is not ext4";
  }
  const netwrite::RunTally tally = RunVerify(folder.path());
  const netwrite::FolderContext context =
      FolderFacts(folder.path().string() + "/");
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

// Another test started in the same folder the moment the first file's
// written handle closes, before its read-back: the file is still held, so
// the other run's creation is refused (EBUSY) and leaves it as it is, and
// this run reads back what it wrote.
struct SecondRunCase {
  const char* name;
  std::function<void(netwrite::FileApi&, netwrite::RunTally&,
                     std::u16string_view)>
      run;
};
void PrintTo(const SecondRunCase& c, std::ostream* out) { *out << c.name; }

class SecondRunTest : public testing::TestWithParam<SecondRunCase> {};

TEST_P(SecondRunTest, FindsTheFileHeldUntilItsReadBackEnds) {
  VerifyFolder folder("/tmp", "64m");
  if (!folder.mounted()) GTEST_SKIP() << "cannot mount tmpfs (not root?)";
  const std::u16string path = Typed(folder.path().string());
  netwrite::RunTally second;
  RunAtFirstClose api([&] {
    netwrite::PosixFileApi other;
    GetParam().run(other, second, path);
  });
  netwrite::RunTally first;
  netwrite::RunVerifyTest(path, api, first);

  ASSERT_EQ(second.files().size(), 2u);
  EXPECT_TRUE(second.files()[0].held_elsewhere);
  EXPECT_EQ(second.files()[0].error_code, EBUSY);
  EXPECT_EQ(second.verdict(), netwrite::Verdict::kUntested)
      << netwrite::VerdictName(second.verdict());
  ASSERT_EQ(first.files().size(), 2u);
  for (const netwrite::FileTally& file : first.files()) {
    EXPECT_TRUE(IsIntact(file))
        << file.file_name << ": "
        << netwrite::VerdictName(
               netwrite::FileVerdict(file, netwrite::TestKind::kVerify))
        << ", first bad unit "
        << netwrite::UnitKindName(
               file.finding.bad_kind.value_or(netwrite::UnitKind::kIntact));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tests, SecondRunTest,
    testing::Values(
        SecondRunCase{"Verify",
                      [](netwrite::FileApi& api, netwrite::RunTally& tally,
                         std::u16string_view path) {
                        netwrite::RunVerifyTest(path, api, tally);
                      }},
        SecondRunCase{"Write",
                      [](netwrite::FileApi& api, netwrite::RunTally& tally,
                         std::u16string_view path) {
                        netwrite::WriteRun(tally, api).Run(path);
                      }},
        SecondRunCase{"Limit",
                      [](netwrite::FileApi& api, netwrite::RunTally& tally,
                         std::u16string_view path) {
                        netwrite::LimitRun(tally, api).Run(path);
                      }}),
    [](const testing::TestParamInfo<SecondRunCase>& info) {
      return std::string(info.param.name);
    });

// Writes the units of a run that started now into the file, past its
// lock, as a client whose locks this machine never sees would.
void WriteUnitsOfALaterRun(const fs::path& file, std::uint64_t run_id) {
  std::vector<std::byte> units(static_cast<std::size_t>(kFullFileSize));
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  netwrite::StampUnits({run_id, 0, 0, now.count() + 1}, units.data(),
                       units.size());
  const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::write(fd, units.data(), units.size()),
            static_cast<ssize_t>(units.size()));
  ::close(fd);
}

// Where the hold does not reach (another client's writes), units of a run
// that started later are named as that run's, and the file is not tested
// rather than found losing data.
TEST(VerifyRealTest, UnitsOfALaterRunArePutDownToThatRun) {
  VerifyFolder folder("/tmp", "64m");
  if (!folder.mounted()) GTEST_SKIP() << "cannot mount tmpfs (not root?)";
  constexpr std::uint64_t kLaterRun = 0x0123456789ABCDEFu;
  RunAtFirstClose api([&] {
    WriteUnitsOfALaterRun(folder.path() / "zeltest0.txt", kLaterRun);
  });
  netwrite::RunTally tally;
  netwrite::RunVerifyTest(Typed(folder.path().string()), api, tally);

  ASSERT_EQ(tally.files().size(), 2u);
  const netwrite::FileTally& overwritten = tally.files()[0];
  EXPECT_EQ(overwritten.finding.overwritten_by, kLaterRun);
  EXPECT_EQ(overwritten.finding.bad_kind, netwrite::UnitKind::kOverwritten);
  EXPECT_EQ(overwritten.finding.bad_units, 20482);
  EXPECT_EQ(netwrite::FileVerdict(overwritten, netwrite::TestKind::kVerify),
            netwrite::Verdict::kUntested);
  EXPECT_TRUE(IsIntact(tally.files()[1]));
  EXPECT_EQ(tally.verdict(), netwrite::Verdict::kUntested);
}

}  // namespace
}  // namespace netwrite_test
