// A file layer for the window tests, for the failures and observations that
// a real folder cannot give: an allocation that fails, a look at the cursor
// from inside a write. By default every creation fails, so that a click
// runs a short test that touches no file.
#ifndef TESTS_WINDOW_FAKE_FILE_API_H_
#define TESTS_WINDOW_FAKE_FILE_API_H_

#include <QString>
#include <functional>
#include <limits>
#include <new>

#include "netwrite/file_api.h"

class FakeFileApi : public netwrite::FileApi {
 public:
  static constexpr std::int32_t kNotFound = 2;
  static constexpr netwrite::FileHandle kHandle = 3;

  bool creation_fails = true;
  bool allocation_fails = false;
  // Writes of more bytes than this fail.
  std::int32_t largest_write = std::numeric_limits<std::int32_t>::max();
  // Called inside every write.
  std::function<void()> on_write;

  netwrite::OpenResult CreateTestFile(const std::string&, bool) override {
    if (creation_fails) return {netwrite::kInvalidHandle, kNotFound};
    return {kHandle, 0};
  }
  netwrite::WriteResult Write(netwrite::FileHandle, const std::byte*,
                              std::int32_t n) override {
    if (on_write) on_write();
    if (n > largest_write) return {-1, kNotFound};
    return {n, 0};
  }
  void Rewind(netwrite::FileHandle) override {}
  void Close(netwrite::FileHandle) override {}
  netwrite::OpenResult OpenExclusiveRead(const std::string&) override {
    return {netwrite::kInvalidHandle, kNotFound};
  }
  netwrite::SizeResult FileSize(netwrite::FileHandle) override { return {}; }
  std::int32_t LastError() override { return kNotFound; }
  std::string RawSystemMessage(std::int32_t) override {
    return "The system cannot find the file specified.\r\n";
  }
  std::string FullPathName(const std::string& name) override { return name; }
  std::string Narrow(std::u16string_view text) override {
    return QString::fromStdU16String(std::u16string(text)).toStdString();
  }
  std::u16string Widen(std::string_view text) override {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
        .toStdU16String();
  }
  std::unique_ptr<std::byte[]> AllocateBlock(std::int32_t n) override {
    if (allocation_fails) throw std::bad_alloc();
    return FileApi::AllocateBlock(n);
  }
};

#endif  // TESTS_WINDOW_FAKE_FILE_API_H_
