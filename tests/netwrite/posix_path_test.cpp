// Names as the POSIX layer resolves them: UNC or not, the mount table's
// fields, the full names of the size check's message, and the write test on
// UNC names that a mounted share serves or that none does.
#include "netwrite/system/posix_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "netwrite/system/file_api_posix.h"
#include "netwrite/write_run.h"
#include "tests/netwrite/recording_sink.h"
#include "tests/netwrite/unc_cases.h"

namespace netwrite_test {
namespace {

struct FullNameCase {
  const char* name;
  const char* full;
  friend void PrintTo(const FullNameCase& c, std::ostream* out) {
    *out << testing::PrintToString(std::string(c.name));
  }
};

class FullPosixNameTest : public testing::TestWithParam<FullNameCase> {};

TEST_P(FullPosixNameTest, CompletesAndNormalises) {
  EXPECT_EQ(netwrite::FullPosixName(GetParam().name, "/home/user"),
            GetParam().full);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FullPosixNameTest,
    testing::Values(
        FullNameCase{"dir\\zeltest0.txt", "/home/user/dir/zeltest0.txt"},
        FullNameCase{"\\zeltest0.txt", "/zeltest0.txt"},
        FullNameCase{"/a//b/./c/../zeltest1.txt", "/a/b/zeltest1.txt"},
        FullNameCase{"../../../x", "/x"},
        FullNameCase{"\\\\srv\\share/dir\\zeltest0.txt",
                     "\\\\srv\\share\\dir\\zeltest0.txt"},
        FullNameCase{"\\\\srv\\share\\..\\..\\x", "\\\\srv\\share\\x"},
        // The root typed as "/", with the backslash the tests append.
        FullNameCase{"/\\zeltest0.txt", "/zeltest0.txt"}));

struct UncCase {
  const char* name;
  bool unc;
  friend void PrintTo(const UncCase& c, std::ostream* out) {
    *out << testing::PrintToString(std::string(c.name));
  }
};

class IsUncNameTest : public testing::TestWithParam<UncCase> {};

TEST_P(IsUncNameTest, TellsUncNamesFromFolderNames) {
  EXPECT_EQ(netwrite::IsUncName(GetParam().name), GetParam().unc);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IsUncNameTest,
    testing::Values(UncCase{"\\\\srv\\share\\zeltest0.txt", true},
                    UncCase{"//srv/share/zeltest0.txt", true},
                    UncCase{"\\/srv/share", true},
                    UncCase{"\\\\zeltest0.txt", true},
                    UncCase{"/\\zeltest0.txt", false}, UncCase{"/\\", false},
                    UncCase{"\\zeltest0.txt", false},
                    UncCase{"/srv/share", false}, UncCase{"", false},
                    UncCase{"\\", false}));

struct MountTableCase {
  const char* name;
  std::string table;
  std::vector<netwrite::MountEntry> entries;
  friend void PrintTo(const MountTableCase& c, std::ostream* out) {
    *out << c.name;
  }
};

class ParseMountTableTest : public testing::TestWithParam<MountTableCase> {};

TEST_P(ParseMountTableTest, KeepsTheFieldsByteForByte) {
  const std::vector<netwrite::MountEntry> entries =
      netwrite::ParseMountTable(GetParam().table);
  ASSERT_EQ(entries.size(), GetParam().entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].mount_point, GetParam().entries[i].mount_point);
    EXPECT_EQ(entries[i].type, GetParam().entries[i].type);
    EXPECT_EQ(entries[i].source, GetParam().entries[i].source);
  }
}

// Mount points as the kernel writes them: blank, tab, line break and
// backslash escaped in octal, every other byte as it is.
INSTANTIATE_TEST_SUITE_P(
    Tables, ParseMountTableTest,
    testing::Values(
        MountTableCase{"Plain",
                       "36 25 0:32 / /mnt/s rw - cifs //srv/share rw\n",
                       {{"/mnt/s", "cifs", "//srv/share"}}},
        MountTableCase{"OptionalFields",
                       "36 25 0:32 / /mnt/s rw shared:7 master:1 - smb3 "
                       "//srv/share rw\n",
                       {{"/mnt/s", "smb3", "//srv/share"}}},
        MountTableCase{"EscapedSeparators",
                       "36 25 0:32 / /mnt/a\\040b\\011c\\012d\\134e rw - cifs "
                       "//srv/my\\040share rw\n",
                       {{"/mnt/a b\tc\nd\\e", "cifs", "//srv/my share"}}},
        MountTableCase{"ControlBytesStandAsTheyAre",
                       "36 25 0:32 / /mnt/a\rb\vc\fd rw - cifs //srv/s rw\n",
                       {{"/mnt/a\rb\vc\fd", "cifs", "//srv/s"}}},
        MountTableCase{
            "BytesThatAreNoCharacter",
            "36 25 0:32 / /mnt/\xFF\xC3(\x1B]0;x\x07 rw - "
            "fuse.smbnetfs smbnetfs rw\n",
            {{"/mnt/\xFF\xC3(\x1B]0;x\x07", "fuse.smbnetfs", "smbnetfs"}}},
        MountTableCase{"LinesWithoutTheFormSkipped",
                       "garbage\n- - - - - - -\n\n36 25 0:32 / /m rw - "
                       "cifs //a/b rw",
                       {{"/m", "cifs", "//a/b"}}}),
    [](const auto& info) { return std::string(info.param.name); });

class UncWriteTest : public testing::TestWithParam<unc_cases::UncCase> {};

// The lines as shown, indent included.
std::vector<std::string> Shown(const std::vector<Line>& lines) {
  std::vector<std::string> shown;
  for (const Line& line : lines) {
    shown.push_back((line.indented ? "    " : "") + line.text);
  }
  return shown;
}

// Run from inside the scratch folder, so that a name taken as a relative
// one would leave its files there too, and watched at the root, where a
// UNC name without its share would land.
TEST_P(UncWriteTest, FilesLandOnTheServingShareOrNowhere) {
  const unc_cases::UncCase& row = GetParam();
  const unc_cases::ScratchShare scratch;
  ASSERT_TRUE(scratch.ok());
  const bool root_had_file = std::filesystem::exists("/zeltest0.txt");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(scratch.share());
  netwrite::PosixFileApi api(scratch.mount_table());
  RecordingSink sink;
  const std::string folder = row.folder;

  netwrite::RunWriteTest(std::u16string(folder.begin(), folder.end()), sink,
                         api);

  std::filesystem::current_path(before);
  std::vector<std::string> files = scratch.TestFiles();
  std::sort(files.begin(), files.end());
  EXPECT_EQ(std::filesystem::exists("/zeltest0.txt"), root_had_file);
  if (row.served) {
    EXPECT_EQ(sink.lines.at(2), Step("File created."));
    EXPECT_EQ(files, scratch.ServedFiles(row));
    return;
  }
  EXPECT_EQ(Shown(sink.lines), unc_cases::UnservedWriteLog(row));
  for (const std::size_t red : {2, 3, 6, 9, 10, 13}) {
    EXPECT_TRUE(sink.lines.at(red).error) << "line " << red;
  }
  EXPECT_EQ(files, std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Names, UncWriteTest,
                         testing::ValuesIn(unc_cases::kUncCases),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

// The code of a UNC name that no share serves lies beyond every errno, and
// has its own text.
TEST(NetworkPathNotFoundTest, IsNoErrnoAndHasItsText) {
  netwrite::PosixFileApi api;
  EXPECT_GT(netwrite::kNetworkPathNotFound, 4095);
  EXPECT_EQ(api.RawSystemMessage(netwrite::kNetworkPathNotFound),
            unc_cases::kNotFoundText);
}

}  // namespace
}  // namespace netwrite_test
