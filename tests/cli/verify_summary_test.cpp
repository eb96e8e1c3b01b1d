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

FileTally Intact(int index) {
  FileTally file;
  file.file_index = index;
  file.created = true;
  file.blocks_written = 5;
  file.uncached = true;
  file.compared = true;
  file.written_size = kFull;
  file.accepted = kFull;
  file.finding.verified_bytes = kFull;
  return file;
}

FileTally ZeroedAndCloseFailed() {
  FileTally file = Intact(1);
  file.finding.bad_units = 2048;
  file.finding.first_bad_offset = 61440;
  file.finding.bad_kind = UnitKind::kZeroed;
  file.close_error = 5;
  return file;
}

FileTally NotCreated() {
  FileTally file;
  file.error_code = 2;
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
  file.finding.bad_units = 20482;
  file.finding.first_bad_offset = 8;
  file.finding.bad_kind = UnitKind::kOverwritten;
  file.finding.overwritten_by = 0x0123456789ABCDEFu;
  return file;
}

// A block cut short with no error code, as a filling disk does.
FileTally CutShort() {
  FileTally file = Intact(1);
  file.blocks_written = 2;
  file.failed_block = 2097152;
  file.failed_count = 1043456;
  file.accepted = 2093056;
  file.error_code = 0;
  file.finding.bad_units = 16394;
  file.finding.first_bad_offset = 2093056;
  file.finding.bad_kind = UnitKind::kMissing;
  return file;
}

struct SummaryCase {
  const char* name;
  FileTally file;
  const char* line;
  const char* json_members;  // a run of members the object must hold
};

class VerifySummaryTest : public testing::TestWithParam<SummaryCase> {
 protected:
  std::unique_ptr<netwrite::FileApi> api_ = netwrite::MakeSystemFileApi();
};

TEST_P(VerifySummaryTest, LineAndJsonTellTheSameFacts) {
  const std::u16string line = cli::VerifySummaryLine(GetParam().file, *api_);
  EXPECT_EQ(cli::ToUtf8(line), GetParam().line);
  const std::string json =
      cli::VerifySummaryJson(GetParam().file, *api_, u"/mnt/share");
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
            "Intact", Intact(0),
            "Summary: zeltest0.txt (buffered): 10486784 bytes read "
            "back intact",
            R"("flush_error": null, "close_error": null, "open_error": null, "read_error": null, "disappeared": false, "uncached": true, "verified_bytes": 10486784, "first_bad_offset": null, "bad_kind": null, "bad_units": 0, "extra_bytes": 0, "overwritten_by": null, "intact": true, "verdict": "intact"})"},
        SummaryCase{
            "ZeroedAndCloseFailed", ZeroedAndCloseFailed(),
            "Summary: zeltest1.txt (unbuffered): first bad byte at "
            "offset 61440 (zeroed), 2048 bad units of 512 bytes; "
            "close failed, error 5: Input/output error",
            R"("close_error": {"code": 5, "text": "Input/output error"}, "open_error": null, "read_error": null, "disappeared": false, "uncached": true, "verified_bytes": 10486784, "first_bad_offset": 61440, "bad_kind": "zeroed", "bad_units": 2048, "extra_bytes": 0, "overwritten_by": null, "intact": false, "verdict": "lost"})"},
        SummaryCase{
            "NotCreated", NotCreated(),
            "Summary: zeltest0.txt (buffered): not created, error 2: "
            "No such file or directory",
            R"("created": false, "create_error": {"code": 2, "text": "No such file or directory"}, "blocks_written": 0)"},
        SummaryCase{
            "CachedAndFlushFailed", CachedAndFlushFailed(),
            "Summary: zeltest0.txt (buffered): 10486784 bytes read "
            "back intact; flush failed, error 5: Input/output error; "
            "read through the client's cache",
            R"("flush_error": {"code": 5, "text": "Input/output error"}, "close_error": null)"},
        SummaryCase{
            "Disappeared", Disappeared(),
            "Summary: zeltest0.txt (buffered): the file disappeared after "
            "the close (the share did not keep it): not read back, error 2: "
            "No such file or directory",
            R"("open_error": {"code": 2, "text": "No such file or directory"}, "read_error": null, "disappeared": true, "uncached": null, "verified_bytes": 0)"},
        SummaryCase{
            "ThroughFuseClient", ThroughFuseClient(),
            "Summary: zeltest1.txt (unbuffered): 10486784 bytes read "
            "back intact",
            R"("disappeared": false, "uncached": "requested", "verified_bytes": 10486784)"},
        SummaryCase{
            "LongerThanWritten", LongerThanWritten(),
            "Summary: zeltest0.txt (buffered): the file holds 10484736 "
            "bytes more than the 10486784 written, which read back intact",
            R"("verified_bytes": 10486784, "first_bad_offset": null, "bad_kind": null, "bad_units": 0, "extra_bytes": 10484736, "overwritten_by": null, "intact": false, "verdict": "lost"})"},
        SummaryCase{
            "ZeroedAndLonger", ZeroedAndLonger(),
            "Summary: zeltest1.txt (unbuffered): first bad byte at offset "
            "61440 (zeroed), 2048 bad units of 512 bytes; the file holds 512 "
            "bytes more than the 10486784 written",
            R"("bad_units": 2048, "extra_bytes": 512, "overwritten_by": null)"},
        SummaryCase{
            "Overwritten", Overwritten(),
            "Summary: zeltest1.txt (unbuffered): overwritten by another run "
            "(run id 0123456789ABCDEF), not tested; first bad byte at offset "
            "8 (overwritten), 20482 bad units of 512 bytes",
            R"("bad_kind": "overwritten", "bad_units": 20482, "extra_bytes": 0, "overwritten_by": "0123456789ABCDEF", "intact": false, "verdict": "untested"})"},
        SummaryCase{
            "CutShortWithoutACode", CutShort(),
            "Summary: zeltest1.txt (unbuffered): first bad byte at offset "
            "2093056 (missing), 16394 bad units of 512 bytes; block of "
            "2097152 bytes not written in full (short write: 1043456 of "
            "2097152 bytes, no error code)",
            R"("failed_block": 2097152, "failed_count": 1043456, "write_error": {"code": null, "text": "short write: 1043456 of 2097152 bytes, no error code"}, "flush_error": null)"},
        SummaryCase{
            "NotCreatedHasNoExtraBytes", NotCreated(),
            "Summary: zeltest0.txt (buffered): not created, error 2: "
            "No such file or directory",
            R"("bad_units": 0, "extra_bytes": null, "overwritten_by": null)"}),
    [](const testing::TestParamInfo<SummaryCase>& info) {
      return std::string(info.param.name);
    });

// A verify run of one file read back intact, as its events tell it.
struct ViewCase {
  const char* name;
  bool uncached;
  netwrite::ClientCache cache;
  bool settled;
  std::string line;  // "" for none
};
void PrintTo(const ViewCase& c, std::ostream* out) { *out << c.name; }

netwrite::RunTally TallyOf(const ViewCase& c) {
  netwrite::RunTally tally;
  tally.OnEvent(netwrite::RunStarted{
      netwrite::TestKind::kVerify, 0xC0FFEE0012345678u, {}});
  tally.OnEvent(netwrite::TurnStart{0, true, "zeltest0.txt"});
  tally.OnEvent(netwrite::Creation{0, 3, true, 0, false});
  if (c.settled) {
    tally.OnEvent(netwrite::Settling{std::chrono::milliseconds(500)});
  }
  netwrite::ReadBackResult opened{4, 0, c.uncached, c.cache};
  tally.OnEvent(netwrite::ReadBackOpened{opened, {}, false});
  netwrite::ReadBackFinding finding;
  finding.verified_bytes = kFull;
  tally.OnEvent(netwrite::ReadBackCompared{kFull, finding});
  return tally;
}

class ClientViewTest : public testing::TestWithParam<ViewCase> {};

TEST_P(ClientViewTest, SaysWhoseViewTheResultIsAndHowToCheckFromElsewhere) {
  EXPECT_EQ(cli::ToUtf8(
                cli::ClientViewLine(TallyOf(GetParam()), u"'/mnt/dav share'")),
            GetParam().line);
}

constexpr char kFuseView[] =
    "Summary: on a FUSE file system the read-back may come from the "
    "client's own cache, so these results speak for this client's view; "
    "check from elsewhere with zelnettest check '/mnt/dav share' --run "
    "C0FFEE0012345678";
constexpr char kSettleHint[] =
    "; for a client that uploads after the close (WebDAV, any client with "
    "its own cache), wait before the read-back: --settle 20s";

INSTANTIATE_TEST_SUITE_P(
    Cases, ClientViewTest,
    testing::Values(
        ViewCase{"PastEveryCache", true, netwrite::ClientCache::kNone, false,
                 ""},
        // The log and the file's line already say it was read through the
        // cache.
        ViewCase{"RefusedBypass", false, netwrite::ClientCache::kNone, false,
                 ""},
        ViewCase{"FuseClientWithoutSettle", true,
                 netwrite::ClientCache::kFuseClient, false,
                 std::string(kFuseView) + kSettleHint},
        ViewCase{"FuseClientSettled", true, netwrite::ClientCache::kFuseClient,
                 true, kFuseView},
        ViewCase{"Wine", true, netwrite::ClientCache::kWine, false,
                 "Summary: under Wine the read-back may come from the "
                 "client's own cache, so these results speak for this "
                 "client's view; check from elsewhere with zelnettest check "
                 "'/mnt/dav share' --run C0FFEE0012345678"}),
    [](const testing::TestParamInfo<ViewCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace cli_test
