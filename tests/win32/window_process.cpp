#include "tests/win32/window_process.h"

#include <richedit.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <thread>

#include "tests/win32/mouse_input.h"

namespace win32_test {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(5);
constexpr UINT kPatienceMs = 60000;

// Where the build put the program, relative to this test program's folder
// (given by the build), so that the tests find it under Wine and on Windows.
std::wstring ProgramPath() {
  wchar_t own[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, own, MAX_PATH);
  std::wstring path(own, length);
  path.erase(path.find_last_of(L"\\/") + 1);
  for (const char c : std::string(ZEL_WINDOW_EXE_RELATIVE)) {
    path.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
  }
  return path;
}

struct WindowSearch {
  DWORD process_id;
  const wchar_t* class_name;
  const wchar_t* title;  // nullptr: any
  HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM l_param) {
  auto* search = reinterpret_cast<WindowSearch*>(l_param);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  wchar_t class_name[64] = {};
  ::GetClassNameW(window, class_name, 64);
  if (owner != search->process_id || !::IsWindowVisible(window) ||
      std::wstring(class_name) != search->class_name) {
    return TRUE;
  }
  if (search->title) {
    wchar_t title[256] = {};
    ::GetWindowTextW(window, title, 256);
    if (std::wstring(title) != search->title) return TRUE;
  }
  search->found = window;
  return FALSE;
}

HWND FindTopLevel(DWORD process_id, const wchar_t* class_name,
                  const wchar_t* title) {
  WindowSearch search{process_id, class_name, title, nullptr};
  ::EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

INPUT KeyInput(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

std::u16string FromWide(const wchar_t* text, std::size_t length) {
  return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}

}  // namespace

void PrintTo(const ShownLine& line, std::ostream* out) {
  *out << "rgb(" << int(GetRValue(line.colour)) << ','
       << int(GetGValue(line.colour)) << ',' << int(GetBValue(line.colour))
       << ") \"";
  for (const char16_t c : line.text) {
    if (c >= 0x20 && c < 0x7F) {
      *out << static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
      *out << escaped;
    }
  }
  *out << '"';
}

bool WaitUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}

HMODULE ProgramResources() {
  static const HMODULE module = ::LoadLibraryExW(
      ProgramPath().c_str(), nullptr,
      LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) throw std::runtime_error("cannot read the program");
  return module;
}

std::string_view ProgramResource(const wchar_t* name, const wchar_t* type) {
  const HMODULE module = ProgramResources();
  const HRSRC found = ::FindResourceW(module, name, type);
  const HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
  if (loaded == nullptr) return {};
  return std::string_view(static_cast<const char*>(::LockResource(loaded)),
                          ::SizeofResource(module, found));
}

WORD ProgramSubsystem() {
  const HANDLE file =
      ::CreateFileW(ProgramPath().c_str(), GENERIC_READ, FILE_SHARE_READ,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  std::vector<char> head(4096);
  DWORD read = 0;
  ::ReadFile(file, head.data(), static_cast<DWORD>(head.size()), &read,
             nullptr);
  ::CloseHandle(file);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(head.data());
  if (read < sizeof *dos || dos->e_lfanew + sizeof(IMAGE_NT_HEADERS64) > read) {
    return 0;
  }
  const auto* nt =
      reinterpret_cast<const IMAGE_NT_HEADERS64*>(head.data() + dos->e_lfanew);
  return nt->OptionalHeader.Subsystem;
}

const zelwindow::FormDescription& StoredLayout() {
  static const zelwindow::FormDescription layout =
      zelwindow::ParseFormDescription(ProgramResource(L"TFRMMAIN", RT_RCDATA));
  return layout;
}

class WindowProcess::RemoteBuffer {
 public:
  RemoteBuffer(HANDLE process, std::size_t size)
      : process_(process),
        address_(::VirtualAllocEx(process, nullptr, size,
                                  MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {
    if (address_ == nullptr) throw std::runtime_error("VirtualAllocEx failed");
  }
  ~RemoteBuffer() { ::VirtualFreeEx(process_, address_, 0, MEM_RELEASE); }
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;

  void* address() const { return address_; }
  LPARAM param() const { return reinterpret_cast<LPARAM>(address_); }
  void Write(const void* data, std::size_t size, std::size_t offset = 0) const {
    ::WriteProcessMemory(process_, static_cast<char*>(address_) + offset, data,
                         size, nullptr);
  }
  void Read(void* data, std::size_t size, std::size_t offset = 0) const {
    ::ReadProcessMemory(process_, static_cast<char*>(address_) + offset, data,
                        size, nullptr);
  }

 private:
  HANDLE process_;
  void* address_;
};

WindowProcess::WindowProcess() {
  std::wstring command = L"\"" + ProgramPath() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &startup, &process_)) {
    throw std::runtime_error("cannot start ZELNetworkTest.exe");
  }
  process_id_ = process_.dwProcessId;
  thread_id_ = process_.dwThreadId;
  WaitUntil([this] {
    form_ = FindTopLevel(process_id_, L"TfrmMain", nullptr);
    return form_ != nullptr || !Running();
  });
  if (form_ == nullptr) throw std::runtime_error("the window did not show");
  ::WaitForInputIdle(process_.hProcess, kPatienceMs);
  Settle();
}

WindowProcess::~WindowProcess() {
  if (Running()) {
    ::PostMessageW(form_, WM_CLOSE, 0, 0);
    if (::WaitForSingleObject(process_.hProcess, kPatienceMs) !=
        WAIT_OBJECT_0) {
      ::TerminateProcess(process_.hProcess, 1);
    }
  }
  ::CloseHandle(process_.hThread);
  ::CloseHandle(process_.hProcess);
}

HWND WindowProcess::Control(std::string_view name) const {
  const auto& controls = StoredLayout().controls;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].name == name) {
      // The program numbers its controls from 100 in the layout's order.
      return ::GetDlgItem(form_, static_cast<int>(100 + i));
    }
  }
  return nullptr;
}

HWND WindowProcess::Focus() const {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!::GetGUIThreadInfo(thread_id_, &info)) return nullptr;
  return info.hwndFocus;
}

void WindowProcess::Settle() const {
  DWORD_PTR result = 0;
  ::SendMessageTimeoutW(form_, WM_NULL, 0, 0, SMTO_NORMAL, kPatienceMs,
                        &result);
}

void WindowProcess::Press(WORD key,
                          std::initializer_list<WORD> modifiers) const {
  std::vector<INPUT> inputs;
  for (const WORD modifier : modifiers)
    inputs.push_back(KeyInput(modifier, false));
  inputs.push_back(KeyInput(key, false));
  inputs.push_back(KeyInput(key, true));
  for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it) {
    inputs.push_back(KeyInput(*it, true));
  }
  ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void WindowProcess::Type(std::u16string_view text) const {
  for (const char16_t c : text) {
    INPUT inputs[2] = {};
    for (int i = 0; i < 2; ++i) {
      inputs[i].type = INPUT_KEYBOARD;
      inputs[i].ki.wScan = c;
      inputs[i].ki.dwFlags = KEYEVENTF_UNICODE | (i ? KEYEVENTF_KEYUP : 0);
    }
    ::SendInput(2, inputs, sizeof(INPUT));
  }
}

void WindowProcess::ClickAt(POINT point) const { win32_test::ClickAt(point); }

void WindowProcess::MoveMouseTo(POINT point) const {
  INPUT input = win32_test::MouseInput(point, 0);
  ::SendInput(1, &input, sizeof(INPUT));
}

void WindowProcess::TabTo(std::string_view name) const {
  const HWND target = Control(name);
  for (int presses = 0; presses < 8 && Focus() != target; ++presses) {
    const HWND before = Focus();
    Press(VK_TAB);
    WaitUntil([&] { return Focus() != before; });
  }
}

void WindowProcess::ClickButton(std::string_view name) const {
  DWORD_PTR result = 0;
  ::SendMessageTimeoutW(Control(name), BM_CLICK, 0, 0, SMTO_NORMAL,
                        kPatienceMs * 5, &result);
}

int WindowProcess::LogLength() const {
  RemoteBuffer query(process_.hProcess, sizeof(GETTEXTLENGTHEX));
  const GETTEXTLENGTHEX how{GTL_NUMCHARS, 1200};
  query.Write(&how, sizeof how);
  DWORD_PTR length = 0;
  ::SendMessageTimeoutW(Control("mmLog"), EM_GETTEXTLENGTHEX,
                        reinterpret_cast<WPARAM>(query.address()), 0,
                        SMTO_NORMAL, kPatienceMs, &length);
  return static_cast<int>(length);
}

std::vector<std::u16string> WindowProcess::LogLines() const {
  const std::size_t capacity = static_cast<std::size_t>(LogLength()) + 1;
  RemoteBuffer text(process_.hProcess, capacity * sizeof(wchar_t));
  RemoteBuffer how(process_.hProcess, sizeof(GETTEXTEX));
  GETTEXTEX request{};
  request.cb = static_cast<DWORD>(capacity * sizeof(wchar_t));
  request.flags = GT_DEFAULT;  // paragraph breaks as CR
  request.codepage = 1200;
  how.Write(&request, sizeof request);
  DWORD_PTR copied = 0;
  ::SendMessageTimeoutW(Control("mmLog"), EM_GETTEXTEX,
                        reinterpret_cast<WPARAM>(how.address()), text.param(),
                        SMTO_NORMAL, kPatienceMs, &copied);
  std::wstring local(copied, L'\0');
  text.Read(local.data(), copied * sizeof(wchar_t));
  std::vector<std::u16string> lines(1);
  for (const wchar_t c : local) {
    if (c == L'\r') {
      lines.emplace_back();
    } else {
      lines.back().push_back(static_cast<char16_t>(c));
    }
  }
  return lines;
}

std::vector<ShownLine> WindowProcess::ShownLines() const {
  const std::vector<std::u16string> lines = LogLines();
  std::vector<ShownLine> shown;
  RemoteBuffer format(process_.hProcess, sizeof(CHARFORMAT2W));
  const HWND log = Control("mmLog");
  // The colour of the text selected from `from` to `to`, if it has one.
  auto colour_of = [&](int from, int to) -> std::optional<COLORREF> {
    ::SendMessageW(log, EM_SETSEL, from, to);
    CHARFORMAT2W query{};
    query.cbSize = sizeof query;
    format.Write(&query, sizeof query);
    ::SendMessageW(log, EM_GETCHARFORMAT, SCF_SELECTION, format.param());
    format.Read(&query, sizeof query);
    if (!(query.dwMask & CFM_COLOR)) return std::nullopt;  // mixed colours
    return (query.dwEffects & CFE_AUTOCOLOR) ? ::GetSysColor(COLOR_WINDOWTEXT)
                                             : query.crTextColor;
  };
  // Each selection below would otherwise repaint the visible view.
  ::SendMessageW(log, WM_SETREDRAW, FALSE, 0);
  // A log all in one colour is read in one go; a long one would otherwise
  // take two messages a line.
  const std::optional<COLORREF> whole = colour_of(0, LogLength());
  int start = 0;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    // The first character of the line, or its line break when it is empty.
    const std::optional<COLORREF> colour =
        whole ? whole : colour_of(start, start + 1);
    shown.push_back({lines[i], colour.value_or(CLR_INVALID)});
    start += static_cast<int>(lines[i].size()) + 1;
  }
  ::SendMessageW(log, EM_SETSEL, start, start);
  ::SendMessageW(log, WM_SETREDRAW, TRUE, 0);
  ::InvalidateRect(log, nullptr, TRUE);
  return shown;
}

int WindowProcess::EndOfLogTop() const {
  RemoteBuffer point(process_.hProcess, sizeof(POINTL));
  // The last character's place in the view (the final line break's).
  ::SendMessageW(Control("mmLog"), EM_POSFROMCHAR,
                 reinterpret_cast<WPARAM>(point.address()), LogLength() - 1);
  POINTL where{};
  point.Read(&where, sizeof where);
  return where.y;
}

bool WindowProcess::EndOfLogInView() const {
  const int top = EndOfLogTop();
  RECT client;
  ::GetClientRect(Control("mmLog"), &client);
  return top >= 0 && top < client.bottom;
}

DWORD WindowProcess::WaitForExit() const {
  if (::WaitForSingleObject(process_.hProcess, kPatienceMs) != WAIT_OBJECT_0) {
    return STILL_ACTIVE;
  }
  DWORD code = STILL_ACTIVE;
  ::GetExitCodeProcess(process_.hProcess, &code);
  return code;
}

bool WindowProcess::Running() const {
  return ::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
}

HWND FindErrorBox(const WindowProcess& program, const std::u16string& title) {
  return FindTopLevel(program.process_id(), L"#32770",
                      reinterpret_cast<const wchar_t*>(title.c_str()));
}

namespace {

BOOL CALLBACK ReadBoxChild(HWND child, LPARAM l_param) {
  auto* contents = reinterpret_cast<BoxContents*>(l_param);
  wchar_t class_name[64] = {};
  ::GetClassNameW(child, class_name, 64);
  wchar_t text[1024] = {};
  const int length = ::GetWindowTextW(child, text, 1024);
  const std::wstring kind(class_name);
  if (kind == L"Button") {
    contents->buttons.push_back(FromWide(text, length));
  } else if (kind == L"Static") {
    if ((::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      contents->has_icon = true;
    } else if (length > 0) {
      contents->text = FromWide(text, length);
    }
  }
  return TRUE;
}

}  // namespace

BoxContents ReadBox(HWND box) {
  BoxContents contents;
  ::EnumChildWindows(box, ReadBoxChild, reinterpret_cast<LPARAM>(&contents));
  return contents;
}

}  // namespace win32_test
