// The Windows file layer on real files through the real kernel32 calls.
// Under Wine (scripts/test-windows) the system texts are shorter than
// Windows' ones, so error lines are checked for their form (code, colon,
// trimmed text), never for their wording.
//
// Wine ignores FILE_FLAG_NO_BUFFERING (it opens without direct I/O), so
// file 1's unaligned blocks go through here like file 0's. A share that
// refuses unaligned unbuffered writes is covered with the fake file layer
// instead.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "netwrite/limit_run.h"
#include "netwrite/log_lines.h"
#include "netwrite/system/file_api.h"
#include "netwrite/write_run.h"
#include "tests/win32/win32_test_support.h"

namespace win32_test {
namespace {

using netwrite::FileApi;

constexpr std::int64_t kFullWriteSize = 10486784;  // 10 MiB and 1 KiB
constexpr std::int32_t kSharingViolation = 32;     // ERROR_SHARING_VIOLATION
constexpr std::int32_t kPathNotFound = 3;          // ERROR_PATH_NOT_FOUND
constexpr std::int32_t kAccessDenied = 5;          // ERROR_ACCESS_DENIED

std::u16string Wide(FileApi& api, const std::string& text) {
  return api.Widen(text);
}

class RealFolderTest : public ::testing::Test {
 protected:
  std::unique_ptr<FileApi> api_ = netwrite::MakeSystemFileApi();
  TempFolder folder_;
  RecordingSink sink_;
};

TEST_F(RealFolderTest, WriteTestEmptiesAndFillsBothFiles) {
  // A file left by an earlier run, larger than what the run writes: the
  // size check only agrees if the creation emptied it.
  MakeFileOfSize(folder_.File("zeltest0.txt"), 3 * kFullWriteSize);

  netwrite::RunWriteTest(Wide(*api_, folder_.path()), sink_, *api_);

  EXPECT_EQ(sink_.lines, LinesOf(*api_, zel_test::WholeWriteLog()));
  EXPECT_EQ(SizeOfFile(folder_.File("zeltest0.txt")), kFullWriteSize);
  EXPECT_EQ(SizeOfFile(folder_.File("zeltest1.txt")), kFullWriteSize);
}

TEST_F(RealFolderTest, LimitTestRewritesEachFileFromItsStart) {
  netwrite::RunLimitTest(Wide(*api_, folder_.path() + "\\"), sink_, *api_);

  EXPECT_EQ(sink_.lines, LinesOf(*api_, zel_test::WholeLimitLog()));
  // Each block went to offset 0, so each file holds just the last one.
  EXPECT_EQ(SizeOfFile(folder_.File("zeltest0.txt")), 1048576);
  EXPECT_EQ(SizeOfFile(folder_.File("zeltest1.txt")), 1048576);
}

TEST_F(RealFolderTest, HeldTestFileIsNeitherEmptiedNorOpened) {
  const std::string held_name = folder_.File("zeltest0.txt");
  MakeFileOfSize(held_name, 100);
  const HANDLE held =
      ::CreateFileA(held_name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  netwrite::RunWriteTest(Wide(*api_, folder_.path()), sink_, *api_);
  ::CloseHandle(held);

  const zel_test::ExpectedLog expected =
      zel_test::ExpectedLog()
          .NotCreated(0, ErrorText(*api_, kSharingViolation))
          .SizeOpenFailed(held_name,
                          netwrite::SystemMessageText(*api_, kSharingViolation))
          .Created(1)
          .AllWriteBlocks()
          .SizeConsistent();
  EXPECT_EQ(sink_.lines, LinesOf(*api_, expected));
  EXPECT_TRUE(IsTrimmedSystemText(
      netwrite::SystemMessageText(*api_, kSharingViolation)));
  EXPECT_EQ(SizeOfFile(held_name), 100);
}

// Every opening the layer makes is unshared: while it is open, no other
// opening of the file, however much it would share, gets through.
enum class Opening { kCreateBuffered, kCreateUnbuffered, kExclusiveRead };

void PrintTo(Opening opening, std::ostream* out) {
  *out << static_cast<int>(opening);
}

class UnsharedOpeningTest : public RealFolderTest,
                            public ::testing::WithParamInterface<Opening> {
 protected:
  netwrite::OpenResult Open(const std::string& name) {
    switch (GetParam()) {
      case Opening::kCreateBuffered:
        return api_->CreateTestFile(name, false);
      case Opening::kCreateUnbuffered:
        return api_->CreateTestFile(name, true);
      case Opening::kExclusiveRead:
        break;
    }
    return api_->OpenExclusiveRead(name);
  }
};

TEST_P(UnsharedOpeningTest, KeepsEveryOtherOpeningOut) {
  const std::string name = folder_.File("zeltest0.txt");
  MakeFileOfSize(name, 10);
  const netwrite::OpenResult opened = Open(name);
  ASSERT_NE(opened.handle, netwrite::kInvalidHandle);

  const HANDLE other = ::CreateFileA(
      name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD error = ::GetLastError();
  if (other != INVALID_HANDLE_VALUE) ::CloseHandle(other);
  api_->Close(opened.handle);

  EXPECT_EQ(other, INVALID_HANDLE_VALUE);
  EXPECT_EQ(error, static_cast<DWORD>(kSharingViolation));
}

INSTANTIATE_TEST_SUITE_P(Openings, UnsharedOpeningTest,
                         ::testing::Values(Opening::kCreateBuffered,
                                           Opening::kCreateUnbuffered,
                                           Opening::kExclusiveRead),
                         [](const auto& info) {
                           switch (info.param) {
                             case Opening::kCreateBuffered:
                               return std::string("CreateBuffered");
                             case Opening::kCreateUnbuffered:
                               return std::string("CreateUnbuffered");
                             case Opening::kExclusiveRead:
                               break;
                           }
                           return std::string("ExclusiveRead");
                         });

// The error code of one opening, 0 when it went through; an opening that
// went through is closed at once, so that it keeps nothing from the next.
std::int32_t RefusedWith(FileApi& api, netwrite::FileHandle handle,
                         std::int32_t error_code) {
  if (!netwrite::IsUsable(handle)) return error_code;
  api.Close(handle);
  return 0;
}

// The error codes of every other run's opening of `name`, one after the
// other: a write or limit test's creation, a verify's held creation and an
// unshared read-back.
std::vector<std::int32_t> OtherRunsRefused(FileApi& api,
                                           const std::string& name) {
  const netwrite::OpenResult created = api.CreateTestFile(name, false);
  const std::int32_t create_error =
      RefusedWith(api, created.handle, created.error_code);
  const netwrite::OpenResult held = api.CreateHeldTestFile(name, true);
  const std::int32_t held_error =
      RefusedWith(api, held.handle, held.error_code);
  const netwrite::ReadBackResult read = api.OpenReadBack(name);
  return {create_error, held_error,
          RefusedWith(api, read.handle, read.error_code)};
}

// A held test file keeps every other run out from its creation until its
// read-back handle closes, the writer's close included, while the read-back
// itself joins the open writer.
TEST_F(RealFolderTest, HeldFileKeepsOtherRunsOutUntilItsReadBackCloses) {
  const std::string name = folder_.File("zeltest0.txt");
  const std::vector<std::int32_t> refused(3, kSharingViolation);
  const netwrite::OpenResult writer = api_->CreateHeldTestFile(name, false);
  ASSERT_TRUE(netwrite::IsUsable(writer.handle)) << writer.error_code;
  EXPECT_EQ(OtherRunsRefused(*api_, name), refused);

  const netwrite::ReadBackResult reader =
      api_->OpenHeldReadBack(name, writer.handle);
  ASSERT_TRUE(netwrite::IsUsable(reader.handle)) << reader.error_code;
  EXPECT_EQ(OtherRunsRefused(*api_, name), refused);

  EXPECT_TRUE(api_->Close(writer.handle).ok);
  EXPECT_EQ(OtherRunsRefused(*api_, name), refused);

  api_->Close(reader.handle);
  EXPECT_EQ(OtherRunsRefused(*api_, name), std::vector<std::int32_t>(3, 0));
}

// The open failure names the file as GetFullPathNameA expands it: a
// relative folder is completed with the current folder.
TEST_F(RealFolderTest, SizeCheckNamesFullPathOfRelativeMissingFolder) {
  char saved[MAX_PATH];
  ASSERT_NE(::GetCurrentDirectoryA(sizeof saved, saved), 0u);
  ASSERT_TRUE(::SetCurrentDirectoryA(folder_.path().c_str()));
  char current[MAX_PATH];
  const DWORD n = ::GetCurrentDirectoryA(sizeof current, current);

  netwrite::RunWriteTest(u"missing", sink_, *api_);
  ::SetCurrentDirectoryA(saved);

  std::string folder(current, n);
  if (folder.back() != '\\') folder += '\\';
  EXPECT_EQ(
      sink_.lines,
      LinesOf(*api_, zel_test::MissingFolderWriteLog(
                         folder + "missing\\", ErrorText(*api_, kPathNotFound),
                         netwrite::SystemMessageText(*api_, kPathNotFound))));
  EXPECT_TRUE(
      IsTrimmedSystemText(netwrite::SystemMessageText(*api_, kPathNotFound)));
}

TEST_F(RealFolderTest, FileSizeReadsSizesBeyondFourGibibytes) {
  // Sparse where the file system allows, so no 5 GiB are written.
  const std::int64_t size = (std::int64_t{5} << 30) + 3;
  MakeFileOfSize(folder_.File("big"), size);

  const netwrite::OpenResult opened =
      api_->OpenExclusiveRead(folder_.File("big"));
  ASSERT_NE(opened.handle, netwrite::kInvalidHandle);
  const netwrite::SizeResult result = api_->FileSize(opened.handle);
  api_->Close(opened.handle);

  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.size, size);
}

TEST_F(RealFolderTest, RefusedWriteReportsMinusOneAndItsCode) {
  MakeFileOfSize(folder_.File("read-only"), 10);
  const netwrite::OpenResult opened =
      api_->OpenExclusiveRead(folder_.File("read-only"));
  ASSERT_NE(opened.handle, netwrite::kInvalidHandle);
  const std::unique_ptr<std::byte[]> block = api_->AllocateBlock(512);

  const netwrite::WriteResult written =
      api_->Write(opened.handle, block.get(), 512);
  api_->Close(opened.handle);

  EXPECT_EQ(written.count, -1);
  EXPECT_EQ(written.error_code, kAccessDenied);
}

// Codes with and without a system text, and one with its top bit set.
struct ErrorLineCase {
  const char* name;
  std::int32_t code;
  bool has_text;
  const char* kept = "";  // a part of the text that trimming must keep
  friend void PrintTo(const ErrorLineCase& c, std::ostream* out) {
    *out << c.name;
  }
};

class SystemTextTest : public ::testing::TestWithParam<ErrorLineCase> {};

TEST_P(SystemTextTest, ErrorLineIsCodeColonAndTrimmedText) {
  const std::unique_ptr<FileApi> api = netwrite::MakeSystemFileApi();
  RecordingSink sink;
  netwrite::RunLog log(sink, *api);

  log.Error(GetParam().code);

  ASSERT_EQ(sink.lines.size(), 1u);
  const Line& line = sink.lines[0];
  EXPECT_TRUE(line.indented);
  EXPECT_TRUE(line.error);
  const std::string prefix = "Error " + std::to_string(GetParam().code) + ": ";
  const std::u16string wide_prefix = api->Widen(prefix);
  ASSERT_EQ(line.text.substr(0, wide_prefix.size()), wide_prefix);
  const std::string text = api->Narrow(line.text.substr(wide_prefix.size()));
  if (GetParam().has_text) {
    EXPECT_TRUE(IsTrimmedSystemText(text)) << '"' << text << '"';
    EXPECT_NE(text.find(GetParam().kept), std::string::npos) << text;
    // The raw text carried the usual ending that trimming removes.
    EXPECT_GT(api->RawSystemMessage(GetParam().code).size(), text.size());
  } else {
    EXPECT_EQ(text, "");
    EXPECT_EQ(api->RawSystemMessage(GetParam().code), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, SystemTextTest,
    ::testing::Values(ErrorLineCase{"FileNotFound", 2, true},
                      ErrorLineCase{"SharingViolation", 32, true},
                      // "Message not found": its insert markers stay.
                      ErrorLineCase{"MessageNotFound", 317, true, "%1"},
                      ErrorLineCase{"NoText", 12345, false},
                      // Top bit set: written negative; no text either.
                      ErrorLineCase{"TopBitSet",
                                    static_cast<std::int32_t>(0xC0000035u),
                                    false}),
    [](const auto& info) { return std::string(info.param.name); });

// Narrowing without flags or a default character of its own: what the code
// page lacks becomes the system's best-fit character, or else its default
// "?". The cases are those of Windows-1252, Wine's code page for every
// locale of Western Europe and for an unset one.
struct CharacterSetCase {
  const char* name;
  std::u16string wide;
  std::string narrow;
  bool round_trip;
  friend void PrintTo(const CharacterSetCase& c, std::ostream* out) {
    *out << c.name;
  }
};

class CharacterSetTest : public ::testing::TestWithParam<CharacterSetCase> {};

TEST_P(CharacterSetTest, NarrowsWithTheThreadsCodePage) {
  if (::GetACP() != 1252) {
    GTEST_SKIP() << "the cases are for code page 1252, the thread has "
                 << ::GetACP();
  }
  const std::unique_ptr<FileApi> api = netwrite::MakeSystemFileApi();

  EXPECT_EQ(api->Narrow(GetParam().wide), GetParam().narrow);
  if (GetParam().round_trip) {
    EXPECT_EQ(api->Widen(GetParam().narrow), GetParam().wide);
  }
}

INSTANTIATE_TEST_SUITE_P(
    CodePage1252, CharacterSetTest,
    ::testing::Values(CharacterSetCase{"Latin", u"caf\u00E9", "caf\xE9", true},
                      CharacterSetCase{"Euro", u"\u20AC", "\x80", true},
                      CharacterSetCase{"BestFit", u"\u0100", "A", false},
                      CharacterSetCase{"Default", u"\u4E2D", "?", false},
                      CharacterSetCase{"Empty", u"", "", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileNameTest, FullPathNameKeepsUncNamesAndCompletesRelativeOnes) {
  const std::unique_ptr<FileApi> api = netwrite::MakeSystemFileApi();
  char current[MAX_PATH];
  const DWORD n = ::GetCurrentDirectoryA(sizeof current, current);
  std::string folder(current, n);
  if (folder.back() != '\\') folder += '\\';

  EXPECT_EQ(api->FullPathName("\\\\server\\share\\zeltest0.txt"),
            "\\\\server\\share\\zeltest0.txt");
  EXPECT_EQ(api->FullPathName("a\\zeltest1.txt"), folder + "a\\zeltest1.txt");
}

}  // namespace
}  // namespace win32_test
