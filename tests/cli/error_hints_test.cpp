// The hints after the codes users meet, in the table of the system the
// program was built for: errno values on Linux, Win32 codes on Windows.
#include "cli/error_hints.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cli/printer.h"

namespace {

using cli::FailedCall;

struct HintCase {
  const char* name;
  std::int32_t code;
  FailedCall call;
  std::optional<std::int32_t> alignment;
  std::string hint;  // empty: none
};
void PrintTo(const HintCase& c, std::ostream* out) { *out << c.name; }

class HintTest : public testing::TestWithParam<HintCase> {};

TEST_P(HintTest, FollowsTheCodesText) {
  EXPECT_EQ(cli::ToUtf8(cli::ErrorHint(GetParam().code, GetParam().call,
                                       GetParam().alignment)),
            GetParam().hint);
}

const std::string kAlignment =
    "the file system takes unbuffered writes only in blocks, and from "
    "buffers, aligned as it requires";
const std::string kDiskFull = "the disk of the share is full";
const std::string kQuota = "the account's disk quota on the share is used up";
const std::string kAccessDenied =
    "the account may not write here: check the permissions of the share and "
    "of the folder";
const std::string kNetworkPathNotFound =
    "no server or share of that name was found: check the name, and that "
    "the server can be reached";
const std::string kNetworkNameDeleted =
    "the connection to the share was lost (the server went away or the "
    "network failed)";

#ifdef _WIN32
constexpr std::int32_t kInvalid = 87;
constexpr std::int32_t kFull = 112;
constexpr std::int32_t kQuotaCode = 1295;
constexpr std::int32_t kDenied = 5;
#else
constexpr std::int32_t kInvalid = 22;
constexpr std::int32_t kFull = 28;
constexpr std::int32_t kQuotaCode = 122;
constexpr std::int32_t kDenied = 13;
#endif

INSTANTIATE_TEST_SUITE_P(
    Shared, HintTest,
    testing::Values(
        HintCase{"RefusedUnbufferedWrite", kInvalid,
                 FailedCall::kUnbufferedWrite, std::nullopt, kAlignment},
        HintCase{"RefusedUnbufferedWriteWithTheAlignment", kInvalid,
                 FailedCall::kUnbufferedWrite, 4096,
                 kAlignment + " (4096 bytes)"},
        // The same code from another call means something else.
        HintCase{"InvalidOnCreation", kInvalid, FailedCall::kCreate,
                 std::nullopt, ""},
        HintCase{"InvalidOnABufferedWrite", kInvalid,
                 FailedCall::kBufferedWrite, std::nullopt, ""},
        HintCase{"DiskFull", kFull, FailedCall::kBufferedWrite, std::nullopt,
                 kDiskFull},
        HintCase{"Quota", kQuotaCode, FailedCall::kUnbufferedWrite,
                 std::nullopt, kQuota},
        HintCase{"AccessDenied", kDenied, FailedCall::kCreate, std::nullopt,
                 kAccessDenied},
        HintCase{"NoError", 0, FailedCall::kBufferedWrite, std::nullopt, ""},
        HintCase{"UnknownCode", 9999, FailedCall::kBufferedWrite, std::nullopt,
                 ""}),
    [](const testing::TestParamInfo<HintCase>& info) {
      return std::string(info.param.name);
    });

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(
    Windows, HintTest,
    testing::Values(HintCase{"NetworkPathNotFound", 53, FailedCall::kCreate,
                             std::nullopt, kNetworkPathNotFound},
                    HintCase{"NetworkNameDeleted", 64,
                             FailedCall::kBufferedWrite, std::nullopt,
                             kNetworkNameDeleted},
                    // A Linux code means nothing here.
                    HintCase{"LinuxDiskFull", 28, FailedCall::kBufferedWrite,
                             std::nullopt, ""}),
    [](const testing::TestParamInfo<HintCase>& info) {
      return std::string(info.param.name);
    });
#else
INSTANTIATE_TEST_SUITE_P(
    Linux, HintTest,
    // A Win32 code means nothing here (112 is EHOSTDOWN, 87 EUSERS).
    testing::Values(HintCase{"WindowsDiskFull", 112, FailedCall::kBufferedWrite,
                             std::nullopt, ""},
                    HintCase{"WindowsInvalidParameter", 87,
                             FailedCall::kUnbufferedWrite, std::nullopt, ""}),
    [](const testing::TestParamInfo<HintCase>& info) {
      return std::string(info.param.name);
    });
#endif

}  // namespace
