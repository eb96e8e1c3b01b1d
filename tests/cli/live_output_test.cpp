// The batched output: lines reach a reader without a write per line, also
// while the logging thread is blocked, and a failed output is kept.
#include "cli/live_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

#include "cli/printer.h"
#include "cli/standard_streams.h"
#include "tests/support/child_process.h"

namespace {

// Far beyond the delivery delay: only a line that never comes waits this
// long, so the figure bounds a hang, not a speed.
constexpr int kNeverMs = 10000;

class Pipe {
 public:
  Pipe() {
    int fds[2];
    if (::pipe(fds) == 0) {
      read_end_ = fds[0];
      write_end_ = fds[1];
    }
  }
  ~Pipe() {
    CloseReadEnd();
    CloseWriteEnd();
  }
  int read_end() const { return read_end_; }
  int write_end() const { return write_end_; }
  void CloseReadEnd() {
    if (read_end_ >= 0) ::close(read_end_);
    read_end_ = -1;
  }
  void CloseWriteEnd() {
    if (write_end_ >= 0) ::close(write_end_);
    write_end_ = -1;
  }

  // What has arrived once something arrives, or "" if nothing does.
  std::string ReadWhenReady() {
    pollfd request = {read_end_, POLLIN, 0};
    if (::poll(&request, 1, kNeverMs) != 1) return "";
    char buffer[4096];
    const ssize_t n = ::read(read_end_, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : "";
  }

 private:
  int read_end_ = -1;
  int write_end_ = -1;
};

// The line that announces a block must be readable while the write it
// announces hangs: here the logging thread logs it and then does nothing
// at all until the reader has it.
TEST(LiveOutputTest, LineArrivesWhileTheLoggingThreadIsBlocked) {
  Pipe pipe;
  cli::LiveOutput out(pipe.write_end());
  cli::LinePrinter printer(out, cli::OutputForm::kPlain);
  printer.AddLog(u"Writing block (512)", true, false);
  // "Blocked": no further call into the output until the line is read.
  EXPECT_EQ(pipe.ReadWhenReady(), "    Writing block (512)\n");
  EXPECT_EQ(out.Finish(), 0);
}

TEST(LiveOutputTest, EveryLineArrivesInOrderByTheEnd) {
  Pipe pipe;
  std::string received;
  std::thread reader([&] {
    char buffer[65536];
    for (ssize_t n; (n = ::read(pipe.read_end(), buffer, sizeof buffer)) > 0;) {
      received.append(buffer, static_cast<std::size_t>(n));
    }
  });
  std::string expected;
  {
    cli::LiveOutput out(pipe.write_end());
    for (int i = 0; i < 20000; ++i) {
      const std::string line = "line " + std::to_string(i) + "\n";
      out.Put(line);
      expected += line;
    }
    EXPECT_EQ(out.Finish(), 0);
  }
  pipe.CloseWriteEnd();  // the reader's end of file
  reader.join();
  EXPECT_EQ(received, expected);
}

// A reader that went away: the error is kept, later lines are refused with
// OutputFailed, and Finish reports it.
TEST(LiveOutputTest, FailedOutputIsKeptAndRefusesLaterLines) {
  std::signal(SIGPIPE, SIG_IGN);
  Pipe pipe;
  pipe.CloseReadEnd();
  cli::LiveOutput out(pipe.write_end());
  out.Put("lost\n");
  EXPECT_EQ(out.Finish(), EPIPE);
}

TEST(LiveOutputTest, PutThrowsOnceTheFlusherHasSeenTheFailure) {
  std::signal(SIGPIPE, SIG_IGN);
  Pipe pipe;
  pipe.CloseReadEnd();
  cli::LiveOutput out(pipe.write_end(), false, std::chrono::milliseconds(1));
  out.Put("lost\n");
  bool refused = false;
  // The flusher finds the failure within a few milliseconds; until then
  // lines are still taken.
  for (int i = 0; i < kNeverMs && !refused; ++i) {
    try {
      out.Put("later\n");
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } catch (const cli::OutputFailed& e) {
      refused = true;
      EXPECT_EQ(e.error_code(), EPIPE);
      EXPECT_EQ(std::string(e.what()),
                "cannot write standard output: Broken pipe");
    }
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(out.Finish(), EPIPE);
}

TEST(LiveOutputTest, ClosedFromTheStartRefusesTheFirstLine) {
  Pipe pipe;
  cli::LiveOutput out(pipe.write_end(), /*broken_from_start=*/true);
  EXPECT_THROW(out.Put("first\n"), cli::OutputFailed);
  EXPECT_EQ(out.Finish(), EBADF);
  // Nothing was written.
  const int flags = ::fcntl(pipe.read_end(), F_GETFL);
  ::fcntl(pipe.read_end(), F_SETFL, flags | O_NONBLOCK);
  char byte;
  EXPECT_EQ(::read(pipe.read_end(), &byte, 1), -1);
  EXPECT_EQ(errno, EAGAIN);
}

// Ctrl-C or a request to terminate: the lines gathered so far are written
// before the signal ends the process, which still ends by that signal.
// Here the delay is far longer than the test, so only the signal can have
// brought the line out.
TEST(LiveOutputTest, TerminationSignalWritesWhatHasGatheredFirst) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    Pipe pipe;
    const pid_t child = zel_test::ForkRunning([&] {
      pipe.CloseReadEnd();
      ::alarm(10);  // should the signal be lost, the child still ends
      cli::HoldTerminationSignals();
      cli::LiveOutput out(pipe.write_end(), false, std::chrono::hours(1),
                          /*end_on_signal=*/true);
      out.Put("Writing block (512)\n");
      ::kill(::getpid(), signal_number);
      ::pause();  // as a run blocked in a write that hangs
      return 0;
    });
    pipe.CloseWriteEnd();
    std::string received;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipe.read_end(), buffer, sizeof buffer)) > 0;) {
      received.append(buffer, static_cast<std::size_t>(n));
    }
    const int status = zel_test::WaitForEnd(child);
    EXPECT_EQ(received, "Writing block (512)\n") << signal_number;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
        << signal_number;
  }
}

}  // namespace
