// The shared fake file layer, set up for the window tests: for the failures
// and observations that a real folder cannot give, such as an allocation
// that fails or a look at the cursor from inside a write. By default every
// creation fails, so that a click runs a short test that touches no file.
#ifndef TESTS_GUI_QT_FAKE_FILE_API_H_
#define TESTS_GUI_QT_FAKE_FILE_API_H_

#include <functional>
#include <limits>
#include <new>
#include <optional>

#include "tests/netwrite/fake_file_api.h"

class FakeFileApi : public netwrite_test::FakeFileApi {
 public:
  static constexpr std::int32_t kNotFound = 2;

  bool creation_fails = true;
  bool allocation_fails = false;
  // Writes of more bytes than this fail.
  std::int32_t largest_write = std::numeric_limits<std::int32_t>::max();
  // Called inside every write.
  std::function<void()> during_write;

  FakeFileApi() {
    on_create = [this](const std::string&,
                       bool) -> std::optional<netwrite::OpenResult> {
      if (!creation_fails) return std::nullopt;
      return netwrite::OpenResult{netwrite::kInvalidHandle, kNotFound};
    };
    on_write = [this](std::int32_t n) -> std::optional<netwrite::WriteResult> {
      if (during_write) during_write();
      if (n > largest_write) return netwrite::WriteResult{-1, kNotFound};
      return std::nullopt;
    };
    on_allocate = [this](std::int32_t) {
      if (allocation_fails) throw std::bad_alloc();
    };
  }
};

#endif  // TESTS_GUI_QT_FAKE_FILE_API_H_
