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
  cli::BufferFacts buffer;
  std::string hint;  // empty: none
};
void PrintTo(const HintCase& c, std::ostream* out) { *out << c.name; }

class HintTest : public testing::TestWithParam<HintCase> {};

TEST_P(HintTest, FollowsTheCodesText) {
  EXPECT_EQ(cli::ToUtf8(cli::ErrorHint(GetParam().code, GetParam().call,
                                       GetParam().buffer)),
            GetParam().hint);
}

// A refused block's buffer: from the heap (requested alignment 0) or aligned
// as asked, at an address, on a folder that asks `address` of buffers and
// `size` of blocks (0: the system did not say).
cli::BufferFacts Buffer(netwrite::TestKind test, std::int32_t block,
                        std::uint32_t requested, std::uintptr_t at,
                        std::uint32_t address, std::uint32_t size) {
  cli::BufferFacts buffer;
  buffer.test = test;
  buffer.block_size = block;
  buffer.requested_alignment = requested;
  buffer.address = at;
  if (address != 0) buffer.address_alignment = address;
  if (size != 0) buffer.size_alignment = size;
  return buffer;
}

// Where glibc puts a large heap block: 16 bytes into a page.
constexpr std::uintptr_t kHeapAddress = 0x7f3a12345010;
constexpr std::uintptr_t kPageAddress = 0x7f3a12345000;
const cli::BufferFacts kNoFacts{};

const std::string kAlignment =
    "the file system takes unbuffered writes only in blocks, and from "
    "buffers, aligned as it requires";
// After kAlignment when a heap buffer may be the cause.
std::string TryAligned(const char* test) {
  return std::string(
             "; to test with aligned buffers, run zelnettest --aligned ") +
         test + " with the same folder";
}
const std::string kMisaligned512 =
    "the buffer's address is not a multiple of 512 bytes, which the file "
    "system requires of unbuffered writes: the block was refused for where "
    "its buffer lies in memory, not for its size";
const std::string kSize4096 =
    "the buffer was aligned as the file system requires, so the block was "
    "refused for its size: the file system takes unbuffered writes only in "
    "multiples of 4096 bytes";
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
        // Nothing known of the buffer: either may be the cause.
        HintCase{"RefusedUnbufferedWrite", kInvalid,
                 FailedCall::kUnbufferedWrite, kNoFacts,
                 kAlignment + TryAligned("write")},
        // A healthy disk with 512-byte sectors and a heap buffer 16 bytes
        // into a page: the buffer, not the size.
        HintCase{
            "HeapBufferOffTheFoldersAlignment", kInvalid,
            FailedCall::kUnbufferedWrite,
            Buffer(netwrite::TestKind::kLimit, 1024, 0, kHeapAddress, 512, 512),
            kMisaligned512 + TryAligned("limit")},
        // An aligned buffer on 4096-byte sectors: the size.
        HintCase{"AlignedBufferRefusedForItsSize", kInvalid,
                 FailedCall::kUnbufferedWrite,
                 Buffer(netwrite::TestKind::kLimit, 512, 512, kPageAddress, 512,
                        4096),
                 kSize4096},
        // A heap buffer that lay well by chance is still not the cause.
        HintCase{"HeapBufferAlignedByChance", kInvalid,
                 FailedCall::kUnbufferedWrite,
                 Buffer(netwrite::TestKind::kWrite, 1024, 0, kPageAddress, 512,
                        4096),
                 kSize4096},
        // Aligned, and a size the folder takes: the offset, say.
        HintCase{"AlignedBufferAndSize", kInvalid, FailedCall::kUnbufferedWrite,
                 Buffer(netwrite::TestKind::kWrite, 4096, 512, kPageAddress,
                        512, 4096),
                 kAlignment},
        // Verify's buffers are always aligned: no command to suggest, even
        // where the folder asks more than they were given.
        HintCase{"VerifyBufferBelowTheFoldersAlignment", kInvalid,
                 FailedCall::kUnbufferedWrite,
                 Buffer(netwrite::TestKind::kVerify, 1024, 4096, kPageAddress,
                        8192, 0),
                 "the buffer's address is not a multiple of 8192 bytes, which "
                 "the file system requires of unbuffered writes: the block was "
                 "refused for where its buffer lies in memory, not for its "
                 "size"},
        HintCase{
            "AlignedButTheFolderDoesNotSay", kInvalid,
            FailedCall::kUnbufferedWrite,
            Buffer(netwrite::TestKind::kLimit, 512, 4096, kPageAddress, 0, 0),
            kAlignment},
        // The same code from another call means something else.
        HintCase{"InvalidOnCreation", kInvalid, FailedCall::kCreate, kNoFacts,
                 ""},
        HintCase{
            "InvalidOnABufferedWrite", kInvalid, FailedCall::kBufferedWrite,
            Buffer(netwrite::TestKind::kLimit, 1024, 0, kHeapAddress, 512, 512),
            ""},
        HintCase{"DiskFull", kFull, FailedCall::kBufferedWrite, kNoFacts,
                 kDiskFull},
        HintCase{"Quota", kQuotaCode, FailedCall::kUnbufferedWrite, kNoFacts,
                 kQuota},
        HintCase{"AccessDenied", kDenied, FailedCall::kCreate, kNoFacts,
                 kAccessDenied},
        HintCase{"NoError", 0, FailedCall::kBufferedWrite, kNoFacts, ""},
        HintCase{"UnknownCode", 9999, FailedCall::kBufferedWrite, kNoFacts,
                 ""}),
    [](const testing::TestParamInfo<HintCase>& info) {
      return std::string(info.param.name);
    });

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(
    Windows, HintTest,
    testing::Values(HintCase{"NetworkPathNotFound", 53, FailedCall::kCreate,
                             kNoFacts, kNetworkPathNotFound},
                    HintCase{"NetworkNameDeleted", 64,
                             FailedCall::kBufferedWrite, kNoFacts,
                             kNetworkNameDeleted},
                    // A Linux code means nothing here.
                    HintCase{"LinuxDiskFull", 28, FailedCall::kBufferedWrite,
                             kNoFacts, ""}),
    [](const testing::TestParamInfo<HintCase>& info) {
      return std::string(info.param.name);
    });
#else
INSTANTIATE_TEST_SUITE_P(
    Linux, HintTest,
    // A Win32 code means nothing here (112 is EHOSTDOWN, 87 EUSERS).
    testing::Values(HintCase{"WindowsDiskFull", 112, FailedCall::kBufferedWrite,
                             kNoFacts, ""},
                    HintCase{"WindowsInvalidParameter", 87,
                             FailedCall::kUnbufferedWrite, kNoFacts, ""}),
    [](const testing::TestParamInfo<HintCase>& info) {
      return std::string(info.param.name);
    });
#endif

}  // namespace
