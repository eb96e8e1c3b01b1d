// What the main window does, whatever toolkit draws it: the command behind
// each of its three buttons, which command shows the busy cursor, how a
// command runs and how an exception that escapes it becomes the error
// box's message, the log's two colours and how often a run paints. Each
// window maps its controls and events onto this.
#ifndef GUI_COMMON_MAIN_FORM_H_
#define GUI_COMMON_MAIN_FORM_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "netwrite/log_sink.h"
#include "netwrite/system/file_api.h"

namespace zelwindow {

// The commands behind "&Start test", "&Close" and "&Test limit".
enum class Command { kWriteTest, kClose, kLimitTest };

// The click handler that the stored layouts bind to each button, with its
// command.
struct ButtonCommand {
  std::string_view handler;
  Command command;
};
inline constexpr ButtonCommand kButtonCommands[] = {
    {"TntButton1Click", Command::kWriteTest},
    {"TntButton2Click", Command::kClose},
    {"TntButton3Click", Command::kLimitTest},
};

// The command bound to a click handler's name, if any.
std::optional<Command> CommandForHandler(std::string_view handler);

// The write test shows the busy cursor over the window while it runs; the
// limit test, which logs every block as it goes, does not.
constexpr bool ShowsBusyCursor(Command command) {
  return command == Command::kWriteTest;
}

// Runs a test command on the folder the path field names, logging to `log`.
void RunTest(Command command, std::u16string_view path, netwrite::LogSink& log,
             netwrite::FileApi& files);

// Runs `run`. An exception that escapes it ends it and comes back as the
// error box's message: its text in the user's 8-bit character set made
// wide, or "Unknown exception" for one that carries no text.
std::optional<std::u16string> RunCatchingException(
    const std::function<void()>& run, netwrite::FileApi& files);

// The log's colours: ordinary lines black, errors red, whatever the
// system's text colour is.
struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};
inline constexpr Rgb kLineColour{0, 0, 0};
inline constexpr Rgb kErrorColour{255, 0, 0};
constexpr Rgb LineColour(bool error) {
  return error ? kErrorColour : kLineColour;
}

// How often a run shows its newest lines: often enough for the log to look
// live, seldom enough that catching the view up costs little next to
// appending a line.
inline constexpr std::chrono::milliseconds kRepaintInterval{50};

}  // namespace zelwindow

#endif  // GUI_COMMON_MAIN_FORM_H_
