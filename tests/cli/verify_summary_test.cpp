// The verify test's summary line and JSON object, made from a file's tally:
// every way a file can come out, one row each.
#include "cli/verify_summary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cli/printer.h"
#include "netwrite/system/file_api.h"

namespace cli_test {
namespace {

using netwrite::FileTally;
using netwrite::UnitKind;

constexpr std::int64_t kFull = 10486784;
constexpr std::int64_t kPieces = kFull / 512;
// Where a page-aligned buffer lies.
constexpr std::uintptr_t kPageAddress = 0x7f3a12345000;

FileTally Intact(int index) {
  FileTally file;
  file.file_index = index;
  file.created = true;
  file.blocks_written = 5;
  file.accepted = kFull;
  file.uncached = true;
  file.compared = true;
  file.written_size = kFull;
  file.finding.verified_bytes = kFull;
  return file;
}

// The read-back found `units` bad pieces, the first at `first_offset` and
// of the kind given.
void FindBad(FileTally& file, std::int64_t units, std::int64_t first_offset,
             UnitKind kind) {
  file.finding.bad_units = units;
  file.finding.first_bad_offset = first_offset;
  file.finding.bad_kind = kind;
}

FileTally ZeroedAndCloseFailed() {
  FileTally file = Intact(1);
  FindBad(file, 2048, 61440, UnitKind::kZeroed);
  file.close_error = 5;
  return file;
}

// The write of block `block` (of the five) failed with `code` after the
// share took `accepted` bytes; the pieces after those are missing, and
// `lost` more pieces before them came back stale.
FileTally CutShort(std::int32_t block, std::int64_t accepted, std::int32_t code,
                   std::int64_t lost) {
  FileTally file = Intact(1);
  file.blocks_written = 1;
  file.failed_block = block;
  file.failed_count = -1;
  file.failed_buffer_address = kPageAddress;
  file.buffer_alignment = 4096;
  file.error_code = code;
  file.accepted = accepted;
  FindBad(file, kPieces - accepted / 512 + lost, lost > 0 ? 0 : accepted,
          lost > 0 ? UnitKind::kStale : UnitKind::kMissing);
  return file;
}

FileTally NotCreated(std::int32_t code) {
  FileTally file;
  file.error_code = code;
  return file;
}

FileTally CachedAndFlushFailed() {
  FileTally file = Intact(0);
  file.uncached = false;
  file.flush_error = 5;
  return file;
}

// Written and closed cleanly, then not there at the read-back.
FileTally Disappeared() {
  FileTally file = Intact(0);
  file.compared = false;
  file.finding = {};
  file.open_error = 2;
  file.disappeared = true;
  return file;
}

// Read back intact through a FUSE client, whose own cache may have answered.
FileTally ThroughFuseClient() {
  FileTally file = Intact(1);
  file.client_cache = netwrite::ClientCache::kFuseClient;
  return file;
}

// A share that did not empty the file of an earlier, longer run.
FileTally LongerThanWritten() {
  FileTally file = Intact(0);
  file.finding.extra_bytes = 10484736;
  return file;
}

FileTally ZeroedAndLonger() {
  FileTally file = ZeroedAndCloseFailed();
  file.close_error.reset();
  file.finding.extra_bytes = 512;
  return file;
}

// Another run, started later, emptied the file and wrote its own units.
FileTally Overwritten() {
  FileTally file = Intact(1);
  FindBad(file, 20482, 8, UnitKind::kOverwritten);
  file.finding.overwritten_by = 0x0123456789ABCDEFu;
  return file;
}

// A block cut short with no error code, as a filling disk does.
FileTally CutShortWithoutACode() {
  FileTally file = Intact(1);
  file.blocks_written = 2;
  file.failed_block = 2097152;
  file.failed_count = 1043456;
  file.accepted = 2093056;
  file.error_code = 0;
  FindBad(file, 16394, 2093056, UnitKind::kMissing);
  return file;
}

// ext4 on 4096-byte sectors.
netwrite::FolderContext SectorDisk() {
  netwrite::FolderContext folder;
  folder.dio_memory_alignment = 512;
  folder.dio_offset_alignment = 4096;
  return folder;
}

struct SummaryCase {
  const char* name;
  FileTally file;
  netwrite::FolderContext folder;
  const char* line;
  const char* json_members;  // a run of members the object must hold
};
// Shown in the test list and in failure messages.
void PrintTo(const SummaryCase& c, std::ostream* out) { *out << c.name; }

class VerifySummaryTest : public testing::TestWithParam<SummaryCase> {
 protected:
  std::unique_ptr<netwrite::FileApi> api_ = netwrite::MakeSystemFileApi();
};

TEST_P(VerifySummaryTest, LineAndJsonTellTheSameFacts) {
  const std::u16string line =
      cli::VerifySummaryLine(GetParam().file, *api_, GetParam().folder);
  EXPECT_EQ(cli::ToUtf8(line), GetParam().line);
  const std::string json = cli::VerifySummaryJson(
      GetParam().file, *api_, u"/mnt/share", GetParam().folder);
  EXPECT_EQ(
      json.rfind(R"({"summary": {"test": "verify", "folder": "/mnt/share")", 0),
      0u)
      << json;
  EXPECT_NE(json.find(GetParam().json_members), std::string::npos) << json;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VerifySummaryTest,
    testing::Values(
        SummaryCase{
            "Intact",
            Intact(0),
            {},
            "Summary: zeltest0.txt (buffered): 10486784 bytes read "
            "back intact",
            R"("flush_error": null, "close_error": null, "open_error": null, "read_error": null, "hint": null, "disappeared": false, "uncached": true, "verified_bytes": 10486784, "first_bad_offset": null, "bad_kind": null, "bad_units": 0, "lost_bytes": 0, "extra_bytes": 0, "overwritten_by": null, "intact": true, "verdict": "intact"})"},
        // The share lost data: how much, in bytes and per cent of what it
        // accepted, and what the first bad byte holds in plain words.
        SummaryCase{
            "ZeroedAndCloseFailed",
            ZeroedAndCloseFailed(),
            {},
            "Summary: zeltest1.txt (unbuffered): the share lost data: 2048 "
            "of the 20482 pieces of 512 bytes written (1048576 of 10486784 "
            "bytes, 9.9%) did not come back as written; first bad byte at "
            "offset 61440 (zeroed: zeros in place of the data); close "
            "failed, error 5: Input/output error",
            R"("close_error": {"code": 5, "text": "Input/output error"}, "open_error": null, "read_error": null, "hint": null, "disappeared": false, "uncached": true, "verified_bytes": 10486784, "first_bad_offset": 61440, "bad_kind": "zeroed", "bad_units": 2048, "lost_bytes": 1048576, "extra_bytes": 0, "overwritten_by": null, "intact": false, "verdict": "lost"})"},
        // A full disk: what the share took came back; the rest was never
        // written, which is no loss. The code gets its hint.
        SummaryCase{
            "CutShortByAFullDisk",
            CutShort(1048576, 1024, 28, 0),
            {},
            "Summary: zeltest1.txt (unbuffered): only 1024 of the 10486784 "
            "bytes were written, and they read back intact; block of 1048576 "
            "bytes not written in full (BytesWritten: -1), error 28: No "
            "space left on device (the disk of the share is full)",
            R"("hint": "the disk of the share is full", "disappeared": false, "uncached": true, "verified_bytes": 10486784, "first_bad_offset": 1024, "bad_kind": "missing", "bad_units": 20480, "lost_bytes": 0,)"},
        // Lost before the cut: only the pieces the share took count, and
        // a loss too small for a tenth of a per cent still shows.
        SummaryCase{
            "LostBeforeTheCut",
            CutShort(2097152, 1049600, 28, 1),
            {},
            "Summary: zeltest1.txt (unbuffered): the share lost data: 1 of "
            "the 2050 pieces of 512 bytes written (512 of 1049600 bytes, "
            "less than 0.1%) did not come back as written; first bad byte "
            "at offset 0 (stale: old data of another run); block of 2097152 "
            "bytes not written in full (BytesWritten: -1), error 28: No "
            "space left on device (the disk of the share is full)",
            R"("bad_units": 18433, "lost_bytes": 512,)"},
        // 4096-byte sectors refuse the 1 KiB block from an aligned buffer:
        // the size, not the buffer.
        SummaryCase{
            "RefusedForItsSize", CutShort(1024, 0, 22, 0), SectorDisk(),
            "Summary: zeltest1.txt (unbuffered): none of the 10486784 bytes "
            "was written; block of 1024 bytes not written in full "
            "(BytesWritten: -1), error 22: Invalid argument (the buffer was "
            "aligned as the file system requires, so the block was refused "
            "for its size: the file system takes unbuffered writes only in "
            "multiples of 4096 bytes)",
            R"("hint": "the buffer was aligned as the file system requires, so the block was refused for its size: the file system takes unbuffered writes only in multiples of 4096 bytes")"},
        SummaryCase{
            "Disappeared", Disappeared(), {},
            "Summary: zeltest0.txt (buffered): the file disappeared after "
            "the close (the share did not keep it): not read back, error 2: "
            "No such file or directory",
            R"("disappeared": true, "uncached": null, "verified_bytes": 0)"},
        SummaryCase{
            "ThroughFuseClient", ThroughFuseClient(), {},
            "Summary: zeltest1.txt (unbuffered): 10486784 bytes read "
            "back intact",
            R"("disappeared": false, "uncached": "requested", "verified_bytes": 10486784)"},
        // Extra bytes are lost data in their own right, even where every
        // written byte came back.
        SummaryCase{
            "LongerThanWritten", LongerThanWritten(), {},
            "Summary: zeltest0.txt (buffered): the file holds 10484736 "
            "bytes more than the 10486784 written, which read back intact",
            R"("bad_units": 0, "lost_bytes": 0, "extra_bytes": 10484736, "overwritten_by": null, "intact": false, "verdict": "lost"})"},
        SummaryCase{
            "ZeroedAndLonger", ZeroedAndLonger(), {},
            "Summary: zeltest1.txt (unbuffered): the share lost data: 2048 "
            "of the 20482 pieces of 512 bytes written (1048576 of 10486784 "
            "bytes, 9.9%) did not come back as written; first bad byte at "
            "offset 61440 (zeroed: zeros in place of the data); the file "
            "holds 512 bytes more than the 10486784 written",
            R"("bad_units": 2048, "lost_bytes": 1048576, "extra_bytes": 512, "overwritten_by": null)"},
        // Not this share's loss: another run's units, and no figure of
        // lost bytes for a file that was not tested.
        SummaryCase{
            "Overwritten", Overwritten(), {},
            "Summary: zeltest1.txt (unbuffered): overwritten by another run "
            "(run id 0123456789ABCDEF), not tested; first bad byte at offset "
            "8 (overwritten: data of a run that started later)",
            R"("bad_kind": "overwritten", "bad_units": 20482, "lost_bytes": null, "extra_bytes": 0, "overwritten_by": "0123456789ABCDEF", "intact": false, "verdict": "untested"})"},
        SummaryCase{
            "CutShortWithoutACode", CutShortWithoutACode(), {},
            "Summary: zeltest1.txt (unbuffered): only 2093056 of the 10486784 "
            "bytes were written, and they read back intact; block of 2097152 "
            "bytes not written in full (short write: 1043456 of 2097152 "
            "bytes, no error code)",
            R"("failed_block": 2097152, "failed_count": 1043456, "write_error": {"code": null, "text": "short write: 1043456 of 2097152 bytes, no error code"}, "flush_error": null)"},
        SummaryCase{
            "NotCreated",
            NotCreated(2),
            {},
            "Summary: zeltest0.txt (buffered): not created, error 2: "
            "No such file or directory",
            R"("created": false, "create_error": {"code": 2, "text": "No such file or directory"}, "blocks_written": 0)"},
        SummaryCase{
            "NotCreatedForLackOfRights",
            NotCreated(13),
            {},
            "Summary: zeltest0.txt (buffered): not created, error 13: "
            "Permission denied (the account may not write here: check the "
            "permissions of the share and of the folder)",
            R"("hint": "the account may not write here: check the permissions of the share and of the folder", "disappeared": false, "uncached": null, "verified_bytes": 0, "first_bad_offset": null, "bad_kind": null, "bad_units": 0, "lost_bytes": null, "extra_bytes": null, "overwritten_by": null,)"},
        SummaryCase{
            "CachedAndFlushFailed",
            CachedAndFlushFailed(),
            {},
            "Summary: zeltest0.txt (buffered): 10486784 bytes read "
            "back intact; flush failed, error 5: Input/output error; "
            "read through the client's cache",
            R"("flush_error": {"code": 5, "text": "Input/output error"}, "close_error": null)"}),
    [](const testing::TestParamInfo<SummaryCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace cli_test
