// What a user can do about the system error codes met most often, said in
// the summary after the code's own text. Codes are the system's own: errno
// values on Linux, Win32 error codes on Windows; the build picks the table.
#ifndef CLI_ERROR_HINTS_H_
#define CLI_ERROR_HINTS_H_

#include <cstdint>
#include <optional>
#include <string>

#include "netwrite/run_events.h"

namespace cli {

// Where the code came from: some codes mean one thing only for one call.
enum class FailedCall { kCreate, kBufferedWrite, kUnbufferedWrite, kOther };

// What is known of a failed unbuffered write's buffer and of what the folder
// asks of such writes: enough to tell a block refused for where its buffer
// lies in memory from one refused for its size.
struct BufferFacts {
  // The test that wrote it, for the command to run instead.
  netwrite::TestKind test = netwrite::TestKind::kWrite;
  std::int32_t block_size = 0;
  // The alignment asked of the buffer; 0 for a heap buffer.
  std::uint32_t requested_alignment = 0;
  std::optional<std::uintptr_t> address;
  // What the folder asks of a buffer's address, and of a block's size.
  std::optional<std::uint32_t> address_alignment;
  std::optional<std::uint32_t> size_alignment;
};

// Whether the buffer's address is a multiple of what the folder asks of it;
// empty when either is unknown.
std::optional<bool> BufferAligned(const BufferFacts& buffer);

// The hint for the code, empty for a code without one. For an unbuffered
// write refused as an invalid argument it says, where `buffer` tells, whether
// the buffer's address or the block's size was refused, and what to run to
// test with aligned buffers.
std::u16string ErrorHint(std::int32_t code, FailedCall call,
                         const BufferFacts& buffer);

}  // namespace cli

#endif  // CLI_ERROR_HINTS_H_
