// The system text's trimming, the error line and the size check's message.
#include <fuzzer/FuzzedDataProvider.h>

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "netwrite/system/file_api_posix.h"
#include "netwrite/log_lines.h"
#include "netwrite/log_sink.h"

namespace {

using zel_fuzz::Check;

// The real POSIX layer with the system's message text chosen by the input.
class TextFileApi : public netwrite::PosixFileApi {
 public:
  std::string RawSystemMessage(std::int32_t) override { return text; }
  std::string text;
};

struct KeptLine {
  std::u16string text;
  bool indented;
  bool error;
};

class KeepingSink : public netwrite::LogSink {
 public:
  void AddLog(const std::u16string& text, bool indented, bool error) override {
    lines.push_back({text, indented, error});
  }
  std::vector<KeptLine> lines;
};

bool Trimmable(char c) {
  return static_cast<unsigned char>(c) <= 0x20 || c == '.';
}

void CheckTrim(const std::string& raw) {
  const std::string trimmed = netwrite::TrimSystemText(raw);
  Check(raw.compare(0, trimmed.size(), trimmed) == 0,
        "the trimmed text is the start of the raw text");
  Check(trimmed.empty() || !Trimmable(trimmed.back()),
        "the trimmed text ends in a character that stays");
  for (std::size_t i = trimmed.size(); i < raw.size(); ++i) {
    Check(Trimmable(raw[i]), "only blanks, controls and full stops go");
  }
}

void CheckErrorLine(std::int32_t code, const std::string& raw) {
  TextFileApi api;
  api.text = raw;
  KeepingSink sink;
  netwrite::RunLog(sink, api).Error(code);
  const std::string expected =
      "Error " + std::to_string(code) + ": " + netwrite::TrimSystemText(raw);
  Check(
      netwrite::ErrorLineText(code, netwrite::TrimSystemText(raw)) == expected,
      "the error line is \"Error %d: %s\"");
  Check(sink.lines.size() == 1 && sink.lines[0].indented && sink.lines[0].error,
        "the error line is one indented red line");
  Check(api.Narrow(sink.lines[0].text) == expected,
        "the logged error line keeps every byte of the system text");
}

void CheckOpenFailure(const std::string& path, const std::string& text) {
  Check(netwrite::OpenFailureMessage(path, text) ==
            "Cannot open file \"" + path + "\". " + text,
        "the open failure names the path and the system text");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::int32_t code = input.ConsumeIntegral<std::int32_t>();
  const std::string path = input.ConsumeRandomLengthString(256);
  const std::string raw = input.ConsumeRemainingBytesAsString();
  CheckTrim(raw);
  CheckErrorLine(code, raw);
  CheckOpenFailure(path, netwrite::TrimSystemText(raw));
  return 0;
}
