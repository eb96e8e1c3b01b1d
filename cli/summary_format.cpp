#include "cli/summary_format.h"

#include "cli/json_fields.h"
#include "netwrite/limit_run.h"
#include "netwrite/run_steps.h"
#include "netwrite/write_run.h"

namespace cli {
namespace {

std::u16string Number(std::int64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// "error 22: Invalid argument", or "error 317" when the system has no text.
std::u16string ErrorWords(const FileSummary& file) {
  if (!file.error_code) return u"no error line";
  std::u16string words = u"error " + Number(*file.error_code);
  if (!file.error_text.empty()) words += u": " + file.error_text;
  return words;
}

std::u16string Mode(const FileSummary& file) {
  return file.buffered() ? u"buffered" : u"unbuffered";
}

std::u16string FailedBlockWords(const FileSummary& file) {
  return u"first failed block " + Number(*file.failed_block) +
         u" bytes (BytesWritten: " + Number(file.failed_count.value_or(-1)) +
         u"), " + ErrorWords(file);
}

std::u16string LimitWords(const FileSummary& file) {
  if (!file.failed_block && file.blocks_written == netwrite::kLimitBlockCount) {
    return u"every block size from " + Number(netwrite::kLimitBlockUnit) +
           u" to " + Number(file.largest_written) + u" bytes written in full";
  }
  std::u16string words = file.blocks_written == 0
                             ? std::u16string(u"no block written in full")
                             : u"largest block written in full " +
                                   Number(file.largest_written) + u" bytes";
  if (file.failed_block) return words + u"; " + FailedBlockWords(file);
  // A run that ended early left the remaining sizes untried.
  return words + u"; " + Number(file.blocks_tried) + u" of " +
         Number(netwrite::kLimitBlockCount) + u" sizes tried";
}

std::u16string SizeCheckWords(const FileSummary& file) {
  if (!file.size_checked) return u"size not checked";
  if (file.consistent == true) {
    return u"file size consistent (" + Number(file.actual.value_or(0)) +
           u" bytes)";
  }
  if (file.consistent == false) {
    return u"file size inconsistent: expected " +
           Number(file.expected.value_or(0)) + u", actual " +
           Number(file.actual.value_or(0));
  }
  return u"size not checked: " + file.size_check_error;
}

std::u16string WriteWords(const FileSummary& file) {
  std::u16string words = Number(file.blocks_written) + u" of " +
                         Number(netwrite::kWriteBlockSizes.size()) +
                         u" blocks written in full";
  if (file.failed_block) words += u"; " + FailedBlockWords(file);
  return words + u"; " + SizeCheckWords(file);
}

}  // namespace

std::u16string SummaryFileName(const FileSummary& file) {
  const std::string name = netwrite::TestFileName("", file.file_index);
  return std::u16string(name.begin(), name.end());
}

std::u16string SummaryLine(const FileSummary& file, TestKind test) {
  std::u16string line =
      u"Summary: " + SummaryFileName(file) + u" (" + Mode(file) + u"): ";
  if (!file.created) {
    line += u"not created, " + ErrorWords(file);
    if (test == TestKind::kWrite) line += u"; " + SizeCheckWords(file);
    return line;
  }
  return line +
         (test == TestKind::kLimit ? LimitWords(file) : WriteWords(file));
}

std::string SummaryJson(const FileSummary& file, TestKind test,
                        const std::u16string& folder) {
  std::string json = "{\"summary\": {\"test\": ";
  json += test == TestKind::kLimit ? "\"limit\"" : "\"write\"";
  json += JsonField("folder", JsonText(folder));
  json += JsonField("file", JsonText(SummaryFileName(file)));
  json += JsonField("buffered", JsonFlag(file.buffered()));
  json += JsonField("created", JsonFlag(file.created));
  json += JsonField("blocks_tried", std::to_string(file.blocks_tried));
  json += JsonField("blocks_written", std::to_string(file.blocks_written));
  json += JsonField("largest_written", std::to_string(file.largest_written));
  json += JsonField("failed_block", JsonNumber(file.failed_block));
  json += JsonField("failed_count", JsonNumber(file.failed_count));
  json += JsonField("error_code", JsonNumber(file.error_code));
  json += JsonField("error_text", file.error_code ? JsonText(file.error_text)
                                                  : std::string("null"));
  if (test == TestKind::kWrite) {
    json += JsonField("expected", JsonNumber(file.expected));
    json += JsonField("actual", JsonNumber(file.actual));
    json += JsonField("consistent", file.consistent ? JsonFlag(*file.consistent)
                                                    : std::string("null"));
    json +=
        JsonField("size_check_error", file.size_check_error.empty()
                                          ? std::string("null")
                                          : JsonText(file.size_check_error));
  }
  return json + "}}";
}

void PrintSummary(SummaryPrinter& printer,
                  const std::vector<FileSummary>& files, TestKind test,
                  const std::u16string& folder, bool after_log, bool json) {
  if (after_log && !json) printer.AddSummary(u"", false, std::string());
  for (const FileSummary& file : files) {
    printer.AddSummary(SummaryLine(file, test), file.failed(),
                       SummaryJson(file, test, folder));
  }
}

}  // namespace cli
