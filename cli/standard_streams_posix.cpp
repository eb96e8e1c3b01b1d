#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "cli/standard_streams.h"

namespace cli {
namespace {

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// The lowest free descriptor is taken, so opening fills the gap at fd when
// every lower one is open, which the ascending order below ensures.
void OpenOnNullDevice(int fd) {
  const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
  if (opened >= 0 && opened != fd) {
    ::dup2(opened, fd);
    ::close(opened);
  }
}

volatile std::sig_atomic_t taken_signal = 0;
// The chart and the metrics file.
std::atomic<const char*> files_to_remove[2] = {nullptr, nullptr};

void RemoveUnfinishedFiles() {
  for (std::atomic<const char*>& file : files_to_remove) {
    if (const char* path = file.load()) ::unlink(path);
  }
}

// Only async-signal-safe calls from here on. The process-directed kill
// reaches the output's thread, the only one that does not hold the
// termination signals, even while it is blocked in a write.
void EndNowBy(int signal_number) {
  RemoveUnfinishedFiles();
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, nullptr);
  ::kill(::getpid(), signal_number);
}

// The first signal lets the output write what was logged before it, for
// at most kSignalWriteLimit; a second one, or the end of that time, ends
// the process at once, by the first signal.
void RecordSignal(int signal_number) {
  if (taken_signal != 0) {
    EndNowBy(taken_signal);
    return;
  }
  taken_signal = signal_number;
  ::alarm(static_cast<unsigned>(kSignalWriteLimit.count()));
}

void WriteTimeUp(int) {
  if (taken_signal != 0) EndNowBy(taken_signal);
}

sigset_t TerminationSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, s);
  return signals;
}

// A descriptor shared with another program may have been left
// non-blocking; wait until it takes more.
bool WaitUntilWritable(int fd) {
  pollfd request = {fd, POLLOUT, 0};
  return ::poll(&request, 1, -1) >= 0 || errno == EINTR;
}

}  // namespace

bool OpenStandardStreams() {
  bool stdout_closed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (IsOpen(fd)) continue;
    if (fd == kStandardOutput) stdout_closed = true;
    OpenOnNullDevice(fd);
  }
  std::signal(SIGPIPE, SIG_IGN);
  return stdout_closed;
}

int WriteAll(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t written = ::write(fd, data, n);
    if (written >= 0) {
      data += written;
      n -= static_cast<std::size_t>(written);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!WaitUntilWritable(fd)) return errno;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

int CloseOutput(int fd) {
  // After EINTR the descriptor is already gone on Linux: not an error.
  return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

int SyncToDisk(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

std::string ErrorText(int code) { return std::strerror(code); }

void HoldTerminationSignals() {
  const sigset_t signals = TerminationSignals();
  ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void TakeTerminationSignals() {
  struct sigaction action = {};
  action.sa_handler = RecordSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal the caller's shell ignores (nohup) stays ignored.
    struct sigaction before = {};
    ::sigaction(s, nullptr, &before);
    if (before.sa_handler != SIG_IGN) ::sigaction(s, &action, nullptr);
  }
  action.sa_handler = WriteTimeUp;
  ::sigaction(SIGALRM, &action, nullptr);
  const sigset_t signals = TerminationSignals();
  ::pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

int TakenTerminationSignal() { return taken_signal; }

void RemoveWhenEndedBySignal(const char* path) {
  for (std::atomic<const char*>& file : files_to_remove) {
    const char* none = nullptr;
    if (file.compare_exchange_strong(none, path)) return;
  }
}

void KeepWhenEndedBySignal(const char* path) {
  for (std::atomic<const char*>& file : files_to_remove) {
    const char* expected = path;
    file.compare_exchange_strong(expected, nullptr);
  }
}

void EndBySignal(int signal_number) {
  RemoveUnfinishedFiles();
  std::signal(signal_number, SIG_DFL);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  ::pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
  ::raise(signal_number);
  ::_exit(128 + signal_number);  // not reached: the signal ends the process
}

}  // namespace cli
