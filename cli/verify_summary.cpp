#include "cli/verify_summary.h"

#include <algorithm>
#include <optional>

#include "cli/json_fields.h"
#include "cli/summary_format.h"
#include "netwrite/log_lines.h"
#include "netwrite/run_steps.h"
#include "netwrite/verify_log.h"

namespace cli {
namespace {

using netwrite::FileTally;

std::u16string Ascii(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

std::u16string KindWords(netwrite::UnitKind kind) {
  return Ascii(std::string(netwrite::UnitKindName(kind)));
}

std::u16string RunIdWords(std::uint64_t run_id) {
  return Ascii(netwrite::RunIdText(run_id));
}

// What a kind of bad unit means, for a reader who has not met the word.
std::u16string KindMeaning(netwrite::UnitKind kind) {
  switch (kind) {
    case netwrite::UnitKind::kZeroed:
      return u"zeros in place of the data";
    case netwrite::UnitKind::kMissing:
      return u"the file ends before it";
    case netwrite::UnitKind::kStale:
      return u"old data of another run";
    case netwrite::UnitKind::kMisplaced:
      return u"data of this run meant for another place";
    case netwrite::UnitKind::kForeign:
      return u"other data";
    case netwrite::UnitKind::kOverwritten:
      return u"data of a run that started later";
    default:
      break;
  }
  return std::u16string();
}

// A share of a whole in per cent with one decimal, never rounded up to a
// figure it did not reach: a single lost piece must not read as 0.0%, nor
// nearly all as 100.0%.
std::u16string PerCent(std::int64_t part, std::int64_t whole) {
  if (part <= 0 || whole <= 0) return u"0%";
  const std::int64_t tenths = part * 1000 / whole;
  if (tenths == 0) return u"less than 0.1%";
  return Decimal(tenths / 10) + u"." + Decimal(tenths % 10) + u"%";
}

// The pieces the share took in full. The pieces from the first one it did
// not take in full onwards were never written, so they are bad without
// anything having been lost.
std::int64_t PiecesAccepted(const FileTally& file) {
  const auto unit = static_cast<std::int64_t>(netwrite::kUnitSize);
  return std::min(file.accepted, file.written_size) / unit;
}

// Bad pieces among those the share accepted: at least the one that holds
// the first bad byte.
std::int64_t PiecesLost(const FileTally& file) {
  const auto unit = static_cast<std::int64_t>(netwrite::kUnitSize);
  const std::int64_t never_written =
      file.written_size / unit - PiecesAccepted(file);
  return std::max<std::int64_t>(1, file.finding.bad_units - never_written);
}

// The first bad byte lies inside what the share said it had written.
bool LostAccepted(const FileTally& file) {
  return file.finding.first_bad_offset &&
         *file.finding.first_bad_offset < file.accepted;
}

std::u16string FirstBadWords(const netwrite::ReadBackFinding& found) {
  const netwrite::UnitKind kind =
      found.bad_kind.value_or(netwrite::UnitKind::kForeign);
  std::u16string words = u"first bad byte at offset " +
                         Decimal(found.first_bad_offset.value_or(0)) + u" (" +
                         KindWords(kind);
  if (const std::u16string meaning = KindMeaning(kind); !meaning.empty()) {
    words += u": " + meaning;
  }
  return words + u")";
}

// How much of what the share accepted did not come back as written, in
// bytes and per cent, then where it starts.
std::u16string LostWords(const FileTally& file) {
  const auto unit = static_cast<std::int64_t>(netwrite::kUnitSize);
  const std::int64_t pieces = PiecesAccepted(file);
  const std::int64_t lost = std::min(PiecesLost(file), pieces);
  return u"the share lost data: " + Decimal(lost) + u" of the " +
         Decimal(pieces) + u" pieces of " + Decimal(unit) +
         u" bytes written (" + Decimal(lost * unit) + u" of " +
         Decimal(pieces * unit) + u" bytes, " + PerCent(lost, pieces) +
         u") did not come back as written; " + FirstBadWords(file.finding);
}

// A write cut short: what the share took came back, the rest never went.
std::u16string NotWrittenWords(const FileTally& file) {
  const std::int64_t taken = std::min(file.accepted, file.written_size);
  if (taken <= 0) {
    return u"none of the " + Decimal(file.written_size) + u" bytes was written";
  }
  return u"only " + Decimal(taken) + u" of the " + Decimal(file.written_size) +
         u" bytes were written, and they read back intact";
}

// What the units read back came to.
std::u16string UnitWords(const FileTally& file) {
  const netwrite::ReadBackFinding& found = file.finding;
  if (file.written_intact()) {
    return Decimal(found.verified_bytes) + u" bytes read back intact";
  }
  if (found.intact()) {
    return u"only " + Decimal(found.verified_bytes) +
           u" bytes read back, all intact";
  }
  return LostAccepted(file) ? LostWords(file) : NotWrittenWords(file);
}

// The code and its text, and what the user can do about it.
std::u16string HintedWords(netwrite::FileApi& api, std::int32_t code,
                           FailedCall call, const BufferFacts& buffer = {}) {
  return HintedCodeWords(api, code, ErrorHint(code, call, buffer));
}

std::u16string FindingWords(const FileTally& file) {
  const netwrite::ReadBackFinding& found = file.finding;
  const std::u16string extra = u"the file holds " + Decimal(found.extra_bytes) +
                               u" bytes more than the " +
                               Decimal(file.written_size) + u" written";
  if (file.overwritten()) {
    return u"overwritten by another run (run id " +
           RunIdWords(*found.overwritten_by) + u"), not tested; " +
           FirstBadWords(found);
  }
  if (found.extra_bytes == 0) return UnitWords(file);
  // The extra bytes lead where the rest would read as all well.
  if (file.written_intact()) {
    return extra + u", which read back intact";
  }
  return UnitWords(file) + u"; " + extra;
}

// The failed steps after the finding, each with its error.
std::u16string StepWords(const FileTally& file, netwrite::FileApi& api,
                         const netwrite::FolderContext& folder) {
  std::u16string words;
  if (file.cut_short_without_code()) {
    words += u"; block of " + Decimal(*file.failed_block) +
             u" bytes not written in full (" + ShortWriteWords(file, api) +
             u")";
  } else if (file.failed_block) {
    words +=
        u"; block of " + Decimal(*file.failed_block) +
        u" bytes not written in full (BytesWritten: " +
        Decimal(file.failed_count.value_or(-1)) + u"), " +
        HintedWords(api, file.write_error().value_or(0), WriteCall(file),
                    BufferFactsOf(file, netwrite::TestKind::kVerify, folder));
  }
  if (file.flush_error) {
    words += u"; flush failed, " +
             HintedWords(api, *file.flush_error, FailedCall::kOther);
  }
  if (file.close_error) {
    words += u"; close failed, " +
             HintedWords(api, *file.close_error, FailedCall::kOther);
  }
  if (file.read_error) {
    words += u"; read failed, " +
             HintedWords(api, *file.read_error, FailedCall::kOther);
  }
  if (file.compared && !file.uncached) {
    words += u"; read through the client's cache";
  }
  return words;
}

// The hint for the first step that failed, empty when none has one.
std::u16string FirstHint(const FileTally& file,
                         const netwrite::FolderContext& folder) {
  struct Step {
    std::optional<std::int32_t> code;
    FailedCall call;
  };
  const Step steps[] = {{file.create_error(), FailedCall::kCreate},
                        {file.write_error(), WriteCall(file)},
                        {file.flush_error, FailedCall::kOther},
                        {file.close_error, FailedCall::kOther},
                        {file.open_error, FailedCall::kOther},
                        {file.read_error, FailedCall::kOther}};
  for (const Step& step : steps) {
    if (!step.code) continue;
    return ErrorHint(*step.code, step.call,
                     BufferFactsOf(file, netwrite::TestKind::kVerify, folder));
  }
  return std::u16string();
}

// Bytes in the pieces the share accepted that did not come back as written;
// null when nothing was read back to tell, or another run's units were.
std::string LostBytesJson(const FileTally& file) {
  if (!file.compared || file.overwritten()) return "null";
  if (!LostAccepted(file)) return "0";
  const std::int64_t lost = std::min(PiecesLost(file), PiecesAccepted(file));
  return std::to_string(lost * static_cast<std::int64_t>(netwrite::kUnitSize));
}

std::string ErrorJson(netwrite::FileApi& api,
                      const std::optional<std::int32_t>& code) {
  if (!code) return "null";
  return "{\"code\": " + std::to_string(*code) + ", \"text\": " +
         JsonText(api.Widen(netwrite::SystemMessageText(api, *code))) + "}";
}

// true only where nothing on this machine is known to answer in the share's
// place; "requested" where the system took the request but a client cache
// of its own may ignore it (FUSE, Wine); null before any read-back.
std::string UncachedJson(const FileTally& file) {
  if (!file.compared) return "null";
  if (file.uncached && !file.read_past_caches()) return "\"requested\"";
  return JsonFlag(file.uncached);
}

// The client cache that the read-back of some file may have come from.
std::optional<netwrite::ClientCache> ClientCacheOf(
    const netwrite::RunTally& tally) {
  for (const FileTally& file : tally.files()) {
    if (file.compared && file.uncached && !file.read_past_caches()) {
      return file.client_cache;
    }
  }
  return std::nullopt;
}

// A write cut short without an error code has no code to tell.
std::string WriteErrorJson(const FileTally& file, netwrite::FileApi& api) {
  if (!file.cut_short_without_code()) {
    return ErrorJson(api, file.write_error());
  }
  return "{\"code\": null, \"text\": " + JsonText(ShortWriteWords(file, api)) +
         "}";
}

}  // namespace

std::u16string ClientViewLine(const netwrite::RunTally& tally) {
  const std::optional<netwrite::ClientCache> cache = ClientCacheOf(tally);
  if (!cache) return std::u16string();
  std::u16string line =
      u"Summary: " + Ascii(netwrite::ClientCacheWords(*cache)) +
      u" the read-back may come from the client's own cache, so these "
      u"results speak for this client's view, not necessarily for what the "
      u"server keeps";
  const bool settled = std::any_of(
      tally.files().begin(), tally.files().end(),
      [](const FileTally& file) { return file.settled.has_value(); });
  // A check reads what is there, and has no close to wait after.
  if (*cache == netwrite::ClientCache::kFuseClient && !settled &&
      tally.test() != netwrite::TestKind::kCheck) {
    line +=
        u"; for a client that uploads after the close (WebDAV, any client "
        u"with its own cache), wait before the read-back: --settle 20s";
  }
  return line;
}

namespace {

// What the line of a file that a run writes says when the file never got
// to its blocks (the time limit came first, or it was not created); empty
// when it did.
std::u16string NotWrittenStart(const FileTally& file, netwrite::FileApi& api) {
  if (file.cut_short_by_time_limit) return kCutShortWords;
  if (file.created) return std::u16string();
  return u"not created, " +
         HintedWords(api, file.create_error().value_or(0), FailedCall::kCreate);
}

}  // namespace

std::u16string VerifySummaryLine(const FileTally& file, netwrite::FileApi& api,
                                 const netwrite::FolderContext& folder) {
  std::u16string line = u"Summary: " + FileLabel(file) + u": ";
  if (const std::u16string start = NotWrittenStart(file, api); !start.empty()) {
    return line + start;
  }
  if (file.open_error) {
    if (file.disappeared) line += kDisappearedWords + std::u16string(u": ");
    line += u"not read back, " +
            HintedWords(api, *file.open_error, FailedCall::kOther);
  } else {
    line += FindingWords(file);
  }
  return line + StepWords(file, api, folder);
}

std::u16string StampSummaryLine(const FileTally& file, netwrite::FileApi& api,
                                const netwrite::FolderContext& folder) {
  const std::u16string line = u"Summary: " + FileLabel(file) + u": ";
  if (const std::u16string start = NotWrittenStart(file, api); !start.empty()) {
    return line + start;
  }
  const std::int64_t written = file.total_written;
  if (!file.failed_block && !file.flush_error && !file.close_error) {
    return line + Decimal(written) + u" bytes written, flushed and closed";
  }
  return line + Decimal(written) + u" bytes written in full" +
         StepWords(file, api, folder);
}

std::u16string CheckSummaryLine(const FileTally& file, netwrite::FileApi& api) {
  std::u16string line = u"Summary: " + FileLabel(file) + u": ";
  if (file.cut_short_by_time_limit) return line + kCutShortWords;
  if (file.absent) {
    return line + u"not there, " + SystemCodeWords(api, *file.open_error);
  }
  if (file.open_error) {
    return line + u"not read back, " +
           HintedWords(api, *file.open_error, FailedCall::kOther);
  }
  return line + FindingWords(file) + StepWords(file, api, {});
}

std::u16string CheckRunLine(const netwrite::RunTally& tally,
                            const std::u16string& folder, bool& failed) {
  failed = true;
  const std::optional<netwrite::CheckedRun>& run = tally.checked_run();
  const bool none_there =
      std::all_of(tally.files().begin(), tally.files().end(),
                  [](const FileTally& file) { return file.absent; });
  if (none_there) {
    return u"Summary: no test files in " + folder +
           u": neither zeltest0.txt nor zeltest1.txt is there, so nothing "
           u"was checked (zelnettest stamp writes them)";
  }
  if (!run || !run->run_id) {
    return u"Summary: no unit of the test files names a run: they hold no "
           u"data that a stamp or verify run wrote";
  }
  std::u16string line = u"Summary: run id " + RunIdWords(*run->run_id);
  if (run->named && run->claimed_units == 0) {
    return line + u": no unit of the test files names that run";
  }
  failed = false;
  if (run->written) {
    line += u", written " + Ascii(netwrite::WrittenAtText(*run->written));
  }
  if (!run->named) line += u", the run most units claim";
  return line;
}

std::string VerifySummaryJson(const FileTally& file, netwrite::FileApi& api,
                              const std::u16string& folder,
                              const netwrite::FolderContext& context) {
  return StampedSummaryJson(file, netwrite::TestKind::kVerify, api, folder,
                            context);
}

namespace {

// What a check found of the file before judging it.
std::string FoundJson(const FileTally& file) {
  std::string json = JsonField("there", JsonFlag(!file.absent));
  const std::optional<netwrite::FileFound>& found = file.found;
  json += JsonField("size",
                    found ? std::to_string(found->size) : std::string("null"));
  json += JsonField("claimed_run_id",
                    found && found->run_id
                        ? "\"" + netwrite::RunIdText(*found->run_id) + "\""
                        : std::string("null"));
  return json;
}

}  // namespace

std::string StampedSummaryJson(const FileTally& file, netwrite::TestKind test,
                               netwrite::FileApi& api,
                               const std::u16string& folder,
                               const netwrite::FolderContext& context) {
  const netwrite::ReadBackFinding& found = file.finding;
  std::string json = "{\"summary\": {\"test\": \"";
  json += netwrite::TestName(test);
  json += '"';
  json += JsonField("folder", JsonText(folder));
  json += JsonField(
      "file", JsonText(Ascii(netwrite::TestFileName("", file.file_index))));
  json +=
      JsonField("buffered", JsonFlag(!netwrite::IsUnbuffered(file.file_index)));
  json += JsonField("created", JsonFlag(file.created));
  json += JsonField("create_error", ErrorJson(api, file.create_error()));
  json += JsonField("blocks_written", std::to_string(file.blocks_written));
  json += JsonField("failed_block", JsonNumber(file.failed_block));
  json += JsonField("failed_count", JsonNumber(file.failed_count));
  json += JsonField("write_error", WriteErrorJson(file, api));
  json += JsonField("flush_error", ErrorJson(api, file.flush_error));
  json += JsonField("close_error", ErrorJson(api, file.close_error));
  json += JsonField("open_error", ErrorJson(api, file.open_error));
  json += JsonField("read_error", ErrorJson(api, file.read_error));
  const std::u16string hint = FirstHint(file, context);
  json +=
      JsonField("hint", hint.empty() ? std::string("null") : JsonText(hint));
  json += JsonField("disappeared", JsonFlag(file.disappeared));
  json += JsonField("uncached", UncachedJson(file));
  json += JsonField("verified_bytes", std::to_string(found.verified_bytes));
  json += JsonField("first_bad_offset", JsonNumber(found.first_bad_offset));
  json += JsonField("bad_kind", found.bad_kind
                                    ? JsonText(KindWords(*found.bad_kind))
                                    : std::string("null"));
  json += JsonField("bad_units", std::to_string(found.bad_units));
  json += JsonField("lost_bytes", LostBytesJson(file));
  json +=
      JsonField("extra_bytes", file.compared ? std::to_string(found.extra_bytes)
                                             : std::string("null"));
  json +=
      JsonField("overwritten_by",
                found.overwritten_by
                    ? "\"" + netwrite::RunIdText(*found.overwritten_by) + "\""
                    : std::string("null"));
  if (test == netwrite::TestKind::kCheck) json += FoundJson(file);
  json += JsonField("intact", JsonFlag(netwrite::FileVerdict(file, test) ==
                                       netwrite::Verdict::kIntact));
  json += JsonField("verdict", VerdictJson(file, test));
  return json + "}}";
}

}  // namespace cli
