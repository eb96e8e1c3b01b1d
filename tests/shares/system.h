// Small wrappers around the processes, mounts and files that the share
// fixtures start and check. Everything here reports failure by its result
// (or a message), so that a fixture can turn it into a skip or a failure.
#ifndef TESTS_SHARES_SYSTEM_H_
#define TESTS_SHARES_SYSTEM_H_

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "netwrite/posix_path.h"

namespace shares {

// What a child process is started with. in_child runs in the child between
// fork and exec (for a mount namespace or a chroot); it must only make
// system calls and return false (with errno set) to abort the start.
struct SpawnOptions {
  std::vector<std::string> env_overrides;  // NAME=VALUE, replacing NAME
  int stdout_fd = -1;                      // -1: inherit
  int stderr_fd = -1;                      // -1: inherit
  bool own_process_group = false;
  std::function<bool()> in_child;
};

// fork + exec of argv[0] (looked up in PATH). Returns the child's id, or -1.
pid_t Spawn(const std::vector<std::string>& argv, const SpawnOptions& options);

// Waits for the child to end, at most `limit`. Returns its wait status, or
// std::nullopt when it is still running afterwards.
std::optional<int> WaitFor(pid_t pid, std::chrono::milliseconds limit);

// Ends a process group that this process started: sends `signal` to the
// group, reaps its members (this process is their subreaper) and escalates
// to SIGKILL after `grace`. Returns true when no member is left.
bool EndProcessGroup(pid_t leader, int signal, std::chrono::milliseconds grace);

// Makes this process the reaper of its orphaned descendants, so that the
// helpers a server forks can be waited for and never outlive the test.
void BecomeSubreaper();

// Runs a command to its end, with its standard output captured. Returns the
// exit code (or -1 when it could not run or was killed).
int RunCommand(const std::vector<std::string>& argv, std::string* output);

// A command that can be found in PATH (or /usr/sbin, /sbin).
bool HaveCommand(const std::string& name);

// One line of /proc/self/mountinfo, with escapes undone.
using Mount = netwrite::MountEntry;
std::vector<Mount> CurrentMounts();
std::optional<Mount> MountAt(const std::string& mount_point);
// Whether anything is mounted at or below the folder.
bool AnythingMountedUnder(const std::string& folder);

std::string ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const std::string& content, int mode);
// The file's size, or -1 when it cannot be read.
std::int64_t FileSizeOf(const std::string& path);

// A TCP port on 127.0.0.1 that nothing listens on: `preferred` when it is
// free, otherwise one the kernel hands out.
int FreeLocalPort(int preferred);
// Whether something accepts connections on 127.0.0.1:port.
bool Accepts(int port);
// Whether the process itself holds the socket listening on 127.0.0.1:port,
// so that a server is not mistaken for another program on its port.
bool ListensOn(pid_t pid, int port);

}  // namespace shares

#endif  // TESTS_SHARES_SYSTEM_H_
