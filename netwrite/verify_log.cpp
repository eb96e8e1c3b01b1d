// The verify test's lines: unindented headings, indented steps, red
// indented failures followed by the "Error %d: %s" line of the failed call.
// A file's turn and creation are logged in the same lines as in the other
// tests (log_lines.cpp). An event that carries a time has it on its first
// line, which is the step's outcome.
#include "netwrite/verify_log.h"

#include <cstdio>
#include <cstring>

#include "netwrite/log_lines.h"
#include "netwrite/run_steps.h"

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

std::string UtcTimeText(SystemTime time) {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  const std::int64_t ms =
      duration_cast<milliseconds>(time.time_since_epoch()).count();
  const std::int64_t ms_of_day = ((ms % 86400000) + 86400000) % 86400000;
  // Days since 1970-01-01 to a civil date (proleptic Gregorian).
  std::int64_t z = (ms - ms_of_day) / 86400000 + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe =
      (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char text[40];
  std::snprintf(
      text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%03lldZ",
      static_cast<long long>(year), static_cast<long long>(month),
      static_cast<long long>(day), static_cast<long long>(ms_of_day / 3600000),
      static_cast<long long>(ms_of_day / 60000 % 60),
      static_cast<long long>(ms_of_day / 1000 % 60),
      static_cast<long long>(ms_of_day % 1000));
  return text;
}

std::string WrittenAtText(SystemTime time) {
  return UtcTimeText(time) + " (clock of the writing machine)";
}

std::string DurationText(std::chrono::milliseconds duration) {
  const long long ms = duration.count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s"
                        : std::to_string(ms) + " ms";
}

const char* ClientCacheWords(ClientCache cache) {
  switch (cache) {
    case ClientCache::kFuseClient:
      return "on a FUSE file system";
    case ClientCache::kWine:
      return "under Wine";
    case ClientCache::kNone:
      break;
  }
  return "here";
}

void LogRenderer::Render(const RunStarted& event) {
  test_ = event.test;
  if (test_ == TestKind::kCheck) {
    log_.Composed(
        event.run_id != 0
            ? "Reading back the test files to compare every 512 bytes with "
              "what run id " +
                  RunIdText(event.run_id) + " wrote"
            : std::string("Reading back the test files to compare every 512 "
                          "bytes with what the run most of them name wrote"),
        false);
    return;
  }
  if (!verify()) return;
  log_.Composed(
      "Writing test data marked with run id " + RunIdText(event.run_id) +
          " in every 512 bytes, " +
          (test_ == TestKind::kStamp ? "to check it later from anywhere"
                                     : "to read it back and compare"),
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

// A check's turn has no creation: its heading names the file.
void LogRenderer::Render(const ReadBackStarted&) {
  if (test_ == TestKind::kCheck) {
    log_.Composed("Reading back " + file_name_, false);
    return;
  }
  log_.Blank();
  log_.Fixed(u"Reading back and comparing", false);
}

void LogRenderer::Render(const ReadBackOpened& event) {
  const std::string time = StepTimeText(event.elapsed);
  if (test_ == TestKind::kCheck && event.file_missing) {
    const std::int32_t code = event.opened.error_code;
    log_.TimedComposed(file_name_ + " is not there: error " +
                           std::to_string(code) + ": " +
                           SystemMessageText(api_, code),
                       true, true, event.elapsed);
    return;
  }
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

void LogRenderer::Render(const FileFound& event) {
  std::string line =
      "Found " + file_name_ + ": " + std::to_string(event.size) + " bytes, ";
  if (!event.run_id) {
    log_.Composed(line + "no unit stamped by any run", true, true);
    return;
  }
  line += "stamped by run " + RunIdText(*event.run_id);
  if (event.written) line += " at " + WrittenAtText(*event.written);
  log_.Composed(line, true);
}

void LogRenderer::Render(const CheckedRun& event) {
  log_.Blank();
  if (!event.run_id) {
    log_.Fixed(u"No unit names a run: nothing written by a run to compare with",
               false, true);
    return;
  }
  std::string line = "Comparing with what run id " + RunIdText(*event.run_id);
  if (event.written) line += ", started " + WrittenAtText(*event.written) + ",";
  line += " wrote";
  if (!event.named) line += " (the run most units name)";
  if (event.named && event.claimed_units == 0) {
    line += ": no unit names that run";
  }
  log_.Composed(line, false, event.named && event.claimed_units == 0);
}

void LogRenderer::Render(const FileJudging& event) {
  judged_prefix_ = TestFileName("", event.file_index) + ": ";
}

void LogRenderer::Render(const ReadBackCompared& event) {
  const ReadBackFinding& found = event.finding;
  const std::string verified = std::to_string(found.verified_bytes);
  const std::string extra = std::to_string(found.extra_bytes);
  if (event.whole_and_intact()) {
    log_.Composed(judged_prefix_ + "All " + verified + " bytes intact.", true);
    return;
  }
  if (event.written_intact()) {
    // Red, and no story of intact data: the file is not what was written.
    log_.Composed(judged_prefix_ + "The " + verified +
                      " bytes written are intact, but the file holds " + extra +
                      " bytes more.",
                  true, true);
    return;
  }
  if (found.intact()) {
    log_.Composed(judged_prefix_ + "The first " + verified +
                      " bytes are intact; the rest could not be read.",
                  true, true);
  } else {
    log_.Composed(
        judged_prefix_ + "First bad byte at offset " +
            std::to_string(found.first_bad_offset.value_or(0)) + ": " +
            std::string(
                UnitKindName(found.bad_kind.value_or(UnitKind::kForeign))) +
            ".  Bad units: " + std::to_string(found.bad_units) + " of " +
            std::to_string(event.written_size / kUnitSize),
        true, true);
  }
  if (found.overwritten_by) {
    log_.Composed(judged_prefix_ + "Overwritten by another run (run id " +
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
