#include "netwrite/verify_log.h"

#include <cstdio>

namespace netwrite {

std::string StepTimeText(std::chrono::nanoseconds elapsed) {
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
  char text[48];
  std::snprintf(text, sizeof text, "(%lld.%03lld ms)",
                static_cast<long long>(micros / 1000),
                static_cast<long long>(micros % 1000));
  return text;
}

std::string RunIdText(std::uint64_t run_id) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llX",
                static_cast<unsigned long long>(run_id));
  return text;
}

void VerifyLogRenderer::OnEvent(const VerifyEvent& event) {
  std::visit([this](const auto& e) { Render(e); }, event);
}

void VerifyLogRenderer::Render(const VerifyStarted& event) {
  log_.Composed(
      "Stamping every 512-byte unit with run id " + RunIdText(event.run_id),
      false);
}

void VerifyLogRenderer::Render(const VerifyBlockStarted& event) {
  log_.Composed("Writing stamped block (" + std::to_string(event.size) +
                    ") at offset " + std::to_string(event.offset),
                true);
}

void VerifyLogRenderer::Render(const VerifyBlockWritten& event) {
  const std::string time = StepTimeText(event.elapsed);
  if (event.written.count == event.size) {
    log_.Composed("Stamped block written " + time + ".", true);
    return;
  }
  log_.Composed("Stamped block write failed " + time +
                    ".  BytesWritten: " + std::to_string(event.written.count),
                true, true);
  log_.Error(event.written.error_code);
}

void VerifyLogRenderer::Render(const VerifyFlushed& event) {
  Outcome(event.result, event.elapsed, "File flushed", "Flush failed");
}

void VerifyLogRenderer::Render(const VerifyClosed& event) {
  Outcome(event.result, event.elapsed, "File closed", "Close failed");
}

void VerifyLogRenderer::Render(const VerifyReadBackStarted&) {
  log_.Blank();
  log_.Fixed(u"Reading back and comparing", false);
}

void VerifyLogRenderer::Render(const VerifyReadBackOpened& event) {
  const FileHandle handle = event.opened.handle;
  if (handle == kInvalidHandle || handle == 0) {
    log_.Composed("Cannot open the file to read it back " +
                      StepTimeText(event.elapsed) + ".",
                  true, true);
    log_.Error(event.opened.error_code);
  } else if (event.opened.uncached) {
    log_.Composed(
        "Opened past the client's cache " + StepTimeText(event.elapsed) + ".",
        true);
  } else {
    log_.Composed("Opened through the client's cache " +
                      StepTimeText(event.elapsed) +
                      ": the read may come from the client's cache.",
                  true);
  }
}

void VerifyLogRenderer::Render(const VerifyReadBackDone& event) {
  const std::string bytes = std::to_string(event.bytes_read);
  const std::string time = StepTimeText(event.elapsed);
  if (event.ok) {
    log_.Composed("Read back " + bytes + " bytes " + time + ".", true);
    return;
  }
  log_.Composed("Read failed after " + bytes + " bytes " + time + ".", true,
                true);
  log_.Error(event.error_code);
}

void VerifyLogRenderer::Render(const VerifyCompared& event) {
  const ReadBackFinding& found = event.finding;
  if (found.intact() && found.verified_bytes == event.written_size) {
    log_.Composed(
        "All " + std::to_string(found.verified_bytes) + " bytes intact.", true);
  } else if (found.intact()) {
    log_.Composed("The first " + std::to_string(found.verified_bytes) +
                      " bytes are intact; the rest could not be read.",
                  true, true);
  } else {
    log_.Composed(
        "First bad byte at offset " +
            std::to_string(found.first_bad_offset.value_or(0)) + ": " +
            std::string(
                UnitKindName(found.bad_kind.value_or(UnitKind::kForeign))) +
            ".  Bad units: " + std::to_string(found.bad_units) + " of " +
            std::to_string(event.written_size / kUnitSize),
        true, true);
  }
  if (found.extra_bytes > 0) {
    log_.Composed("The file holds more than was written: " +
                      std::to_string(found.extra_bytes) + " bytes more.",
                  true);
  }
}

void VerifyLogRenderer::Outcome(const StepResult& result,
                                std::chrono::nanoseconds elapsed,
                                const char* done, const char* failed) {
  const std::string time = StepTimeText(elapsed);
  if (result.ok) {
    log_.Composed(std::string(done) + " " + time + ".", true);
    return;
  }
  log_.Composed(std::string(failed) + " " + time + ".", true, true);
  log_.Error(result.error_code);
}

}  // namespace netwrite
