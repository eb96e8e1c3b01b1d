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

// What the units read back came to.
std::u16string UnitWords(const FileTally& file) {
  const netwrite::ReadBackFinding& found = file.finding;
  if (found.intact() && found.verified_bytes == file.written_size) {
    return Decimal(found.verified_bytes) + u" bytes read back intact";
  }
  if (found.intact()) {
    return u"only " + Decimal(found.verified_bytes) +
           u" bytes read back, all intact";
  }
  return u"first bad byte at offset " +
         Decimal(found.first_bad_offset.value_or(0)) + u" (" +
         KindWords(found.bad_kind.value_or(netwrite::UnitKind::kForeign)) +
         u"), " + Decimal(found.bad_units) + u" bad units of " +
         Decimal(netwrite::kUnitSize) + u" bytes";
}

std::u16string FindingWords(const FileTally& file) {
  const netwrite::ReadBackFinding& found = file.finding;
  const std::u16string extra = u"the file holds " + Decimal(found.extra_bytes) +
                               u" bytes more than the " +
                               Decimal(file.written_size) + u" written";
  if (file.overwritten()) {
    return u"overwritten by another run (run id " +
           RunIdWords(*found.overwritten_by) + u"), not tested; " +
           UnitWords(file);
  }
  if (found.extra_bytes == 0) return UnitWords(file);
  // The extra bytes lead where the rest would read as all well.
  if (found.intact() && found.verified_bytes == file.written_size) {
    return extra + u", which read back intact";
  }
  return UnitWords(file) + u"; " + extra;
}

// The failed steps after the finding, each with its error.
std::u16string StepWords(const FileTally& file, netwrite::FileApi& api) {
  std::u16string words;
  if (file.cut_short_without_code()) {
    words += u"; block of " + Decimal(*file.failed_block) +
             u" bytes not written in full (" + ShortWriteWords(file, api) +
             u")";
  } else if (file.failed_block) {
    words += u"; block of " + Decimal(*file.failed_block) +
             u" bytes not written in full (BytesWritten: " +
             Decimal(file.failed_count.value_or(-1)) + u"), " +
             SystemCodeWords(api, file.write_error().value_or(0));
  }
  if (file.flush_error) {
    words += u"; flush failed, " + SystemCodeWords(api, *file.flush_error);
  }
  if (file.close_error) {
    words += u"; close failed, " + SystemCodeWords(api, *file.close_error);
  }
  if (file.read_error) {
    words += u"; read failed, " + SystemCodeWords(api, *file.read_error);
  }
  if (file.compared && !file.uncached) {
    words += u"; read through the client's cache";
  }
  return words;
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

std::u16string ClientViewLine(const netwrite::RunTally& tally,
                              const std::u16string& shell_folder) {
  const std::optional<netwrite::ClientCache> cache = ClientCacheOf(tally);
  if (!cache) return std::u16string();
  std::u16string line =
      u"Summary: " + Ascii(netwrite::ClientCacheWords(*cache)) +
      u" the read-back may come from the client's own cache, so these "
      u"results speak for this client's view; check from elsewhere with "
      u"zelnettest check " +
      shell_folder + u" --run " + Ascii(netwrite::RunIdText(tally.run_id()));
  const bool settled = std::any_of(
      tally.files().begin(), tally.files().end(),
      [](const FileTally& file) { return file.settled.has_value(); });
  if (*cache == netwrite::ClientCache::kFuseClient && !settled) {
    line +=
        u"; for a client that uploads after the close (WebDAV, any client "
        u"with its own cache), wait before the read-back: --settle 20s";
  }
  return line;
}

std::u16string VerifySummaryLine(const FileTally& file,
                                 netwrite::FileApi& api) {
  std::u16string line = u"Summary: " + FileLabel(file) + u": ";
  if (!file.created) {
    return line + u"not created, " +
           SystemCodeWords(api, file.create_error().value_or(0));
  }
  if (file.open_error) {
    if (file.disappeared) line += kDisappearedWords + std::u16string(u": ");
    line += u"not read back, " + SystemCodeWords(api, *file.open_error);
  } else {
    line += FindingWords(file);
  }
  return line + StepWords(file, api);
}

std::string VerifySummaryJson(const FileTally& file, netwrite::FileApi& api,
                              const std::u16string& folder) {
  const netwrite::ReadBackFinding& found = file.finding;
  std::string json = "{\"summary\": {\"test\": \"verify\"";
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
  json += JsonField("disappeared", JsonFlag(file.disappeared));
  json += JsonField("uncached", UncachedJson(file));
  json += JsonField("verified_bytes", std::to_string(found.verified_bytes));
  json += JsonField("first_bad_offset", JsonNumber(found.first_bad_offset));
  json += JsonField("bad_kind", found.bad_kind
                                    ? JsonText(KindWords(*found.bad_kind))
                                    : std::string("null"));
  json += JsonField("bad_units", std::to_string(found.bad_units));
  json +=
      JsonField("extra_bytes", file.compared ? std::to_string(found.extra_bytes)
                                             : std::string("null"));
  json +=
      JsonField("overwritten_by",
                found.overwritten_by
                    ? "\"" + netwrite::RunIdText(*found.overwritten_by) + "\""
                    : std::string("null"));
  json += JsonField("intact", JsonFlag(netwrite::FileVerdict(
                                           file, netwrite::TestKind::kVerify) ==
                                       netwrite::Verdict::kIntact));
  json += JsonField("verdict", VerdictJson(file, netwrite::TestKind::kVerify));
  return json + "}}";
}

}  // namespace cli
