// The real ZELNetworkTest.exe as a separate process, driven the way a user
// drives it: keys and mouse clicks through the system's input, and its
// controls read through user32 messages. The rich edit's messages carry
// pointers, so their structures live in the program's own memory.
#ifndef TESTS_WIN32_WINDOW_PROCESS_H_
#define TESTS_WIN32_WINDOW_PROCESS_H_

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/common/form_description.h"

namespace win32_test {

// One line of the log view as it shows: its text and its colour.
struct ShownLine {
  std::u16string text;
  COLORREF colour = 0;

  bool operator==(const ShownLine&) const = default;
};
void PrintTo(const ShownLine& line, std::ostream* out);

// Long enough for a cold Wine on a busy two-core machine; every wait ends
// as soon as what it waits for has happened.
inline constexpr std::chrono::seconds kPatience{60};

// Polls `done` until it holds or kPatience has passed; true if it held.
bool WaitUntil(const std::function<bool()>& done);

// The stored layout the program was built with (uMain.layout), read from
// its resources.
const zelwindow::FormDescription& StoredLayout();

// A resource of the program's executable; empty when it has none.
std::string_view ProgramResource(const wchar_t* name, const wchar_t* type);

// The subsystem the program's executable asks for (IMAGE_SUBSYSTEM_...).
WORD ProgramSubsystem();

class WindowProcess {
 public:
  // Starts the program and waits until its window is shown.
  WindowProcess();
  // Ends the program if it still runs.
  ~WindowProcess();
  WindowProcess(const WindowProcess&) = delete;
  WindowProcess& operator=(const WindowProcess&) = delete;

  HWND form() const { return form_; }
  // The control of that name in the stored layout.
  HWND Control(std::string_view name) const;
  // The control that has the keyboard focus in the program.
  HWND Focus() const;
  // Waits until the program is waiting for input: every message sent or
  // posted before has been handled.
  void Settle() const;

  // Keys through the system's input, as typed: a virtual key with the
  // modifier keys held (VK_MENU for Alt, VK_SHIFT).
  void Press(WORD key, std::initializer_list<WORD> modifiers = {}) const;
  // Types the text into the focused control, character by character.
  void Type(std::u16string_view text) const;
  // A left click at a point of the screen.
  void ClickAt(POINT screen_point) const;
  // Moves the mouse to a point of the screen.
  void MoveMouseTo(POINT screen_point) const;
  // Brings the focus to a control by pressing Tab from "Start test", where
  // it is at the start.
  void TabTo(std::string_view name) const;

  // Clicks a button as the mouse does, and waits until the click's handler
  // has returned.
  void ClickButton(std::string_view name) const;

  // The log view's text, line by line as it shows (the text ends with a
  // line break, so a log of n lines reads as n lines and an empty one).
  std::vector<std::u16string> LogLines() const;
  // The lines with their colours; empty lines included (colour of the
  // line break).
  std::vector<ShownLine> ShownLines() const;
  // The number of characters in the log view, a line break counting one.
  int LogLength() const;
  // Whether the end of the log view's text is inside its visible area.
  bool EndOfLogInView() const;
  // Where the line of the log's last line break starts in the view, in
  // pixels from the top of its inside (beyond its height when below it).
  int EndOfLogTop() const;

  // Waits for the program to end; its exit code.
  DWORD WaitForExit() const;
  bool Running() const;
  DWORD thread_id() const { return thread_id_; }
  DWORD process_id() const { return process_id_; }

 private:
  // Memory in the program's process for a message's structure.
  class RemoteBuffer;

  PROCESS_INFORMATION process_{};
  DWORD process_id_ = 0;
  DWORD thread_id_ = 0;
  HWND form_ = nullptr;
};

// The error box of the program, if it shows: a top-level dialog of the
// process with that title.
HWND FindErrorBox(const WindowProcess& program, const std::u16string& title);

// What an error box shows.
struct BoxContents {
  std::u16string text;
  std::vector<std::u16string> buttons;
  bool has_icon = false;
};
BoxContents ReadBox(HWND box);

}  // namespace win32_test

#endif  // TESTS_WIN32_WINDOW_PROCESS_H_
