// On Windows a closed standard handle is not handed to the next file
// opened, so there is nothing to reopen; only its absence is reported.
#include <io.h>
#include <stdlib.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cli/standard_streams.h"

namespace cli {
namespace {

// The error of the write that just failed. Windows reports a pipe whose
// reader has gone as "no data" or "not connected", which the C library has
// no errno for and says is an invalid argument; it keeps the system's code
// in _doserrno.
bool IsBrokenPipe(unsigned long code) {
  return code == ERROR_NO_DATA || code == ERROR_BROKEN_PIPE ||
         code == ERROR_PIPE_NOT_CONNECTED;
}

int WriteError() {
  const int error = errno;
  const unsigned long system_error = _doserrno;
  if (IsBrokenPipe(system_error) || IsBrokenPipe(::GetLastError()))
    return EPIPE;
  return error;
}

}  // namespace

bool OpenStandardStreams() { return ::_get_osfhandle(kStandardOutput) < 0; }

// Standard output stays in text mode, so lines end in CR LF as Windows
// programs expect; the C library then counts the bytes it wrote, CRs
// included, in a way of its own, so the count is not used to resume: a
// blocking write either takes everything or fails.
int WriteAll(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const unsigned piece =
        n > 0x10000000 ? 0x10000000 : static_cast<unsigned>(n);
    if (::_write(fd, data, piece) < 0) return WriteError();
    data += piece;
    n -= piece;
  }
  return 0;
}

int CloseOutput(int fd) { return ::_close(fd) == 0 ? 0 : errno; }

int SyncToDisk(int fd) { return ::_commit(fd) == 0 ? 0 : errno; }

std::string ErrorText(int code) { return std::strerror(code); }

// Ctrl-C ends a console program at once, as before; there is no signal to
// hold or take.
void HoldTerminationSignals() {}
void TakeTerminationSignals() {}
int TakenTerminationSignal() { return 0; }
void EndBySignal(int signal_number) { std::_Exit(128 + signal_number); }
void RemoveWhenEndedBySignal(const char*) {}
void KeepWhenEndedBySignal(const char*) {}

}  // namespace cli
