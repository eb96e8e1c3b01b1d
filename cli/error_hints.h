// What a user can do about the system error codes met most often, said in
// the summary after the code's own text. Codes are the system's own: errno
// values on Linux, Win32 error codes on Windows; the build picks the table.
#ifndef CLI_ERROR_HINTS_H_
#define CLI_ERROR_HINTS_H_

#include <cstdint>
#include <optional>
#include <string>

namespace cli {

// Where the code came from: some codes mean one thing only for one call.
enum class FailedCall { kCreate, kBufferedWrite, kUnbufferedWrite, kOther };

// The hint for the code, empty for a code without one. `alignment` is the
// file system's alignment for unbuffered writes in bytes, when known.
std::u16string ErrorHint(std::int32_t code, FailedCall call,
                         std::optional<std::int32_t> alignment = std::nullopt);

}  // namespace cli

#endif  // CLI_ERROR_HINTS_H_
