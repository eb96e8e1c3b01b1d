// The POSIX file layer with something done the moment its first handle is
// closed: in a verify run, the written handle of the first test file, just
// before its read-back. There another run in the same folder, or another
// client's writes, would meet the file.
#ifndef TESTS_NETWRITE_RUN_AT_FIRST_CLOSE_H_
#define TESTS_NETWRITE_RUN_AT_FIRST_CLOSE_H_

#include <functional>
#include <utility>

#include "netwrite/system/file_api_posix.h"

namespace netwrite_test {

class RunAtFirstClose : public netwrite::PosixFileApi {
 public:
  explicit RunAtFirstClose(std::function<void()> at_close)
      : at_close_(std::move(at_close)) {}

  netwrite::StepResult Close(netwrite::FileHandle handle) override {
    const netwrite::StepResult closed = PosixFileApi::Close(handle);
    if (at_close_) std::exchange(at_close_, nullptr)();
    return closed;
  }

 private:
  std::function<void()> at_close_;
};

}  // namespace netwrite_test

#endif  // TESTS_NETWRITE_RUN_AT_FIRST_CLOSE_H_
