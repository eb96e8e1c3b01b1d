// The line that says where a test ran, with the facts a system tells and
// without those it does not.
#include "netwrite/system/folder_context.h"

#include <gtest/gtest.h>

namespace netwrite_test {
namespace {

struct ContextCase {
  netwrite::FolderContext context;
  const char* text;
};

class FolderContextTextTest : public testing::TestWithParam<ContextCase> {};

TEST_P(FolderContextTextTest, SaysWhatIsKnown) {
  EXPECT_EQ(netwrite::FolderContextText(GetParam().context), GetParam().text);
}

netwrite::FolderContext Cifs() {
  netwrite::FolderContext context;
  context.file_system = "cifs";
  context.mount_source = "//srv/share";
  context.mount_options = "rw,vers=3.1.1,cache=strict,wsize=65536";
  context.free_bytes = 1000;
  return context;
}

netwrite::FolderContext Full() {
  netwrite::FolderContext context;
  context.file_system = "tmpfs";
  context.free_bytes = 0;
  return context;
}

netwrite::FolderContext Ntfs() {
  netwrite::FolderContext context;
  context.file_system = "NTFS";
  context.logical_sector_size = 512;
  context.physical_sector_size = 4096;
  return context;
}

netwrite::FolderContext Ext4() {
  netwrite::FolderContext context;
  context.file_system = "ext4";
  context.mount_source = "/dev/vda";
  context.dio_offset_alignment = 512;
  context.dio_memory_alignment = 4;
  context.free_bytes = 5;
  return context;
}

INSTANTIATE_TEST_SUITE_P(
    Systems, FolderContextTextTest,
    testing::Values(
        ContextCase{{}, "folder on unknown, free space unknown"},
        ContextCase{Cifs(),
                    "folder on cifs (//srv/share, "
                    "rw,vers=3.1.1,cache=strict,wsize=65536), 1000 bytes free"},
        // A full disk is no unknown space.
        ContextCase{Full(), "folder on tmpfs, 0 bytes free"},
        ContextCase{Ntfs(),
                    "folder on NTFS, sectors 512 bytes (physical 4096), "
                    "free space unknown"},
        ContextCase{Ext4(),
                    "folder on ext4 (/dev/vda, unknown), direct I/O alignment "
                    "512 bytes (memory 4), 5 bytes free"}));

}  // namespace
}  // namespace netwrite_test
