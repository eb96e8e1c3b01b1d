// How the verify test's log shows a step's time and the run's id.
#ifndef NETWRITE_VERIFY_LOG_H_
#define NETWRITE_VERIFY_LOG_H_

#include <chrono>
#include <cstdint>
#include <string>

namespace netwrite {

// A step's time as the log shows it: milliseconds with three decimals,
// "(12.345 ms)".
std::string StepTimeText(std::chrono::nanoseconds elapsed);

// The run id as the log shows it: 16 upper-case hexadecimal digits.
std::string RunIdText(std::uint64_t run_id);

}  // namespace netwrite

#endif  // NETWRITE_VERIFY_LOG_H_
