#include "gui/common/main_form.h"

#include <exception>

#include "gui/common/thread_placement.h"
#include "netwrite/limit_run.h"
#include "netwrite/write_run.h"

namespace zelwindow {

std::optional<Command> CommandForHandler(std::string_view handler) {
  for (const ButtonCommand& bound : kButtonCommands) {
    if (bound.handler == handler) return bound.command;
  }
  return std::nullopt;
}

void RunTest(Command command, std::u16string_view path, netwrite::LogSink& log,
             netwrite::FileApi& files) {
  // The run's file calls go to a worker that follows this thread (see
  // WorkerFileApi); held on one processor, this thread does not wander
  // off to another each time it waits, with the worker after it.
  const ProcessorHold hold;
  switch (command) {
    case Command::kWriteTest:
      netwrite::RunWriteTest(path, log, files);
      return;
    case Command::kLimitTest:
      netwrite::RunLimitTest(path, log, files);
      return;
    case Command::kClose:
      return;
  }
}

std::optional<std::u16string> RunCatchingException(
    const std::function<void()>& run, netwrite::FileApi& files) {
  try {
    run();
  } catch (const std::exception& e) {
    return files.Widen(e.what());
  } catch (...) {
    return u"Unknown exception";
  }
  return std::nullopt;
}

}  // namespace zelwindow
