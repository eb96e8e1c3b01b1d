// The exception class tree that the size check catches. A failed exclusive
// open becomes one of these, and so may any other failure a front end wants
// the size check to report as a line rather than end the run.
#ifndef NETWRITE_EXCEPTION_H_
#define NETWRITE_EXCEPTION_H_

#include <stdexcept>
#include <string>

namespace netwrite {

class Exception : public std::runtime_error {
 public:
  // The message is 8-bit text in the thread's character set.
  explicit Exception(const std::string& message)
      : std::runtime_error(message) {}
};

}  // namespace netwrite

#endif  // NETWRITE_EXCEPTION_H_
