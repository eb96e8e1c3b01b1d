// How the verify, stamp and check tests' log shows a step's time, the
// run's id and a moment.
#ifndef NETWRITE_VERIFY_LOG_H_
#define NETWRITE_VERIFY_LOG_H_

#include <chrono>
#include <cstdint>
#include <string>

#include "netwrite/run_events.h"
#include "netwrite/system/file_api.h"

namespace netwrite {

// A step's time as the log shows it: milliseconds with three decimals,
// "(12.345 ms)".
std::string StepTimeText(std::chrono::nanoseconds elapsed);

// The run id as the log shows it: 16 upper-case hexadecimal digits.
std::string RunIdText(std::uint64_t run_id);

// A moment as ISO 8601 in UTC, to the millisecond:
// "2026-12-16T06:17:22.123Z".
std::string UtcTimeText(SystemTime time);

// A stamped run's start as a check tells it: the moment, then whose clock
// it is, "2026-12-16T06:17:22.123Z (clock of the writing machine)".
std::string WrittenAtText(SystemTime time);

// A wait as the log shows it: "20 s", or "1500 ms" when not whole seconds.
std::string DurationText(std::chrono::milliseconds duration);

// Where a client keeps a cache that a request to bypass caching does not
// reach: "on a FUSE file system", "under Wine".
const char* ClientCacheWords(ClientCache cache);

}  // namespace netwrite

#endif  // NETWRITE_VERIFY_LOG_H_
