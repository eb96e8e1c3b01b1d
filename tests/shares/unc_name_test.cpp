// UNC names on Linux: \\server\share\folder found through the mount table.
// This machine has no kernel SMB client, so cifs mounts are described by a
// mount table the test writes; the smbnetfs layout is also run for real in
// share_run_test.cpp.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <set>
#include <string>

#include "netwrite/system/file_api_posix.h"
#include "netwrite/system/posix_path.h"
#include "tests/shares/fixtures.h"
#include "tests/shares/system.h"

namespace shares {
namespace {

// One mountinfo line for a mount point, type and source.
std::string MountLine(const std::string& mount_point, const std::string& type,
                      const std::string& source) {
  return "101 27 0:50 / " + mount_point + " rw,relatime shared:7 - " + type +
         " " + source + " rw\n";
}

struct ResolveCase {
  const char* name;
  std::string mount_table;
  const char* unc_name;
  std::optional<std::string> expected;
};
// Shown in the test list and in failure messages.
void PrintTo(const ResolveCase& c, std::ostream* out) { *out << c.name; }

class ResolveUncNameTest : public testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveUncNameTest, FindsTheServingMount) {
  // The folders smbnetfs and gio show for their shares.
  const std::set<std::string> folders = {
      "/net/srv/share", "/net/Other/docs",
      "/run/user/1000/gvfs/smb-share:server=desk,share=photos"};
  const auto is_directory = [&](const std::string& path) {
    return folders.count(path) > 0;
  };
  EXPECT_EQ(netwrite::ResolveUncName(GetParam().unc_name,
                                     GetParam().mount_table, is_directory),
            GetParam().expected);
}

const std::string kRoot = MountLine("/", "ext4", "/dev/vda");
const std::string kCifs = MountLine("/mnt/data", "cifs", "//FileServer/Data");
const std::string kSmbnetfs = MountLine("/net", "fuse.smbnetfs", "smbnetfs");
const std::string kGvfs =
    MountLine("/run/user/1000/gvfs", "fuse.gvfsd-fuse", "gvfsd-fuse");

INSTANTIATE_TEST_SUITE_P(
    Tables, ResolveUncNameTest,
    testing::Values(
        ResolveCase{"CifsIgnoringCase", kRoot + kCifs,
                    R"(\\fileserver\DATA\Sub\zeltest0.txt)",
                    "/mnt/data/Sub/zeltest0.txt"},
        ResolveCase{"CifsShareItself", kCifs, R"(\\FileServer\Data\)",
                    "/mnt/data"},
        ResolveCase{"Smb3", MountLine("/mnt/s", "smb3", "//srv/share"),
                    R"(\\SRV\share\x.txt)", "/mnt/s/x.txt"},
        ResolveCase{"ForwardSlashes", kCifs, "//FileServer/Data/x.txt",
                    "/mnt/data/x.txt"},
        ResolveCase{"LongestSourceWins",
                    MountLine("/a", "cifs", "//srv/share") +
                        MountLine("/b", "cifs", "//srv/share/deep"),
                    R"(\\srv\share\deep\x.txt)", "/b/x.txt"},
        ResolveCase{"EscapedBlankInMountPoint",
                    MountLine("/mnt/my\\040share", "cifs", "//srv/share"),
                    R"(\\srv\share\x.txt)", "/mnt/my share/x.txt"},
        ResolveCase{"ShareNameIsNotAPrefix",
                    MountLine("/mnt/sha", "cifs", "//srv/sha"),
                    R"(\\srv\share\x.txt)", std::nullopt},
        ResolveCase{"OtherFileSystemIgnored",
                    MountLine("/mnt/n", "nfs", "//srv/share"),
                    R"(\\srv\share\x.txt)", std::nullopt},
        ResolveCase{"OtherServer", kCifs, R"(\\elsewhere\Data\x.txt)",
                    std::nullopt},
        ResolveCase{"ServerWithoutShare", kCifs, R"(\\FileServer\)",
                    std::nullopt},
        ResolveCase{"SmbnetfsLayout", kRoot + kSmbnetfs,
                    R"(\\srv\share\sub\x.txt)", "/net/srv/share/sub/x.txt"},
        ResolveCase{"SmbnetfsShareMissing", kSmbnetfs,
                    R"(\\srv\nosuchshare\x.txt)", std::nullopt},
        ResolveCase{"CifsBeforeSmbnetfs",
                    kSmbnetfs + MountLine("/mnt/c", "cifs", "//srv/share"),
                    R"(\\srv\share\x.txt)", "/mnt/c/x.txt"},
        ResolveCase{"GioMountInLowerCase", kRoot + kGvfs,
                    R"(\\Desk\Photos\sub\x.txt)",
                    "/run/user/1000/gvfs/smb-share:server=desk,share=photos/"
                    "sub/x.txt"},
        ResolveCase{"GioShareMissing", kGvfs, R"(\\desk\music\x.txt)",
                    std::nullopt},
        ResolveCase{"NoMounts", kRoot, R"(\\srv\share\x.txt)", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The file layer given a mount table with a cifs mount of a real folder:
// a UNC name creates, writes and sizes the file in that folder, and a UNC
// name that no mount serves fails with the layer's "network path not found"
// code, not as a missing folder (ENOENT) would.
TEST(UncFileApiTest, CifsMountTableLeadsToTheRealFolder) {
  Scratch scratch;
  ASSERT_EQ(scratch.problem(), "");
  const std::string share = scratch.Folder("share");
  scratch.Folder("share/sub");
  const std::string table = scratch.path() + "/mountinfo";
  ASSERT_TRUE(
      WriteFile(table, kRoot + MountLine(share, "cifs", "//Srv/Share"), 0644));
  netwrite::PosixFileApi api(table);

  const netwrite::OpenResult created =
      api.CreateTestFile(R"(\\srv\share\sub\zeltest0.txt)", false);
  ASSERT_NE(created.handle, netwrite::kInvalidHandle);
  const std::byte block[1024] = {};
  EXPECT_EQ(api.Write(created.handle, block, 1024).count, 1024);
  api.Close(created.handle);
  EXPECT_EQ(FileSizeOf(share + "/sub/zeltest0.txt"), 1024);

  const netwrite::OpenResult reopened =
      api.OpenExclusiveRead(R"(\\SRV\SHARE\sub\zeltest0.txt)");
  ASSERT_NE(reopened.handle, netwrite::kInvalidHandle);
  EXPECT_EQ(api.FileSize(reopened.handle).size, 1024);
  api.Close(reopened.handle);

  for (const char* unserved :
       {R"(\\srv\other\zeltest0.txt)", R"(\\other\share\zeltest0.txt)",
        R"(\\srv\zeltest0.txt)", R"(\\\zeltest0.txt)"}) {
    SCOPED_TRACE(unserved);
    EXPECT_EQ(api.CreateTestFile(unserved, false).error_code,
              netwrite::kNetworkPathNotFound);
    EXPECT_EQ(api.OpenExclusiveRead(unserved).error_code,
              netwrite::kNetworkPathNotFound);
  }
}

// The kernel's own line for a mount point whose name holds a blank, bytes
// that are no character and control characters that the kernel does not
// escape (a real tmpfs mounted there). The parser gives the name back byte
// for byte, and the same line presented as a cifs mount of \\srv\share
// leads the file layer into that folder.
std::string KernelLineFor(const std::string& mount_point) {
  const std::string table = ReadFile("/proc/self/mountinfo");
  std::size_t start = 0;
  while (start < table.size()) {
    const std::size_t end = table.find('\n', start);
    const std::string line = table.substr(start, end - start);
    const auto entries = netwrite::ParseMountTable(line);
    if (entries.size() == 1 && entries[0].mount_point == mount_point) {
      return line;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "";
}

TEST(UncFileApiTest, HostileMountPointInTheKernelsTableIsKeptByteForByte) {
  Scratch scratch;
  ASSERT_EQ(scratch.problem(), "");
  const std::string mount_point =
      scratch.path() + "/share \xFF\r\v\f\x1B[2J-\xC3-end";
  ASSERT_EQ(::mkdir(mount_point.c_str(), 0777), 0);
  TmpfsMount disk(mount_point, "8m");
  if (!disk.problem().empty()) GTEST_SKIP() << disk.problem();

  std::string line = KernelLineFor(mount_point);
  const std::size_t type = line.find(" - tmpfs ");
  ASSERT_NE(type, std::string::npos) << line;
  line = line.substr(0, type) + " - cifs //srv/share rw\n";
  const std::string table = scratch.path() + "/mountinfo";
  ASSERT_TRUE(WriteFile(table, line, 0644));
  netwrite::PosixFileApi api(table);

  const netwrite::OpenResult created =
      api.CreateTestFile(R"(\\srv\share\zeltest0.txt)", false);
  ASSERT_NE(created.handle, netwrite::kInvalidHandle) << created.error_code;
  api.Close(created.handle);
  EXPECT_EQ(FileSizeOf(mount_point + "/zeltest0.txt"), 0);
}

}  // namespace
}  // namespace shares
