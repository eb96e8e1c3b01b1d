// The program's own standard descriptors and the signals that end it, one
// implementation per system (standard_streams_posix.cpp,
// standard_streams_win32.cpp).
#ifndef CLI_STANDARD_STREAMS_H_
#define CLI_STANDARD_STREAMS_H_

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace cli {

inline constexpr int kStandardOutput = 1;

// How long a signalled process goes on writing its log to a reader that
// does not read (documented in the README and the man page).
inline constexpr std::chrono::seconds kSignalWriteLimit{5};

// Called first thing: makes sure descriptors 0, 1 and 2 are open, so that
// no test file can be given the number of a closed one (with standard
// output closed, the first test file would otherwise receive the log).
// Returns whether standard output was closed: its lines cannot reach
// anyone, which is an output error. Also makes a reader that went away an
// error of the write (EPIPE) instead of a signal that kills the run midway.
bool OpenStandardStreams();

// Writes all n bytes to fd, however many calls it takes: 0, or the error
// code of the call that failed.
int WriteAll(int fd, const char* data, std::size_t n);

// Closes fd after its last write: 0, or the error the close reported (a
// file on a network file system may report a lost write only then).
int CloseOutput(int fd);

// Has the system put fd's written data on its disk: 0, or the error code.
int SyncToDisk(int fd);

// Writes all of `content` to fd, has the system put it on its disk and
// closes fd (a file system that keeps writes back reports a lost one at
// the latest by then): 0, or the error code of the first step that failed.
inline int WriteDurably(int fd, std::string_view content) {
  int error = WriteAll(fd, content.data(), content.size());
  if (error == 0) error = SyncToDisk(fd);
  const int closed = CloseOutput(fd);
  return error != 0 ? error : closed;
}

// The system's text for an error code of the calls above.
std::string ErrorText(int code);

// Ctrl-C, a hang-up or a request to terminate must not lose the lines that
// were logged but not yet written. The thread that runs the tests holds
// these signals (so its file calls are never cut short by them either) and
// the threads it starts inherit that; the output's own thread takes them,
// writes what was logged before the signal, and then ends the process by
// the same signal. A reader that does not take those lines keeps the
// process alive for kSignalWriteLimit at most; a second signal ends it at
// once.
void HoldTerminationSignals();
void TakeTerminationSignals();
// The signal taken so far, or 0.
int TakenTerminationSignal();
[[noreturn]] void EndBySignal(int signal_number);

// A file that ending by a signal removes first (a chart or a metrics file
// not yet complete; two at most), until KeepWhenEndedBySignal forgets it.
// The name must stay valid until then.
void RemoveWhenEndedBySignal(const char* path);
void KeepWhenEndedBySignal(const char* path);

}  // namespace cli

#endif  // CLI_STANDARD_STREAMS_H_
