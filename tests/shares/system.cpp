#include "tests/shares/system.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/loop.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace shares {
namespace {

bool IsBelow(const std::string& path, const std::string& folder) {
  return path == folder ||
         (path.size() > folder.size() && path.rfind(folder, 0) == 0 &&
          path[folder.size()] == '/');
}

}  // namespace

int RunCommand(const std::vector<std::string>& argv, std::string* output) {
  zel_test::RunOptions options;
  options.capture_stderr = false;
  const zel_test::RunResult run = zel_test::Run(argv, options);
  if (output != nullptr) *output = run.out;
  return run.ExitCode();
}

bool HaveCommand(const std::string& name) {
  std::string path_list = std::getenv("PATH") ? std::getenv("PATH") : "";
  path_list += ":/usr/sbin:/sbin";
  std::istringstream folders(path_list);
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0) {
      return true;
    }
  }
  return false;
}

std::vector<Mount> CurrentMounts() {
  return netwrite::ParseMountTable(ReadFile("/proc/self/mountinfo"));
}

std::optional<Mount> MountAt(const std::string& mount_point) {
  std::optional<Mount> found;
  for (const Mount& mount : CurrentMounts()) {
    if (mount.mount_point == mount_point) found = mount;  // the top one
  }
  return found;
}

bool AnythingMountedUnder(const std::string& folder) {
  const std::vector<Mount> mounts = CurrentMounts();
  return std::any_of(mounts.begin(), mounts.end(), [&](const Mount& mount) {
    return IsBelow(mount.mount_point, folder);
  });
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WriteFile(const std::string& path, const std::string& content, int mode) {
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  const bool ok = ::write(fd, content.data(), content.size()) ==
                  static_cast<ssize_t>(content.size());
  ::fchmod(fd, mode);
  return ::close(fd) == 0 && ok;
}

std::int64_t FileSizeOf(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return -1;
  return info.st_size;
}

bool ListensOn(pid_t pid, int port) {
  char address[32];
  std::snprintf(address, sizeof address, "0100007F:%04X", port);
  std::istringstream lines(ReadFile("/proc/net/tcp"));
  std::string inode;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid,
        timeout;
    fields >> slot >> local >> remote >> state >> queues >> timer >>
        retransmits >> uid >> timeout;
    if (local == address && state == "0A") fields >> inode;  // 0A: LISTEN
  }
  if (inode.empty()) return false;
  const std::string wanted = "socket:[" + inode + "]";
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (std::filesystem::read_symlink(entry.path(), error).string() == wanted) {
      return true;
    }
  }
  return false;
}

int AttachLoopDevice(int image_fd, std::uint32_t sector_size,
                     std::string& device, std::string& problem) {
  const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  if (control < 0) {
    problem =
        std::string("cannot open /dev/loop-control: ") + std::strerror(errno);
    return -1;
  }
  loop_config config{};
  config.fd = static_cast<std::uint32_t>(image_fd);
  config.block_size = sector_size;
  config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
  // Another process may take the free device between the two calls: then
  // the next free one is tried.
  int fd = -1;
  for (int attempt = 0; attempt < 10 && fd < 0; ++attempt) {
    const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
    if (number < 0) break;
    device = "/dev/loop" + std::to_string(number);
    fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0 && ::ioctl(fd, LOOP_CONFIGURE, &config) != 0) {
      const int error = errno;
      ::close(fd);
      fd = -1;
      errno = error;
      if (error != EBUSY) break;
    }
  }
  if (fd < 0) {
    problem = "cannot attach a loop device with " +
              std::to_string(sector_size) +
              "-byte sectors: " + std::strerror(errno);
  }
  ::close(control);
  return fd;
}

std::vector<std::string> LoopDevicesOver(const std::string& image) {
  std::string listing;
  RunCommand({"losetup", "--associated", image}, &listing);
  // "/dev/loop3: [2049]:1234 (/path/disk.img)", one a line.
  std::vector<std::string> devices;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) devices.push_back(line.substr(0, colon));
  }
  return devices;
}

std::vector<std::string> AwaitLoopDevicesGone(const std::string& image,
                                              std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::vector<std::string> devices = LoopDevicesOver(image);
  while (!devices.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    devices = LoopDevicesOver(image);
  }
  return devices;
}

void DetachLoopDevices(const std::vector<std::string>& devices) {
  for (const std::string& device : devices) {
    RunCommand({"losetup", "--detach", device}, nullptr);
  }
}

namespace {

sockaddr_in LoopbackAddress(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

int ConnectLocal(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address = LoopbackAddress(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) !=
      0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool Accepts(int port) {
  const int fd = ConnectLocal(port);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::optional<std::string> HttpGet(int port, const std::string& path,
                                   std::string& problem) {
  const int fd = ConnectLocal(port);
  if (fd < 0) {
    problem = std::string("cannot connect: ") + std::strerror(errno);
    return std::nullopt;
  }
  // HTTP/1.0 without Accept-Encoding: the answer comes whole and plain,
  // and the server closes the connection after it.
  const std::string request =
      "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
  std::string answer;
  bool sent = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
              static_cast<ssize_t>(request.size());
  char buffer[65536];
  for (ssize_t got; sent && (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  const std::size_t body = answer.find("\r\n\r\n");
  const std::string status = answer.substr(0, answer.find("\r\n"));
  if (!sent || body == std::string::npos ||
      status.find(" 200 ") == std::string::npos) {
    problem = "no 200 answer: " + status;
    return std::nullopt;
  }
  return answer.substr(body + 4);
}

int FreeLocalPort(int preferred) {
  for (const int port : {preferred, 0}) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address = LoopbackAddress(port);
    socklen_t length = sizeof address;
    const bool bound =
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(fd);
    if (bound) return ntohs(address.sin_port);
  }
  return -1;
}

}  // namespace shares
