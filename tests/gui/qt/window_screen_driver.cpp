// The real window on a real display, driven as a user drives it, for the
// screen tests (tests/gui/common/window_screen_test.sh) and the README's
// picture (tools/make_screenshot.sh). Clicks into the path field and types
// FOLDER, then:
//   window_screen_driver limit FOLDER
//     prints where the insides of the log view and the path field are on
//     the screen ("log X Y W H", "path X Y W H"), where "&Start test" is
//     ("start X Y W H") and the window's X window ("window-id ID"), clicks
//     "&Test limit" and, when the run has ended, prints "done" and the
//     log's line count; then, once input queued meanwhile has had 2 s to
//     take effect, "after", the line count and whether the window is still
//     open (1 or 0); then, once the window has been closed, "closed".
//   window_screen_driver ask-to-close ID
//     asks the X window ID to close, as a window manager does when its
//     close button is clicked.
//   window_screen_driver write FOLDER
//     clicks "&Start test", and when the run has ended and is painted
//     prints where the window is ("window X Y W H"); ends at a line on
//     standard input.
#include <xcb/xcb.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "gui/qt/uMain.h"
#include "netwrite/system/file_api.h"

namespace {

void PrintPlace(const char* name, const QWidget* widget) {
  const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
  std::printf("%s %d %d %d %d\n", name, origin.x(), origin.y(), widget->width(),
              widget->height());
  std::fflush(stdout);
}

void Click(TfrmMain& form, const char* button) {
  QTest::mouseClick(form.findChild<QPushButton*>(button), Qt::LeftButton);
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 0,
                      static_cast<std::uint16_t>(std::strlen(name)), name),
      nullptr);
  const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
  std::free(reply);
  return atom;
}

// What a window manager sends a window whose close button was clicked
// (ICCCM's WM_DELETE_WINDOW). It reaches the window however busy its
// thread is; the window takes it when it reads its queue.
// The X server drops the requests it has not read yet from a client that
// has hung up, and this one hangs up right after sending: it waits for the
// server's answer to the request first, so that the message has gone out.
int AskToClose(xcb_window_t window) {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  bool sent = xcb_connection_has_error(connection) == 0;
  if (sent) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom(connection, "WM_PROTOCOLS");
    message.data.data32[0] = Atom(connection, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_generic_error_t* error = xcb_request_check(
        connection,
        xcb_send_event_checked(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char*>(&message)));
    // A checked request that failed, or a connection that broke first.
    sent = error == nullptr && xcb_connection_has_error(connection) == 0;
    std::free(error);
  }
  xcb_disconnect(connection);
  return sent ? 0 : 1;
}

int LogLines(const QPlainTextEdit* log) {
  return log->document()->blockCount() - 1;
}

int LimitTest(TfrmMain& form) {
  const auto* log = form.findChild<QPlainTextEdit*>("mmLog");
  PrintPlace("log", log->viewport());
  PrintPlace("path", form.findChild<QLineEdit*>("edtNetworkPath"));
  PrintPlace("start", form.findChild<QPushButton*>("TntButton1"));
  std::printf("window-id %llu\n",
              static_cast<unsigned long long>(form.winId()));
  std::fflush(stdout);
  Click(form, "TntButton3");  // returns when the run has ended
  std::printf("done %d\n", LogLines(log));
  std::fflush(stdout);
  QTest::qWait(2000);
  std::printf("after %d %d\n", LogLines(log), form.isVisible() ? 1 : 0);
  std::fflush(stdout);
  if (!form.isVisible()) return 0;
  if (!QTest::qWaitFor([&] { return !form.isVisible(); }, 60000)) return 1;
  std::printf("closed\n");
  std::fflush(stdout);
  return 0;
}

int WriteTest(TfrmMain& form) {
  Click(form, "TntButton1");  // returns when the run has ended
  QTest::qWait(500);          // the last paint
  PrintPlace("window", &form);
  std::string line;
  std::getline(std::cin, line);
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 3 && std::strcmp(argv[1], "ask-to-close") == 0) {
    return AskToClose(
        static_cast<xcb_window_t>(std::strtoul(argv[2], nullptr, 10)));
  }
  QApplication application(argc, argv);
  const bool limit = argc == 3 && std::strcmp(argv[1], "limit") == 0;
  const bool write = argc == 3 && std::strcmp(argv[1], "write") == 0;
  if (!limit && !write) {
    std::fprintf(stderr,
                 "usage: window_screen_driver limit|write FOLDER\n"
                 "       window_screen_driver ask-to-close WINDOW_ID\n");
    return 2;
  }
  netwrite::UseUserCharacterSet();
  TfrmMain form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  // No window manager gives it the keyboard: keys typed on the display go
  // to the active window.
  form.activateWindow();
  if (!QTest::qWaitForWindowActive(&form)) return 1;
  auto* path = form.findChild<QLineEdit*>("edtNetworkPath");
  QTest::mouseClick(path, Qt::LeftButton);
  path->selectAll();
  QTest::keyClicks(path, QString::fromLocal8Bit(argv[2]));
  QTest::qWait(200);  // the typed text painted
  return limit ? LimitTest(form) : WriteTest(form);
}
