// The verify test's lines: unindented headings, indented steps, red
// indented failures followed by the "Error %d: %s" line of the failed call.
// A file's turn and creation are logged in the same lines as in the other
// tests (log_lines.cpp). An event that carries a time has it on its first
// line, which is the step's outcome.
#include "netwrite/verify_log.h"

#include <cstdio>

#include "netwrite/enum_names.h"
#include "netwrite/log_lines.h"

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

std::string DurationText(std::chrono::milliseconds duration) {
  const long long ms = duration.count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s"
                        : std::to_string(ms) + " ms";
}

const char* ClientCacheWords(ClientCache cache) {
  static constexpr EnumNames<ClientCache, ClientCache::kWine> kWords{
      "here", "on a FUSE file system", "under Wine"};
  return kWords.Of(cache);
}

void LogRenderer::Render(const RunStarted& event) {
  test_ = event.test;
  if (!verify()) return;
  log_.Composed("Writing test data marked with run id " +
                    RunIdText(event.run_id) +
                    " in every 512 bytes, to read it back and compare",
                false);
}

void LogRenderer::RenderStampedBlockStart(const BlockStart& event) {
  log_.Composed("Writing stamped block (" + std::to_string(event.size) +
                    ") at offset " + std::to_string(event.offset),
                true);
}

void LogRenderer::RenderStampedBlockEnd(const BlockEnd& event) {
  const std::string time = StepTimeText(event.elapsed);
  if (event.written()) {
    log_.TimedComposed("Stamped block written " + time + ".", true, false,
                       event.elapsed);
    return;
  }
  log_.TimedComposed("Stamped block write failed " + time +
                         ".  BytesWritten: " + std::to_string(event.count),
                     true, true, event.elapsed);
  if (event.cut_short_without_code()) {
    log_.Composed("Short write: " + ShortWriteDetail(event.count, event.size),
                  true, true);
    return;
  }
  log_.Error(event.error_code);
}

void LogRenderer::Render(const FileFlushed& event) {
  RenderStep(event.result, event.elapsed, "File flushed", "Flush failed");
}

void LogRenderer::Render(const Settling& event) {
  log_.Composed("Waiting " + DurationText(event.duration) +
                    " before reading back, for a client that uploads after "
                    "the close.",
                true);
}

void LogRenderer::Render(const ReadBackStarted&) {
  log_.Blank();
  log_.Fixed(u"Reading back and comparing", false);
}

void LogRenderer::Render(const ReadBackOpened& event) {
  const std::string time = StepTimeText(event.elapsed);
  if (!IsUsable(event.opened.handle)) {
    log_.TimedComposed("Cannot open the file to read it back " + time + ".",
                       true, true, event.elapsed);
    log_.Error(event.opened.error_code);
  } else if (event.opened.uncached &&
             event.opened.client_cache != ClientCache::kNone) {
    log_.TimedComposed("Opened for an uncached read " + time + "; " +
                           ClientCacheWords(event.opened.client_cache) +
                           " the read may still come from the client's own "
                           "cache.",
                       true, false, event.elapsed);
  } else if (event.opened.uncached) {
    log_.TimedComposed("Opened past the client's cache " + time + ".", true,
                       false, event.elapsed);
  } else {
    log_.TimedComposed("Opened through the client's cache " + time +
                           ": the read may come from the client's cache.",
                       true, false, event.elapsed);
  }
}

void LogRenderer::Render(const ReadBackDone& event) {
  const std::string bytes = std::to_string(event.bytes_read);
  const std::string time = StepTimeText(event.elapsed);
  if (event.ok) {
    log_.TimedComposed("Read back " + bytes + " bytes " + time + ".", true,
                       false, event.elapsed);
    return;
  }
  log_.TimedComposed("Read failed after " + bytes + " bytes " + time + ".",
                     true, true, event.elapsed);
  log_.Error(event.error_code);
}

void LogRenderer::Render(const ReadBackCompared& event) {
  const ReadBackFinding& found = event.finding;
  const std::string verified = std::to_string(found.verified_bytes);
  const std::string extra = std::to_string(found.extra_bytes);
  if (event.whole_and_intact()) {
    log_.Composed("All " + verified + " bytes intact.", true);
    return;
  }
  if (event.written_intact()) {
    // Red, and no story of intact data: the file is not what was written.
    log_.Composed("The " + verified +
                      " bytes written are intact, but the file holds " + extra +
                      " bytes more.",
                  true, true);
    return;
  }
  if (found.intact()) {
    log_.Composed("The first " + verified +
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
  if (found.overwritten_by) {
    log_.Composed("Overwritten by another run (run id " +
                      RunIdText(*found.overwritten_by) + "): not tested.",
                  true, true);
  }
  if (found.extra_bytes > 0) {
    log_.Composed(
        "The file holds more than was written: " + extra + " bytes more.", true,
        true);
  }
}

void LogRenderer::RenderStep(const StepResult& result,
                             std::chrono::nanoseconds elapsed, const char* done,
                             const char* failed) {
  const std::string time = StepTimeText(elapsed);
  if (result.ok) {
    log_.TimedComposed(std::string(done) + " " + time + ".", true, false,
                       elapsed);
    return;
  }
  log_.TimedComposed(std::string(failed) + " " + time + ".", true, true,
                     elapsed);
  log_.Error(result.error_code);
}

}  // namespace netwrite
