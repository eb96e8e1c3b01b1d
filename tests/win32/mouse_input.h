// Mouse input as a user gives it, through the system's input queue.
#ifndef TESTS_WIN32_MOUSE_INPUT_H_
#define TESTS_WIN32_MOUSE_INPUT_H_

#include <windows.h>

namespace win32_test {

// A mouse event at a point of the screen, in SendInput's absolute units.
inline INPUT MouseInput(POINT point, DWORD buttons) {
  const int width = ::GetSystemMetrics(SM_CXSCREEN);
  const int height = ::GetSystemMetrics(SM_CYSCREEN);
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = (point.x * 65535 + width / 2) / (width - 1);
  input.mi.dy = (point.y * 65535 + height / 2) / (height - 1);
  input.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | buttons;
  return input;
}

// A left click at a point of the screen.
inline void ClickAt(POINT point) {
  INPUT inputs[3] = {MouseInput(point, 0),
                     MouseInput(point, MOUSEEVENTF_LEFTDOWN),
                     MouseInput(point, MOUSEEVENTF_LEFTUP)};
  ::SendInput(3, inputs, sizeof(INPUT));
}

}  // namespace win32_test

#endif  // TESTS_WIN32_MOUSE_INPUT_H_
