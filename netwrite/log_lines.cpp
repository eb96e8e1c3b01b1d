#include "netwrite/log_lines.h"

#include <string>

namespace netwrite {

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

std::string OpenFailureMessage(std::string_view full_path,
                               std::string_view system_text) {
  std::string message = "Cannot open file \"";
  message += full_path;
  message += "\". ";
  message += system_text;
  return message;
}

}  // namespace netwrite
