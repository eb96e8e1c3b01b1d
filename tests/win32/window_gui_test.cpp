// The real ZELNetworkTest.exe, started as a process and driven through the
// system's input and user32 messages: under Wine inside Xvfb
// (scripts/test-windows), or on Windows itself. Each test starts the
// program afresh.
#include <gtest/gtest.h>
#include <richedit.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/common/layout_rules.h"
#include "tests/support/expected_log.h"
#include "tests/win32/win32_test_support.h"
#include "tests/win32/window_process.h"

namespace win32_test {
namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

// The control texts of the stored layout.
std::u16string Widened(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

// A control's text as the control itself gives it (GetWindowText would
// give another process only the text the window was created with).
std::u16string TextOf(HWND control) {
  wchar_t text[512] = {};
  const auto length = static_cast<int>(
      ::SendMessageW(control, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text)));
  return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}

// A control's rectangle in its window's client area.
zelwindow::Rect PlaceOf(HWND control) {
  RECT rect;
  ::GetWindowRect(control, &rect);
  ::MapWindowPoints(nullptr, ::GetParent(control),
                    reinterpret_cast<POINT*>(&rect), 2);
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

zelwindow::Size ClientOf(HWND window) {
  RECT client;
  ::GetClientRect(window, &client);
  return {client.right, client.bottom};
}

// A folder that is not there: a run fails at once at each creation. The
// path field's "\\" would name a server, which Wine looks for on the
// network for many seconds.
constexpr char kMissingFolder[] = "C:\\zel-no-such-folder";

void SetPath(const WindowProcess& program, const std::string& path) {
  const std::u16string wide = Widened(path);
  ::SendMessageW(program.Control("edtNetworkPath"), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(wide.c_str()));
}

// The lines an expected log shows as in the log view: an indented line
// after four spaces, an error line red, any other black.
std::vector<ShownLine> Shown(const zel_test::ExpectedLog& log) {
  std::vector<ShownLine> lines;
  for (const std::string& text : zel_test::PlainLines(log.lines())) {
    lines.push_back({Widened(text), kBlack});
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (log.lines()[i].error) lines[i].colour = kRed;
  }
  return lines;
}

int Count(const std::vector<std::u16string>& lines, const std::u16string& of) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), of));
}

constexpr char16_t kFirstCreation[] =
    u"Creating buffered test file on network drive";
constexpr char16_t kSecondCreation[] =
    u"Creating non-buffered test file on network drive";
constexpr char16_t kSizeCheck[] = u"Comparing file size";

// The window's keyboard: what a key does depends on the control that has
// the focus.
struct KeyCase {
  const char* name;
  const char* focus;
  WORD key;
  std::vector<WORD> modifiers;
  const char* clicked;  // "" for none
};

void PrintTo(const KeyCase& key_case, std::ostream* out) {
  *out << key_case.name;
}

class KeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTest, ClicksItsButtonOrNone) {
  const KeyCase& key_case = GetParam();
  WindowProcess program;
  SetPath(program, kMissingFolder);
  program.TabTo(key_case.focus);
  ASSERT_EQ(program.Focus(), program.Control(key_case.focus));

  switch (key_case.modifiers.size()) {
    case 0:
      program.Press(key_case.key);
      break;
    default:
      program.Press(key_case.key, {key_case.modifiers[0]});
      break;
  }

  const std::string clicked = key_case.clicked;
  if (clicked == "TntButton2") {
    EXPECT_EQ(program.WaitForExit(), 0u);
    return;
  }
  // After a key that clicks nothing, Alt+T: once its limit test has
  // logged, the key before it has been handled too (input is handled in
  // order). Not after a key that starts a run: input given while a run
  // holds the window is dropped.
  if (clicked.empty()) program.Press('T', {VK_MENU});
  // The run has ended once the unbuffered file's turn has logged its
  // error: after its size check in a write test.
  ASSERT_TRUE(WaitUntil([&] {
    const std::vector<std::u16string> lines = program.LogLines();
    const bool write = Count(lines, kSizeCheck) > 0;
    return Count(lines, kSecondCreation) > 0 &&
           Count(lines, kSizeCheck) == (write ? 2 : 0) && lines.size() >= 2 &&
           lines[lines.size() - 2].rfind(u"    ", 0) == 0;
  }));
  program.Settle();
  const std::vector<std::u16string> lines = program.LogLines();
  const int write_runs = Count(lines, kSizeCheck) / 2;
  const int all_runs = Count(lines, kFirstCreation);
  EXPECT_EQ(write_runs, clicked == "TntButton1" ? 1 : 0);
  EXPECT_EQ(all_runs - write_runs, clicked == "TntButton1" ? 0 : 1);
  EXPECT_TRUE(program.Running());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTest,
    ::testing::Values(
        KeyCase{"AltS_in_the_path_field",
                "edtNetworkPath",
                'S',
                {VK_MENU},
                "TntButton1"},
        KeyCase{
            "AltC_on_Start_test", "TntButton1", 'C', {VK_MENU}, "TntButton2"},
        KeyCase{"AltS_in_the_log", "mmLog", 'S', {VK_MENU}, "TntButton1"},
        KeyCase{"S_on_Test_limit", "TntButton3", 'S', {}, "TntButton1"},
        KeyCase{"T_on_Start_test", "TntButton1", 'T', {}, "TntButton3"},
        KeyCase{
            "Space_on_Start_test", "TntButton1", VK_SPACE, {}, "TntButton1"},
        KeyCase{"Space_on_Close", "TntButton2", VK_SPACE, {}, "TntButton2"},
        KeyCase{
            "Enter_on_Start_test", "TntButton1", VK_RETURN, {}, "TntButton1"},
        KeyCase{
            "Enter_on_Test_limit", "TntButton3", VK_RETURN, {}, "TntButton3"},
        KeyCase{"Enter_in_the_path_field", "edtNetworkPath", VK_RETURN, {}, ""},
        KeyCase{"Enter_in_the_log", "mmLog", VK_RETURN, {}, ""},
        KeyCase{"Esc_on_Start_test", "TntButton1", VK_ESCAPE, {}, ""},
        KeyCase{"Esc_in_the_log", "mmLog", VK_ESCAPE, {}, ""},
        KeyCase{"S_in_the_path_field", "edtNetworkPath", 'S', {}, ""},
        KeyCase{"X_on_Start_test", "TntButton1", 'X', {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowTest, OpensWithTheStoredLayout) {
  WindowProcess program;
  const zelwindow::FormDescription& layout = StoredLayout();

  RECT outer;
  ::GetWindowRect(program.form(), &outer);
  EXPECT_EQ(outer.left, 66);
  EXPECT_EQ(outer.top, 116);
  EXPECT_EQ(outer.right - outer.left, 369);
  EXPECT_EQ(outer.bottom - outer.top, 361);
  EXPECT_EQ(ClientOf(program.form()), (zelwindow::Size{361, 334}));
  EXPECT_EQ(TextOf(program.form()), u"ZEL network test");
  for (const zelwindow::ControlDescription& control : layout.controls) {
    SCOPED_TRACE(control.name);
    const HWND handle = program.Control(control.name);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(PlaceOf(handle), control.rect);
    if (control.kind != zelwindow::ControlKind::kRichEdit) {
      EXPECT_EQ(TextOf(handle), Widened(control.text));
    }
  }
  EXPECT_EQ(TextOf(program.Control("edtNetworkPath")), u"\\\\");
  EXPECT_EQ(program.LogLength(), 0);
  EXPECT_EQ(program.Focus(), program.Control("TntButton1"));
}

// What the executable carries: a GUI program (no console), its icon, its
// version and the manifest that asks for the current controls and for
// scaling the layout itself.
TEST(ProgramTest, GuiProgramWithIconVersionAndManifest) {
  const std::string_view icon =
      ProgramResource(L"MAINICON", MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  ASSERT_GE(icon.size(), 6u + 14u);
  // The one image of the icon group: 32 x 32 in 16 colours.
  EXPECT_EQ(static_cast<unsigned char>(icon[6]), 32);
  EXPECT_EQ(static_cast<unsigned char>(icon[7]), 32);
  EXPECT_EQ(static_cast<unsigned char>(icon[8]), 16);
  EXPECT_FALSE(ProgramResource(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16))
                   .empty());  // RT_VERSION
  const std::string_view manifest =
      ProgramResource(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"),
            std::string_view::npos);
  EXPECT_NE(manifest.find("<dpiAware"), std::string_view::npos);
  EXPECT_EQ(ProgramSubsystem(), IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

TEST(WindowTest, TabAndShiftTabCycleThroughTheTabOrder) {
  WindowProcess program;
  const std::vector<const char*> forward = {
      "edtNetworkPath", "TntButton2", "mmLog", "TntButton3", "TntButton1"};
  const std::vector<const char*> backward = {
      "TntButton3", "mmLog", "TntButton2", "edtNetworkPath", "TntButton1"};
  for (const char* next : forward) {
    program.Press(VK_TAB);
    EXPECT_TRUE(WaitUntil([&] {
      return program.Focus() == program.Control(next);
    })) << "Tab to "
        << next;
  }
  for (const char* next : backward) {
    program.Press(VK_TAB, {VK_SHIFT});
    EXPECT_TRUE(WaitUntil([&] {
      return program.Focus() == program.Control(next);
    })) << "Shift+Tab to "
        << next;
  }
}

TEST(WindowTest, TabAndEscInTheLogKeepItsTextAndTheWindow) {
  WindowProcess program;
  SetPath(program, kMissingFolder);
  program.TabTo("mmLog");
  program.Type(u"a note");
  ASSERT_TRUE(WaitUntil([&] { return program.LogLength() == 6; }));

  program.Press(VK_ESCAPE);
  program.Press(VK_TAB);
  ASSERT_TRUE(WaitUntil(
      [&] { return program.Focus() == program.Control("TntButton3"); }));
  program.Press(VK_TAB, {VK_SHIFT});
  ASSERT_TRUE(
      WaitUntil([&] { return program.Focus() == program.Control("mmLog"); }));
  program.Type(u"!");
  ASSERT_TRUE(WaitUntil([&] { return program.LogLength() == 7; }));

  EXPECT_TRUE(program.Running());
  // The next run's lines follow the typed text, each on a line of its own.
  program.ClickButton("TntButton3");
  const std::vector<std::u16string> lines = program.LogLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], u"a note!");
  EXPECT_EQ(lines[1], u"");
  EXPECT_EQ(lines[2], kFirstCreation);
}

// The screen's resolution that Wine gives the programs it starts after
// this, as a user sets it; put back when the object goes.
class ScreenResolution {
 public:
  explicit ScreenResolution(DWORD dpi) {
    ::RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr,
                      0, KEY_SET_VALUE, nullptr, &key_, nullptr);
    ::RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD,
                     reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
  }
  ~ScreenResolution() {
    ::RegDeleteValueW(key_, L"LogPixels");
    ::RegCloseKey(key_);
  }
  ScreenResolution(const ScreenResolution&) = delete;
  ScreenResolution& operator=(const ScreenResolution&) = delete;

 private:
  HKEY key_ = nullptr;
};

class ScaledLayoutTest : public ::testing::TestWithParam<int> {};

TEST_P(ScaledLayoutTest, LayoutScalesWithTheResolution) {
  const int dpi = GetParam();
  const ScreenResolution resolution(dpi);
  WindowProcess program;

  EXPECT_EQ(ClientOf(program.form()),
            zelwindow::Scaled(zelwindow::Size{361, 334}, dpi));
  for (const zelwindow::ControlDescription& control : StoredLayout().controls) {
    SCOPED_TRACE(control.name);
    const zelwindow::Rect scaled = zelwindow::Scaled(control.rect, dpi);
    const zelwindow::Rect place = PlaceOf(program.Control(control.name));
    EXPECT_EQ(place.left, scaled.left);
    EXPECT_EQ(place.top, scaled.top);
    // Labels are fitted to their text in the scaled font.
    if (!control.auto_size) EXPECT_EQ(place.width, scaled.width);
    if (!control.auto_size && !control.fit_height) {
      EXPECT_EQ(place.height, scaled.height);
    }
  }
  // The explanation still takes two lines of the larger font: more than
  // one, fewer than three (a font's line is about its size, or a little
  // less where the nearest size of a bitmap font is smaller).
  const int font = -zelwindow::Scaled(StoredLayout().font_height, dpi);
  const int height = PlaceOf(program.Control("TntLabel2")).height;
  EXPECT_GT(height, 1.5 * font);
  EXPECT_LT(height, 2.5 * font);
}

INSTANTIATE_TEST_SUITE_P(Dpi, ScaledLayoutTest,
                         ::testing::Values(120, 144, 192),
                         [](const auto& info) {
                           return std::to_string(info.param) + "dpi";
                         });

struct ResizeCase {
  const char* name;
  int wider;
  int taller;
};

void PrintTo(const ResizeCase& c, std::ostream* out) { *out << c.name; }

class ResizeTest : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(ResizeTest, ControlsFollowTheirAnchors) {
  const ResizeCase& resize = GetParam();
  WindowProcess program;
  ::SetWindowPos(program.form(), nullptr, 0, 0, 369 + resize.wider,
                 361 + resize.taller, SWP_NOMOVE | SWP_NOZORDER);
  program.Settle();

  const int w = 361 + resize.wider;
  const int h = 334 + resize.taller;
  ASSERT_EQ(ClientOf(program.form()), (zelwindow::Size{w, h}));
  // The layout table of the window, written out per control rather than
  // derived from the anchors.
  const std::pair<const char*, zelwindow::Rect> expected[] = {
      {"TntLabel1", {16, 16, 64, 13}},
      {"TntLabel2", {16, 40, w - 53, 26}},
      {"TntButton1", {16, 80, 75, 25}},
      {"edtNetworkPath", {96, 12, w - 112, 21}},
      {"TntButton2", {w - 89, h - 34, 75, 25}},
      {"mmLog", {16, 112, w - 32, h - 157}},
      {"TntButton3", {104, 80, 75, 25}}};
  for (const auto& [name, rect] : expected) {
    EXPECT_EQ(PlaceOf(program.Control(name)), rect) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ResizeTest,
    ::testing::Values(ResizeCase{"wider", 100, 0}, ResizeCase{"taller", 0, 100},
                      ResizeCase{"wider_and_taller", 100, 100},
                      ResizeCase{"narrower", -120, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Maximised, the log fills the taller window as it filled the smaller
// one: its end stays at the view's bottom with more of the log above it,
// not at the old height with blank space below it.
TEST(WindowTest, MaximisedLogGrowsAndKeepsItsEndAtTheBottom) {
  TempFolder folder;
  WindowProcess program;
  SetPath(program, folder.path());
  for (int run = 0; run < 3; ++run) program.ClickButton("TntButton1");
  const HWND log = program.Control("mmLog");
  const auto gap_below_end = [&] {
    return ClientOf(log).height - program.EndOfLogTop();
  };
  const int gap_before = gap_below_end();
  ASSERT_TRUE(program.EndOfLogInView());

  ::ShowWindow(program.form(), SW_MAXIMIZE);
  program.Settle();

  const zelwindow::Size client = ClientOf(program.form());
  ASSERT_GT(client.height, 334 + 200) << "not maximised";
  // Anchored on all four sides: 16 pixels to the right, 45 to the bottom.
  EXPECT_EQ(PlaceOf(log),
            (zelwindow::Rect{16, 112, client.width - 32, client.height - 157}));
  EXPECT_EQ(gap_below_end(), gap_before)
      << "the log's end is " << gap_below_end() << " pixels above the bottom "
      << "of the maximised view, was " << gap_before;
}

TEST(WindowTest, WriteTestsOnARealFolderAppendBlackLines) {
  TempFolder folder;
  WindowProcess program;
  SetPath(program, folder.path());

  program.ClickButton("TntButton1");
  program.ClickButton("TntButton1");

  const std::vector<ShownLine> run = Shown(zel_test::WholeWriteLog());
  std::vector<ShownLine> expected = run;
  expected.insert(expected.end(), run.begin(), run.end());
  EXPECT_EQ(program.ShownLines(), expected);
  EXPECT_EQ(SizeOfFile(folder.File("zeltest1.txt")), zel_test::kWriteTotal);
}

TEST(WindowTest, FailuresShowRedIndentedLines) {
  TempFolder folder;
  WindowProcess program;
  SetPath(program, folder.File("missing"));

  program.ClickButton("TntButton3");

  const std::vector<ShownLine> lines = program.ShownLines();
  ASSERT_EQ(lines.size(), 8u);
  for (int file = 0; file < 2; ++file) {
    const ShownLine* turn = &lines[4 * file];
    EXPECT_EQ(turn[0], (ShownLine{u"", kBlack}));
    EXPECT_EQ(turn[1].colour, kBlack);
    EXPECT_EQ(
        turn[2],
        (ShownLine{u"    Invalid file handle returned: 4294967295", kRed}));
    EXPECT_EQ(turn[3].text.substr(0, 13), u"    Error 3: ");
    EXPECT_EQ(turn[3].colour, kRed);
  }
}

TEST(WindowTest, LimitTestLogsEveryBlockScrollsAndFitsFourTimes) {
  TempFolder folder;
  WindowProcess program;
  SetPath(program, folder.path());

  program.ClickButton("TntButton3");
  EXPECT_TRUE(program.EndOfLogInView());

  EXPECT_EQ(program.ShownLines(), Shown(zel_test::WholeLimitLog()));
  // The log holds at least four whole limit runs of both files.
  const auto limit = static_cast<long long>(
      ::SendMessageW(program.Control("mmLog"), EM_GETLIMITTEXT, 0, 0));
  EXPECT_LE(4LL * program.LogLength(), limit);
}

struct CursorCase {
  const char* button;
  bool busy;
};

void PrintTo(const CursorCase& c, std::ostream* out) { *out << c.button; }

class CursorTest : public ::testing::TestWithParam<CursorCase> {};

// The program's cursor, as the system shows it over the program's window.
// Cursor handles are the process's own, so the hour-glass is told from the
// default cursor by its handle being another than before the click.
HCURSOR ProgramCursor() {
  CURSORINFO cursor{};
  cursor.cbSize = sizeof cursor;
  ::GetCursorInfo(&cursor);
  return cursor.hCursor;
}

// Puts the mouse over the window's own background (right of "Test limit"),
// where the window's default cursor shows, and returns that cursor.
HCURSOR DefaultCursorOver(const WindowProcess& program) {
  POINT point{250, 92};
  ::ClientToScreen(program.form(), &point);
  program.MoveMouseTo(point);
  WaitUntil([] { return ProgramCursor() != nullptr; });
  return ProgramCursor();
}

// Samples the cursor whenever the program answers a message during the run.
// It answers only where a run shows its progress, so a sample taken right
// after an answer that found the log part-written was taken while the run
// went on.
TEST_P(CursorTest, HourGlassDuringTheWriteTestOnly) {
  TempFolder folder;
  WindowProcess program;
  SetPath(program, folder.path());
  const HCURSOR normal = DefaultCursorOver(program);
  ASSERT_NE(normal, nullptr);
  // The run's whole log, and the empty line after its last line break.
  const zel_test::ExpectedLog run =
      std::string(GetParam().button) == "TntButton1"
          ? zel_test::WholeWriteLog()
          : zel_test::WholeLimitLog();
  const int final_lines = static_cast<int>(run.lines().size()) + 1;
  const HWND log = program.Control("mmLog");
  auto line_count = [&] {
    DWORD_PTR count = 0;
    ::SendMessageTimeoutW(log, EM_GETLINECOUNT, 0, 0, SMTO_NORMAL, 60000,
                          &count);
    return static_cast<int>(count);
  };

  ::PostMessageW(program.Control(GetParam().button), BM_CLICK, 0, 0);
  int during = 0;
  int changed = 0;
  for (int lines = line_count(); lines < final_lines; lines = line_count()) {
    const HCURSOR cursor = ProgramCursor();
    if (lines > 1) {
      ++during;
      if (cursor != normal) ++changed;
    }
  }
  program.Settle();

  EXPECT_GT(during, 0);
  EXPECT_EQ(changed, GetParam().busy ? during : 0);
  EXPECT_EQ(ProgramCursor(), normal);
}

INSTANTIATE_TEST_SUITE_P(Buttons, CursorTest,
                         ::testing::Values(CursorCase{"TntButton1", true},
                                           CursorCase{"TntButton3", false}),
                         [](const auto& info) {
                           return std::string(info.param.button);
                         });

// The full view's error is the one exception that no test catches and a
// real folder can give: the log is made small here.
TEST(WindowTest, FullLogEndsTheRunInTheErrorBoxAndTheWindowWorksOn) {
  TempFolder folder;
  WindowProcess program;
  SetPath(program, folder.path());
  const HWND log = program.Control("mmLog");
  const HCURSOR normal = DefaultCursorOver(program);
  constexpr int kSmallLimit = 200;
  ::SendMessageW(log, EM_EXLIMITTEXT, 0, kSmallLimit);

  ::PostMessageW(program.Control("TntButton1"), BM_CLICK, 0, 0);
  HWND box = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    box = FindErrorBox(program, u"Zelnetworktest");
    return box != nullptr;
  }));

  const BoxContents contents = ReadBox(box);
  EXPECT_EQ(contents.text, u"RichEdit line insertion error.");
  EXPECT_EQ(contents.buttons, std::vector<std::u16string>{u"OK"});
  EXPECT_TRUE(contents.has_icon);
  EXPECT_EQ(ProgramCursor(), normal);
  // The run ended at the first line that did not fit; the lines before it
  // stay, whole.
  const int length = program.LogLength();
  EXPECT_LE(length, kSmallLimit);
  EXPECT_GT(length, kSmallLimit - 40);
  const std::vector<ShownLine> run = Shown(zel_test::WholeWriteLog());
  const std::vector<ShownLine> shown = program.ShownLines();
  ASSERT_LT(shown.size(), run.size());
  EXPECT_EQ(shown,
            std::vector<ShownLine>(run.begin(), run.begin() + shown.size()));

  ::SendMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(box); }));

  // The window works on: with room again, the next click runs a whole test
  // below the lines of the interrupted one.
  ::SendMessageW(log, EM_EXLIMITTEXT, 0, 1 << 20);
  program.ClickButton("TntButton1");
  const std::vector<ShownLine> after = program.ShownLines();
  ASSERT_EQ(after.size(), shown.size() + run.size());
  EXPECT_EQ(std::vector<ShownLine>(after.begin() + shown.size(), after.end()),
            run);
  EXPECT_EQ(FindErrorBox(program, u"Zelnetworktest"), nullptr);
}

struct CloseCase {
  const char* name;
  bool title_bar;  // the close button of the title bar, else keys
  WORD key;
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class CloseTest : public ::testing::TestWithParam<CloseCase> {};

TEST_P(CloseTest, EndsTheProgramWithExitCodeZero) {
  WindowProcess program;
  SetPath(program, kMissingFolder);
  program.ClickButton("TntButton3");  // whatever the log holds
  if (GetParam().title_bar) {
    RECT outer;
    ::GetWindowRect(program.form(), &outer);
    // The close button, the last of the title bar's buttons.
    const int frame = ::GetSystemMetrics(SM_CXSIZEFRAME);
    const int button = ::GetSystemMetrics(SM_CXSIZE);
    program.ClickAt({outer.right - frame - button / 2,
                     outer.top + frame + ::GetSystemMetrics(SM_CYCAPTION) / 2});
  } else {
    program.Press(GetParam().key, {VK_MENU});
  }
  EXPECT_EQ(program.WaitForExit(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ways, CloseTest,
                         ::testing::Values(CloseCase{"AltC", false, 'C'},
                                           CloseCase{"AltF4", false, VK_F4},
                                           CloseCase{"TitleBar", true, 0}),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace win32_test
