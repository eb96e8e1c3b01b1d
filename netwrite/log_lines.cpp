#include "netwrite/log_lines.h"

#include <string>
#include <variant>

#include "netwrite/run_steps.h"

namespace netwrite {
namespace {

constexpr std::u16string_view kCreationLines[kTestFileCount] = {
    u"Creating buffered test file on network drive",
    u"Creating non-buffered test file on network drive",
};

// The handle's 32 bits read as an unsigned number: INVALID_HANDLE_VALUE
// prints as 4294967295 whatever the width of the handle type.
std::string HandleNumber(FileHandle handle) {
  return std::to_string(
      static_cast<std::uint64_t>(static_cast<std::uint32_t>(handle)));
}

}  // namespace

std::string TrimSystemText(std::string_view raw) {
  std::size_t n = raw.size();
  while (n > 0) {
    const auto last = static_cast<unsigned char>(raw[n - 1]);
    if (last > 0x20 && last != '.') break;
    --n;
  }
  return std::string(raw.substr(0, n));
}

std::string SystemMessageText(FileApi& api, std::int32_t code) {
  return TrimSystemText(api.RawSystemMessage(code));
}

std::string ErrorLineText(std::int32_t code, std::string_view system_text) {
  std::string line = "Error " + std::to_string(code) + ": ";
  line += system_text;
  return line;
}

std::string ShortWriteDetail(std::int32_t count, std::int32_t size) {
  return std::to_string(count) + " of " + std::to_string(size) +
         " bytes, no error code";
}

std::string OpenFailureMessage(std::string_view full_path,
                               std::string_view system_text) {
  std::string message = "Cannot open file \"";
  message += full_path;
  message += "\". ";
  message += system_text;
  return message;
}

std::string SizeCheckFailureText(FileApi& api, const SizeCheck& check) {
  switch (check.outcome) {
    case SizeCheck::Outcome::kOpenFailed:
      return OpenFailureMessage(check.full_path,
                                SystemMessageText(api, check.error_code));
    case SizeCheck::Outcome::kSizeUnreadable:
      return "Cannot read the size of file \"" + check.full_path + "\". " +
             SystemMessageText(api, check.error_code);
    case SizeCheck::Outcome::kOtherFailure:
    case SizeCheck::Outcome::kMeasured:
      break;
  }
  return check.message;
}

void LogRenderer::OnEvent(const RunEvent& event) {
  std::visit([this](const auto& e) { Render(e); }, event);
}

void LogRenderer::Render(const TurnStart& event) {
  file_name_ = TestFileName("", event.file_index);
  log_.Blank();
}

void LogRenderer::Render(const Creation& event) {
  log_.Fixed(kCreationLines[event.file_index], false);
  if (event.usable) {
    log_.Fixed(u"File created.", true);
    return;
  }
  if (event.handle == 0) {
    log_.Fixed(u"Invalid file handle returned: 0", true, true);
  } else {
    log_.Composed("Invalid file handle returned: " + HandleNumber(event.handle),
                  true, true);
  }
  log_.Error(event.error_code);
}

void LogRenderer::Render(const BlockStart& event) {
  if (verify()) {
    RenderStampedBlockStart(event);
    return;
  }
  log_.Composed("Writing block (" + std::to_string(event.size) + ")", true);
}

// A write that raised has its error line first; the line that judges the
// block carries the write call's time.
void LogRenderer::Render(const BlockEnd& event) {
  if (verify()) {
    RenderStampedBlockEnd(event);
    return;
  }
  if (event.raised) log_.Error(event.error_code);
  if (event.written()) {
    log_.Timed(u"Block written.", true, false, event.elapsed);
    return;
  }
  log_.TimedComposed(
      "Block write failed.  BytesWritten: " + std::to_string(event.count), true,
      true, event.elapsed);
  log_.Error(event.error_code);
}

// The write and limit tests log a close only when it failed.
void LogRenderer::Render(const FileClosed& event) {
  if (verify()) {
    RenderStep(event.result, event.elapsed, "File closed", "Close failed");
    return;
  }
  if (!event.result.ok) log_.Error(event.result.error_code);
}

void LogRenderer::Render(const SizeCheckStart& /*event*/) {
  log_.Blank();
  log_.Fixed(u"Comparing file size", false);
}

void LogRenderer::Render(const SizeCheck& event) {
  if (event.consistent()) {
    log_.Fixed(u"File size is consistent.", true);
  } else if (event.outcome == SizeCheck::Outcome::kMeasured) {
    log_.Composed("File size is inconsistent.  Expected: " +
                      std::to_string(event.expected) +
                      "  Actual: " + std::to_string(event.actual),
                  true, true);
  } else {
    log_.Composed(SizeCheckFailureText(api_, event), true, true);
  }
}

}  // namespace netwrite
