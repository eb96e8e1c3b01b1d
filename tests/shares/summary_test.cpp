// zelnettest's summary lines (-q) against real folders that answer in each
// way a share can: all is well, the folder is missing, the disk fills up,
// unbuffered writes are refused; and on a live Samba share, with its chart.
// Each run ends with the line that says what the folder is on.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "netwrite/enum_names.h"
#include "tests/shares/fixtures.h"
#include "tests/shares/share_fixture.h"
#include "tests/shares/system.h"
#include "tests/shares/zelnettest_run.h"

namespace shares {
namespace {

enum class Place { kTmpfs, kMissingFolder, kSectorDisk };

struct SummaryCase {
  const char* name;
  Place place;
  const char* test;
  const char* disk_size;  // kTmpfs
  int exit_code;
  // The summary of each file after "Summary: zeltestN.txt (mode): ";
  // FOLDER stands for the folder's path.
  std::string files[2];
  // Options before the test; with --aligned the mode names the buffers.
  std::vector<std::string> options = {};
};
// Shown in the test list and in failure messages.
void PrintTo(const SummaryCase& c, std::ostream* out) { *out << c.name; }

std::string Replaced(std::string text, const std::string& folder) {
  const std::string marker = "FOLDER";
  for (std::size_t at; (at = text.find(marker)) != std::string::npos;) {
    text.replace(at, marker.size(), folder);
  }
  return text;
}

class SummaryTest : public testing::TestWithParam<SummaryCase> {
 protected:
  void SetUp() override {
    const std::string missing =
        GetParam().place == Place::kSectorDisk
            ? MissingPrerequisite({"losetup", "mkfs.ext4"})
            : LocalPrerequisite();
    if (!missing.empty()) GTEST_SKIP() << missing;
    ASSERT_EQ(scratch_.problem(), "");
    switch (GetParam().place) {
      case Place::kMissingFolder:
        folder_ = scratch_.path() + "/missing";
        break;
      case Place::kTmpfs:
        tmpfs_ = std::make_unique<TmpfsMount>(scratch_.path() + "/tmpfs",
                                              GetParam().disk_size);
        if (!tmpfs_->problem().empty()) GTEST_SKIP() << tmpfs_->problem();
        folder_ = tmpfs_->path();
        break;
      case Place::kSectorDisk:
        disk_ = std::make_unique<SectorDiskMount>(scratch_.path() + "/disk.img",
                                                  scratch_.path() + "/disk");
        if (!disk_->problem().empty()) GTEST_SKIP() << disk_->problem();
        folder_ = disk_->path();
        break;
    }
  }
  void TearDown() override {
    tmpfs_.reset();
    disk_.reset();
  }

  Scratch scratch_;
  std::unique_ptr<TmpfsMount> tmpfs_;
  std::unique_ptr<SectorDiskMount> disk_;
  std::string folder_;
};

// What the folder line names as the place's file system.
const char* FileSystemOf(Place place) {
  static constexpr netwrite::EnumNames<Place, Place::kSectorDisk> kNames{
      "tmpfs", "unknown", "ext4"};
  return kNames.Of(place);
}

// How the folder line ends: a disk's free space, or, where the file system
// tells none (smbnetfs states all its totals as 0; a missing folder has no
// file system), that it is unknown.
bool EndsWithFreeSpace(const std::string& line,
                       const std::string& file_system) {
  const bool told = file_system != "fuse.smbnetfs" && file_system != "unknown";
  return std::regex_search(line, std::regex(told ? ", [0-9]+ bytes free\n$"
                                                 : ", free space unknown\n$"));
}

// Checks the output's last line, which says where the test ran, and
// returns the output without it.
std::string WithoutFolderLine(const std::string& output,
                              const std::string& file_system) {
  const std::size_t last = output.rfind('\n', output.size() - 2);
  const std::string line =
      output.substr(last == std::string::npos ? 0 : last + 1);
  EXPECT_EQ(line.rfind("Summary: folder on " + file_system + " ", 0) == 0 ||
                line.rfind("Summary: folder on " + file_system + ",", 0) == 0,
            true)
      << line;
  EXPECT_TRUE(EndsWithFreeSpace(line, file_system)) << line;
  return output.substr(0, last == std::string::npos ? 0 : last + 1);
}

// Checks verify's first summary line, the run's id and start, which differ
// from run to run, and returns the output without it.
std::string WithoutRunLine(const std::string& output) {
  static const std::regex run_line(
      R"(Summary: run id [0-9A-F]{16}, started \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z\n)");
  std::smatch found;
  EXPECT_TRUE(std::regex_search(output, found, run_line,
                                std::regex_constants::match_continuous))
      << output;
  return found.empty() ? output : found.suffix().str();
}

TEST_P(SummaryTest, OneLinePerFile) {
  // Large heap blocks as fresh mappings, never by chance sector-aligned
  // (see direct_io_test.cpp).
  std::vector<std::string> command = {
      "env", "GLIBC_TUNABLES=glibc.malloc.mmap_threshold=131072",
      ZelnettestPath(), "-q"};
  command.insert(command.end(), GetParam().options.begin(),
                 GetParam().options.end());
  command.insert(command.end(), {GetParam().test, folder_});
  std::string output;
  const int exit_code = RunCommand(command, &output);

  EXPECT_EQ(exit_code, GetParam().exit_code);
  const std::string buffers =
      GetParam().options.empty() ? "" : ", buffers aligned to 512 bytes";
  const std::string expected = "Summary: zeltest0.txt (buffered" + buffers +
                               "): " + Replaced(GetParam().files[0], folder_) +
                               "\nSummary: zeltest1.txt (unbuffered" + buffers +
                               "): " + Replaced(GetParam().files[1], folder_) +
                               "\n";
  const std::string files =
      WithoutFolderLine(output, FileSystemOf(GetParam().place));
  EXPECT_EQ(
      GetParam().test == std::string("verify") ? WithoutRunLine(files) : files,
      expected);
}

// The hints after an unbuffered write refused as an invalid argument, on
// 4096-byte sectors, which ask 512 of a buffer's address and 4096 of a size:
// a heap buffer 16 bytes into a page, or a block of the wrong size.
std::string MisalignedHint(const std::string& test) {
  return "the buffer's address is not a multiple of 512 bytes, which the "
         "file system requires of unbuffered writes: the block was refused "
         "for where its buffer lies in memory, not for its size; to test "
         "with aligned buffers, run zelnettest --aligned " +
         test + " with the same folder";
}
// The limit test's unbuffered file on 4096-byte sectors, after `hint`.
std::string FirstLimitBlockRefused(const std::string& hint) {
  return "no block written in full; first failed block 512 bytes "
         "(BytesWritten: -1), error 22: Invalid argument (" +
         hint + ")";
}
constexpr char kSizeHint[] =
    "the buffer was aligned as the file system requires, so the block was "
    "refused for its size: the file system takes unbuffered writes only in "
    "multiples of 4096 bytes";
const std::string kAllFive =
    "5 of 5 blocks written in full; file size consistent (10486784 bytes)";
const std::string kEverySize =
    "every block size from 512 to 1048576 bytes written in full";
const std::string kReadBackIntact = "10486784 bytes read back intact";

INSTANTIATE_TEST_SUITE_P(
    Cases, SummaryTest,
    testing::Values(
        // tmpfs takes unaligned unbuffered writes of any size, unlike the
        // root disk's ext4, which refuses some.
        SummaryCase{"WriteClean",
                    Place::kTmpfs,
                    "write",
                    "32m",
                    0,
                    {kAllFive, kAllFive}},
        SummaryCase{"LimitClean",
                    Place::kTmpfs,
                    "limit",
                    "32m",
                    0,
                    {kEverySize, kEverySize}},
        SummaryCase{
            "WriteMissingFolder",
            Place::kMissingFolder,
            "write",
            "",
            1,
            {"not created, error 2: No such file or directory; size not "
             "checked: Cannot open file \"FOLDER/zeltest0.txt\". No such "
             "file or directory",
             "not created, error 2: No such file or directory; size not "
             "checked: Cannot open file \"FOLDER/zeltest1.txt\". No such "
             "file or directory"}},
        SummaryCase{"LimitMissingFolder",
                    Place::kMissingFolder,
                    "limit",
                    "",
                    1,
                    {"not created, error 2: No such file or directory",
                     "not created, error 2: No such file or directory"}},
        // 3 MiB: the 2 MiB block gets what is left of the disk.
        SummaryCase{
            "WriteFullDisk",
            Place::kTmpfs,
            "write",
            "3m",
            1,
            {"2 of 5 blocks written in full; first failed block 2097152 "
             "bytes (short write: 2096128 of 2097152 bytes, no error code); "
             "file size inconsistent: expected 1049600, actual 3145728; the "
             "2096128 bytes more are the part of the 2097152-byte block that "
             "was written",
             "0 of 5 blocks written in full; first failed block 1024 bytes "
             "(BytesWritten: -1), error 28: No space left on device (the disk "
             "of the share is full); file size consistent (0 bytes)"}},
        // 64 KiB: the limit test's first file takes the whole disk.
        SummaryCase{
            "LimitFullDisk",
            Place::kTmpfs,
            "limit",
            "64k",
            1,
            {"largest block written in full 65536 bytes; first failed "
             "block 66048 bytes (short write: 65536 of 66048 bytes, no error "
             "code)",
             "no block written in full; first failed block 512 bytes "
             "(BytesWritten: -1), error 28: No space left on device (the "
             "disk of the share is full)"}},
        SummaryCase{
            "WriteRefusedUnbuffered",
            Place::kSectorDisk,
            "write",
            "",
            1,
            {kAllFive,
             "0 of 5 blocks written in full; first failed block 1024 bytes "
             "(BytesWritten: -1), error 22: Invalid argument (" +
                 MisalignedHint("write") +
                 "); file size consistent (0 bytes)"}},
        SummaryCase{
            "LimitRefusedUnbuffered",
            Place::kSectorDisk,
            "limit",
            "",
            1,
            {kEverySize, FirstLimitBlockRefused(MisalignedHint("limit"))}},
        // Aligned buffers: the limit test still stops at 512 bytes, now
        // refused for the size; the write test's 1 KiB block alone fails.
        SummaryCase{"LimitAlignedRefusedForItsSize",
                    Place::kSectorDisk,
                    "limit",
                    "",
                    1,
                    {kEverySize, FirstLimitBlockRefused(kSizeHint)},
                    {"--aligned"}},
        SummaryCase{"WriteAlignedRefusedForItsSize",
                    Place::kSectorDisk,
                    "write",
                    "",
                    1,
                    {kAllFive,
                     "4 of 5 blocks written in full; first failed block 1024 "
                     "bytes (BytesWritten: -1), error 22: Invalid argument (" +
                         std::string(kSizeHint) +
                         "); file size consistent (10485760 bytes)"},
                    {"--aligned"}},
        SummaryCase{"VerifyClean",
                    Place::kTmpfs,
                    "verify",
                    "32m",
                    0,
                    {kReadBackIntact, kReadBackIntact}},
        SummaryCase{"VerifyMissingFolder",
                    Place::kMissingFolder,
                    "verify",
                    "",
                    1,
                    {"not created, error 2: No such file or directory",
                     "not created, error 2: No such file or directory"}},
        // 12 MiB hold the first file and 511 pages of the second: its
        // 2 MiB block is cut short there, and what follows is missing.
        SummaryCase{"VerifyFullDisk",
                    Place::kTmpfs,
                    "verify",
                    "12m",
                    1,
                    {kReadBackIntact,
                     "only 2093056 of the 10486784 bytes were written, and "
                     "they read back intact; block of 2097152 bytes not "
                     "written in full (short write: 1043456 of 2097152 bytes, "
                     "no error code)"}},
        // The aligned buffer does not help a 1 KiB write on 4096-byte
        // sectors: the unbuffered file stays empty.
        SummaryCase{"VerifyRefusedUnbuffered",
                    Place::kSectorDisk,
                    "verify",
                    "",
                    1,
                    {kReadBackIntact,
                     "none of the 10486784 bytes was written; block of 1024 "
                     "bytes not written in full (BytesWritten: -1), error 22: "
                     "Invalid argument (" +
                         std::string(kSizeHint) + ")"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit test through Samba and smbnetfs: both files take every size,
// and the chart of it is a well-formed SVG document.
TEST_F(ShareTest, LimitSummaryAndChartOnTheShare) {
  if (!HaveCommand("xmllint")) GTEST_SKIP() << "xmllint missing";
  const std::string chart = scratch_.path() + "/limit.svg";
  std::string output;
  const int exit_code = RunCommand({ZelnettestPath(), "-q", "--plot", chart,
                                    "limit", MountedShare("public")},
                                   &output);
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(WithoutFolderLine(output, "fuse.smbnetfs"),
            "Summary: zeltest0.txt (buffered): " + kEverySize +
                "\nSummary: zeltest1.txt (unbuffered): " + kEverySize + "\n");
  EXPECT_EQ(RunCommand({"xmllint", "--noout", chart}, nullptr), 0);
}

// The verify test through Samba and smbnetfs: every byte of both files
// comes back as written, read past the client's page cache.
TEST_F(ShareTest, VerifyReadsBackEveryByteFromTheShare) {
  std::string output;
  const int exit_code = RunCommand(
      {ZelnettestPath(), "-q", "verify", MountedShare("public")}, &output);
  EXPECT_EQ(exit_code, 0) << output;
  const std::string files =
      WithoutRunLine(WithoutFolderLine(output, "fuse.smbnetfs"));
  // smbnetfs is a FUSE client: a last line says whose view the result is.
  const std::size_t view = files.find("Summary: on a FUSE file system");
  EXPECT_EQ(files.substr(0, view),
            "Summary: zeltest0.txt (buffered): " + kReadBackIntact +
                "\nSummary: zeltest1.txt (unbuffered): " + kReadBackIntact +
                "\n");
  EXPECT_NE(files.find("so these results speak for this client's view, "
                       "not necessarily for what the server keeps",
                       view),
            std::string::npos)
      << output;
}

// The folder line names the share's file system for every form of its
// name: the share's root by UNC name, with and without the closing
// separator and with slashes, as a folder below the root does. smbnetfs
// states no free space (its totals are 0): the line says it is unknown,
// and the JSON form has null, rather than "0 bytes free".
TEST_F(ShareTest, FolderLineNamesTheShareForEveryFormOfItsName) {
  ASSERT_TRUE(std::filesystem::create_directory(public_folder_ + "/sub"));
  const std::string server = server_->HostName();
  for (const std::string& name :
       {UncShare("public"), UncShare("public") + "\\",
        "//" + server + "/public", UncShare("public") + "\\sub"}) {
    std::string output;
    EXPECT_EQ(RunCommand({ZelnettestPath(), "-q", "write", name}, &output), 0)
        << name << ": " << output;
    const std::size_t last = output.rfind('\n', output.size() - 2);
    const std::string line = output.substr(last + 1);
    EXPECT_EQ(line.rfind("Summary: folder on fuse.smbnetfs (smbnetfs, ", 0), 0u)
        << name << ": " << line;
    EXPECT_TRUE(EndsWithFreeSpace(line, "fuse.smbnetfs"))
        << name << ": " << line;

    RunCommand({ZelnettestPath(), "-q", "--json", "write", name}, &output);
    const std::string context = output.substr(output.rfind("{\"context\""));
    EXPECT_NE(context.find("\"file_system\": \"fuse.smbnetfs\""),
              std::string::npos)
        << name << ": " << context;
    EXPECT_NE(context.find("\"free_bytes\": null}}"), std::string::npos)
        << name << ": " << context;
  }
}

}  // namespace
}  // namespace shares
