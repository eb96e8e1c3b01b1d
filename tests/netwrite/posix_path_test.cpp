// Names as the POSIX layer resolves them for the size check's message.
#include "netwrite/posix_path.h"

#include <gtest/gtest.h>

namespace netwrite_test {
namespace {

struct FullNameCase {
  const char* name;
  const char* full;
  friend void PrintTo(const FullNameCase& c, std::ostream* out) {
    *out << testing::PrintToString(std::string(c.name));
  }
};

class FullPosixNameTest : public testing::TestWithParam<FullNameCase> {};

TEST_P(FullPosixNameTest, CompletesAndNormalises) {
  EXPECT_EQ(netwrite::FullPosixName(GetParam().name, "/home/user"),
            GetParam().full);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FullPosixNameTest,
    testing::Values(
        FullNameCase{"dir\\zeltest0.txt", "/home/user/dir/zeltest0.txt"},
        FullNameCase{"\\zeltest0.txt", "/zeltest0.txt"},
        FullNameCase{"/a//b/./c/../zeltest1.txt", "/a/b/zeltest1.txt"},
        FullNameCase{"../../../x", "/x"},
        FullNameCase{"\\\\srv\\share/dir\\zeltest0.txt",
                     "\\\\srv\\share\\dir\\zeltest0.txt"},
        FullNameCase{"\\\\srv\\share\\..\\..\\x", "\\\\srv\\share\\x"}));

}  // namespace
}  // namespace netwrite_test
