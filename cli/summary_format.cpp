#include "cli/summary_format.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "cli/error_hints.h"
#include "cli/json_fields.h"
#include "cli/verify_summary.h"
#include "netwrite/limit_run.h"
#include "netwrite/log_lines.h"
#include "netwrite/run_steps.h"
#include "netwrite/verify_log.h"
#include "netwrite/write_run.h"

namespace cli {

std::u16string Decimal(std::int64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

std::u16string CodeWords(std::int32_t code, const std::u16string& text) {
  std::u16string words = u"error " + Decimal(code);
  if (!text.empty()) words += u": " + text;
  return words;
}

namespace {

// Why the size check could not tell, empty when it measured the size.
std::u16string SizeCheckError(const netwrite::FileTally& file,
                              netwrite::FileApi& api) {
  if (!file.size_check ||
      file.size_check->outcome == netwrite::SizeCheck::Outcome::kMeasured) {
    return std::u16string();
  }
  return api.Widen(netwrite::SizeCheckFailureText(api, *file.size_check));
}

FailedCall CallOf(const netwrite::FileTally& file) {
  if (!file.created) return FailedCall::kCreate;
  if (!file.failed_block) return FailedCall::kOther;
  return WriteCall(file);
}

// What the user can do about the file's error, empty when nothing is known.
std::u16string HintFor(const netwrite::FileTally& file, netwrite::TestKind test,
                       const netwrite::FolderContext& folder) {
  if (!file.error_code) return std::u16string();
  return ErrorHint(*file.error_code, CallOf(file),
                   BufferFactsOf(file, test, folder));
}

// "error 28: No space left on device (the disk of the share is full)", or
// "error 317" when the system has neither text nor hint.
std::u16string ErrorWords(const netwrite::FileTally& file,
                          netwrite::FileApi& api, const std::u16string& hint) {
  if (!file.error_code) return u"no error line";
  return HintedCodeWords(api, *file.error_code, hint);
}

// Nothing when the test file closed as it should.
std::u16string CloseWords(const netwrite::FileTally& file,
                          netwrite::FileApi& api) {
  if (!file.close_error) return u"";
  return u"; closing failed, " + SystemCodeWords(api, *file.close_error);
}

std::u16string Mode(const netwrite::FileTally& file) {
  return file.buffered() ? u"buffered" : u"unbuffered";
}

std::u16string FailedBlockWords(const netwrite::FileTally& file,
                                netwrite::FileApi& api,
                                const std::u16string& hint) {
  const std::u16string block = Decimal(*file.failed_block);
  // "error 0: Success" would mislead.
  if (file.cut_short_without_code()) {
    return u"first failed block " + block + u" bytes (" +
           ShortWriteWords(file, api) + u")";
  }
  return u"first failed block " + block + u" bytes (BytesWritten: " +
         Decimal(file.failed_count.value_or(-1)) + u"), " +
         ErrorWords(file, api, hint);
}

// Bytes beyond those of the blocks written in full: whether they are what
// the failed block wrote before it stopped, or come from elsewhere.
std::u16string ExtraBytesWords(const netwrite::FileTally& file) {
  const std::int64_t extra =
      file.actual.value_or(0) - file.expected.value_or(0);
  if (extra <= 0) return std::u16string();
  if (file.failed_block && file.failed_count.value_or(0) == extra) {
    return u"; the " + Decimal(extra) + u" bytes more are the part of the " +
           Decimal(*file.failed_block) + u"-byte block that was written";
  }
  return u"; the " + Decimal(extra) +
         u" bytes more are not the part of a block written in part";
}

std::u16string LimitWords(const netwrite::FileTally& file,
                          netwrite::FileApi& api, const std::u16string& hint) {
  if (!file.failed_block && file.blocks_written == netwrite::kLimitBlockCount) {
    return u"every block size from " + Decimal(netwrite::kLimitBlockUnit) +
           u" to " + Decimal(file.largest_written) + u" bytes written in full";
  }
  std::u16string words = file.blocks_written == 0
                             ? std::u16string(u"no block written in full")
                             : u"largest block written in full " +
                                   Decimal(file.largest_written) + u" bytes";
  if (file.failed_block) {
    return words + u"; " + FailedBlockWords(file, api, hint);
  }
  // A run that ended early left the remaining sizes untried.
  return words + u"; " + Decimal(file.blocks_tried) + u" of " +
         Decimal(netwrite::kLimitBlockCount) + u" sizes tried";
}

std::u16string SizeCheckWords(const netwrite::FileTally& file,
                              netwrite::FileApi& api) {
  if (!file.size_checked) return u"size not checked";
  if (file.consistent == true) {
    return u"file size consistent (" + Decimal(file.actual.value_or(0)) +
           u" bytes)";
  }
  if (file.consistent == false) {
    return u"file size inconsistent: expected " +
           Decimal(file.expected.value_or(0)) + u", actual " +
           Decimal(file.actual.value_or(0)) + ExtraBytesWords(file);
  }
  const std::u16string unchecked =
      u"size not checked: " + SizeCheckError(file, api);
  if (file.disappeared) return kDisappearedWords + (u"; " + unchecked);
  return unchecked;
}

std::u16string WriteWords(const netwrite::FileTally& file,
                          netwrite::FileApi& api, const std::u16string& hint) {
  std::u16string words = Decimal(file.blocks_written) + u" of " +
                         Decimal(netwrite::kWriteBlockSizes.size()) +
                         u" blocks written in full";
  if (file.failed_block) words += u"; " + FailedBlockWords(file, api, hint);
  return words + u"; " + SizeCheckWords(file, api);
}

// With --aligned, the buffers' alignment after the file's mode; nothing for
// the heap's buffers, which every run used before there was a choice.
std::u16string BufferWords(const netwrite::FileTally& file) {
  if (file.buffers == netwrite::BlockBuffers::kHeap) return std::u16string();
  if (file.buffer_alignment == 0) return u", aligned buffers";
  return u", buffers aligned to " + Decimal(file.buffer_alignment) + u" bytes";
}

std::string BuffersJson(const netwrite::FileTally& file) {
  return file.buffers == netwrite::BlockBuffers::kHeap ? "\"heap\""
                                                       : "\"aligned\"";
}

std::optional<std::uint32_t> RequestedAlignment(
    const netwrite::FileTally& file) {
  if (file.buffer_alignment == 0) return std::nullopt;
  return file.buffer_alignment;
}

}  // namespace

FailedCall WriteCall(const netwrite::FileTally& file) {
  return file.buffered() ? FailedCall::kBufferedWrite
                         : FailedCall::kUnbufferedWrite;
}

BufferFacts BufferFactsOf(const netwrite::FileTally& file,
                          netwrite::TestKind test,
                          const netwrite::FolderContext& folder) {
  BufferFacts facts;
  facts.test = test;
  facts.block_size = file.failed_block.value_or(0);
  facts.requested_alignment = file.buffer_alignment;
  facts.address = file.failed_buffer_address;
  facts.address_alignment = netwrite::BufferAddressAlignment(folder);
  facts.size_alignment = netwrite::BlockSizeAlignment(folder);
  return facts;
}

std::u16string HintedCodeWords(netwrite::FileApi& api, std::int32_t code,
                               const std::u16string& hint) {
  std::u16string words = SystemCodeWords(api, code);
  if (!hint.empty()) words += u" (" + hint + u")";
  return words;
}

std::u16string SummaryFileName(const netwrite::FileTally& file) {
  const std::string name = netwrite::TestFileName("", file.file_index);
  return std::u16string(name.begin(), name.end());
}

std::u16string FileLabel(const netwrite::FileTally& file) {
  return SummaryFileName(file) + u" (" + Mode(file) + u")";
}

std::u16string ShortWriteWords(const netwrite::FileTally& file,
                               netwrite::FileApi& api) {
  return u"short write: " +
         api.Widen(netwrite::ShortWriteDetail(file.failed_count.value_or(0),
                                              file.failed_block.value_or(0)));
}

std::u16string SystemText(netwrite::FileApi& api, std::int32_t code) {
  return api.Widen(netwrite::SystemMessageText(api, code));
}

std::u16string SystemCodeWords(netwrite::FileApi& api, std::int32_t code) {
  return CodeWords(code, SystemText(api, code));
}

std::u16string SummaryLine(const netwrite::FileTally& file,
                           netwrite::TestKind test, netwrite::FileApi& api,
                           const netwrite::FolderContext& folder) {
  const std::u16string hint = HintFor(file, test, folder);
  std::u16string line = u"Summary: " + SummaryFileName(file) + u" (" +
                        Mode(file) + BufferWords(file) + u"): ";
  if (file.cut_short_by_time_limit) return line + kCutShortWords;
  if (!file.created) {
    line += u"not created, " + ErrorWords(file, api, hint);
    if (test == netwrite::TestKind::kWrite) {
      line += u"; " + SizeCheckWords(file, api);
    }
    return line;
  }
  return line +
         (test == netwrite::TestKind::kLimit ? LimitWords(file, api, hint)
                                             : WriteWords(file, api, hint)) +
         CloseWords(file, api);
}

std::string SummaryJson(const netwrite::FileTally& file,
                        netwrite::TestKind test, const std::u16string& folder,
                        netwrite::FileApi& api,
                        const netwrite::FolderContext& context) {
  std::string json = "{\"summary\": {\"test\": \"";
  json += netwrite::TestName(test);
  json += '"';
  json += JsonField("folder", JsonText(folder));
  json += JsonField("file", JsonText(SummaryFileName(file)));
  json += JsonField("buffered", JsonFlag(file.buffered()));
  json += JsonField("buffers", BuffersJson(file));
  json += JsonField("buffer_alignment", JsonNumber(RequestedAlignment(file)));
  json += JsonField("created", JsonFlag(file.created));
  json += JsonField("blocks_tried", std::to_string(file.blocks_tried));
  json += JsonField("blocks_written", std::to_string(file.blocks_written));
  json += JsonField("largest_written", std::to_string(file.largest_written));
  json += JsonField("failed_block", JsonNumber(file.failed_block));
  json += JsonField("failed_count", JsonNumber(file.failed_count));
  json += JsonField("error_code", JsonNumber(file.error_code));
  json +=
      JsonField("error_text", file.error_code
                                  ? JsonText(SystemText(api, *file.error_code))
                                  : std::string("null"));
  const std::u16string hint = HintFor(file, test, context);
  json +=
      JsonField("hint", hint.empty() ? std::string("null") : JsonText(hint));
  const std::optional<bool> aligned =
      file.failed_block ? BufferAligned(BufferFactsOf(file, test, context))
                        : std::nullopt;
  json += JsonField("failed_buffer_aligned",
                    aligned ? JsonFlag(*aligned) : std::string("null"));
  if (test == netwrite::TestKind::kWrite) {
    json += JsonField("expected", JsonNumber(file.expected));
    json += JsonField("actual", JsonNumber(file.actual));
    json += JsonField("consistent", file.consistent ? JsonFlag(*file.consistent)
                                                    : std::string("null"));
    const std::u16string size_check_error = SizeCheckError(file, api);
    json += JsonField("size_check_error", size_check_error.empty()
                                              ? std::string("null")
                                              : JsonText(size_check_error));
    json += JsonField("disappeared", JsonFlag(file.disappeared));
  }
  json += JsonField("close_error", JsonNumber(file.close_error));
  json += JsonField("verdict", VerdictJson(file, test));
  return json + "}}";
}

std::string VerdictJson(const netwrite::FileTally& file,
                        netwrite::TestKind test) {
  return std::string("\"") +
         netwrite::VerdictName(netwrite::FileVerdict(file, test)) + '"';
}

std::u16string UtcText(netwrite::SystemTime time) {
  const std::string text = netwrite::UtcTimeText(time);
  return std::u16string(text.begin(), text.end());
}

std::string ResultJson(netwrite::TestKind test, const netwrite::RunTally& tally,
                       const std::u16string& folder, netwrite::Verdict verdict,
                       int exit_status) {
  const auto time = [](const std::optional<netwrite::SystemTime>& at) {
    return at ? JsonText(UtcText(*at)) : std::string("null");
  };
  std::string json = "{\"result\": {\"test\": \"";
  json += netwrite::TestName(test);
  json += '"';
  json += JsonField("folder", JsonText(folder));
  json += JsonField("run_id",
                    tally.run_id() == 0
                        ? std::string("null")
                        : "\"" + netwrite::RunIdText(tally.run_id()) + "\"");
  json += JsonField("started", time(tally.started()));
  json += JsonField("ended", time(tally.ended()));
  json += JsonField("verdict",
                    std::string("\"") + netwrite::VerdictName(verdict) + '"');
  json += JsonField("exit_status", std::to_string(exit_status));
  return json + "}}";
}

void PrintSummary(SummaryPrinter& printer, const netwrite::RunTally& tally,
                  const std::u16string& folder, bool after_log,
                  netwrite::FileApi& api,
                  const netwrite::FolderContext& context) {
  if (after_log && !printer.json()) {
    printer.AddSummary(u"", false, std::string());
  }
  const netwrite::TestKind test = tally.test();
  // The id that finds this run's units again, also when only the summary
  // is printed.
  if (test == netwrite::TestKind::kVerify && !printer.json()) {
    const std::string id = netwrite::RunIdText(tally.run_id());
    std::u16string line =
        u"Summary: run id " + std::u16string(id.begin(), id.end());
    if (tally.started()) line += u", started " + UtcText(*tally.started());
    printer.AddSummary(line, false, std::string());
  }
  if (test == netwrite::TestKind::kCheck && !printer.json()) {
    bool failed = false;
    const std::u16string line = CheckRunLine(tally, folder, failed);
    printer.AddSummary(line, failed, std::string());
  }
  for (const netwrite::FileTally& file : tally.files()) {
    const bool failed = !netwrite::IsGood(netwrite::FileVerdict(file, test));
    if (test == netwrite::TestKind::kVerify) {
      printer.AddSummary(VerifySummaryLine(file, api, context), failed,
                         VerifySummaryJson(file, api, folder, context));
    } else if (test == netwrite::TestKind::kStamp) {
      printer.AddSummary(StampSummaryLine(file, api, context), failed,
                         StampedSummaryJson(file, test, api, folder, context));
    } else if (test == netwrite::TestKind::kCheck) {
      printer.AddSummary(CheckSummaryLine(file, api), failed,
                         StampedSummaryJson(file, test, api, folder, context));
    } else {
      printer.AddSummary(SummaryLine(file, test, api, context), failed,
                         SummaryJson(file, test, folder, api, context));
    }
  }
}

}  // namespace cli
