// Small wrappers around the processes, mounts and files that the share
// fixtures start and check. Everything here reports failure by its result
// (or a message), so that a fixture can turn it into a skip or a failure.
#ifndef TESTS_SHARES_SYSTEM_H_
#define TESTS_SHARES_SYSTEM_H_

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "netwrite/system/posix_path.h"
#include "tests/support/child_process.h"

namespace shares {

// The runner of child processes that every suite uses.
using zel_test::BecomeSubreaper;
using zel_test::EndProcessGroup;
using zel_test::Spawn;
using zel_test::SpawnOptions;
using zel_test::WaitFor;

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

// Attaches the open image file to a free loop device with the given
// logical sector size and autoclear: the device detaches itself when the
// last opening of it is closed (the returned descriptor, then a mount made
// meanwhile), also when the process that holds it is killed. Returns the
// device's descriptor and sets `device` to its name; -1 with the reason in
// `problem` when no device can be attached.
int AttachLoopDevice(int image_fd, std::uint32_t sector_size,
                     std::string& device, std::string& problem);
// The loop devices attached over the file, found by its device and inode
// (losetup --associated), whatever name it was attached by.
std::vector<std::string> LoopDevicesOver(const std::string& image);
// Waits until no loop device is attached over the file, at most `limit`;
// returns those still attached then.
std::vector<std::string> AwaitLoopDevicesGone(const std::string& image,
                                              std::chrono::milliseconds limit);
void DetachLoopDevices(const std::vector<std::string>& devices);

// A TCP port on 127.0.0.1 that nothing listens on: `preferred` when it is
// free, otherwise one the kernel hands out.
int FreeLocalPort(int preferred);
// Whether something accepts connections on 127.0.0.1:port.
bool Accepts(int port);
// Whether the process itself holds the socket listening on 127.0.0.1:port,
// so that a server is not mistaken for another program on its port.
bool ListensOn(pid_t pid, int port);

// The body of an HTTP/1.0 GET of `path` from 127.0.0.1:port when the
// answer is 200 OK; otherwise std::nullopt, with the status line or the
// reason in `problem`.
std::optional<std::string> HttpGet(int port, const std::string& path,
                                   std::string& problem);

}  // namespace shares

#endif  // TESTS_SHARES_SYSTEM_H_
