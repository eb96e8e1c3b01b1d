// How the verify test's log shows a step's time and the run's id.
#ifndef NETWRITE_VERIFY_LOG_H_
#define NETWRITE_VERIFY_LOG_H_

#include <chrono>
#include <cstdint>
#include <string>

#include "netwrite/system/file_api.h"

namespace netwrite {

// A step's time as the log shows it: milliseconds with three decimals,
// "(12.345 ms)".
std::string StepTimeText(std::chrono::nanoseconds elapsed);

// The run id as the log shows it: 16 upper-case hexadecimal digits.
std::string RunIdText(std::uint64_t run_id);

// A wait as the log shows it: "20 s", or "1500 ms" when not whole seconds.
std::string DurationText(std::chrono::milliseconds duration);

// Where a client keeps a cache that a request to bypass caching does not
// reach: "on a FUSE file system", "under Wine".
const char* ClientCacheWords(ClientCache cache);

}  // namespace netwrite

#endif  // NETWRITE_VERIFY_LOG_H_
