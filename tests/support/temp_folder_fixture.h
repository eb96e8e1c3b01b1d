// The fixture of a test that works in a fresh folder of its own, in
// memory (/dev/shm), removed with everything in it after the test.
#ifndef TESTS_SUPPORT_TEMP_FOLDER_FIXTURE_H_
#define TESTS_SUPPORT_TEMP_FOLDER_FIXTURE_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>

namespace zel_test {

class TempFolderTest : public testing::Test {
 protected:
  // The folder's name starts with the prefix, so that a leftover tells
  // which suite left it.
  explicit TempFolderTest(std::string prefix) : prefix_(std::move(prefix)) {}

  void SetUp() override {
    std::string name = "/dev/shm/" + prefix_ + "-XXXXXX";
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    dir_ = name;
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  std::filesystem::path dir_;

 private:
  std::string prefix_;
};

}  // namespace zel_test

#endif  // TESTS_SUPPORT_TEMP_FOLDER_FIXTURE_H_
