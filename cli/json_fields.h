// Small pieces of the JSON objects zelnettest prints after the log.
#ifndef CLI_JSON_FIELDS_H_
#define CLI_JSON_FIELDS_H_

#include <optional>
#include <string>

#include "cli/printer.h"

namespace cli {

inline std::string JsonText(const std::u16string& text) {
  std::string json = "\"";
  AppendJsonText(json, text);
  return json + "\"";
}

inline std::string JsonFlag(bool value) { return value ? "true" : "false"; }

template <typename T>
std::string JsonNumber(const std::optional<T>& value) {
  return value ? std::to_string(*value) : "null";
}

// `, "name": value`, for appending to an object's members.
inline std::string JsonField(const char* name, const std::string& value) {
  return std::string(", \"") + name + "\": " + value;
}

}  // namespace cli

#endif  // CLI_JSON_FIELDS_H_
