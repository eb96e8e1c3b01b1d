#include "tests/shares/fixtures.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "tests/shares/system.h"

namespace shares {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

// smbd answers in about 0.9 s here; the limits leave room for a loaded CI
// machine without letting a broken start hang the suite.
constexpr seconds kServerStartLimit{20};
constexpr seconds kMountLimit{15};
constexpr milliseconds kStopGrace{5000};
// davfs2 uploads what it holds before its daemon ends: 20 MiB on loopback
// take a second; a refused upload ends at once.
constexpr seconds kUploadLimit{120};

std::string ErrnoText(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

std::string MakeFolder(const std::string& path) {
  std::error_code error;
  fs::create_directories(path, error);
  if (error) return "cannot create " + path + ": " + error.message();
  ::chmod(path.c_str(), 0777);
  return "";
}

std::string Tail(const std::string& path) {
  const std::string text = ReadFile(path);
  return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

// Starts a server in a process group of its own, so that stopping it also
// ends the helpers and the per-connection processes it forks, with its
// output going to a fresh log file.
pid_t SpawnServer(const std::vector<std::string>& argv,
                  const std::string& log_path,
                  std::vector<std::string> env_overrides = {}) {
  const int log_fd =
      ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  SpawnOptions options;
  options.stdout_fd = log_fd;
  options.stderr_fd = log_fd;
  options.own_process_group = true;
  options.env_overrides = std::move(env_overrides);
  const pid_t pid = Spawn(argv, options);
  ::close(log_fd);
  return pid;
}

// Unmounts, lazily when the file system is still busy, so that a stuck
// client cannot keep the mount (and the test's folder) forever.
bool Unmount(const std::string& mount_point) {
  if (::umount2(mount_point.c_str(), 0) != 0 && errno == EBUSY) {
    std::this_thread::sleep_for(milliseconds(200));
    if (::umount2(mount_point.c_str(), 0) != 0) {
      ::umount2(mount_point.c_str(), MNT_DETACH);
    }
  }
  return !MountAt(mount_point).has_value();
}

// Waits until the FUSE program started as `pid` has mounted its file system
// (of type fuse.<subtype>) at mount_point. Returns why it did not, or "";
// sets pid to -1 when the program has already ended.
std::string AwaitFuseMount(pid_t& pid, const std::string& mount_point,
                           const std::string& subtype,
                           const std::string& output) {
  const auto deadline = Clock::now() + kMountLimit;
  for (;;) {
    const std::optional<Mount> mount = MountAt(mount_point);
    if (mount && mount->type == "fuse." + subtype) return "";
    if (WaitFor(pid, milliseconds(50)).has_value()) {
      pid = -1;
      return subtype + " ended at start: " + Tail(output);
    }
    if (Clock::now() >= deadline) {
      return subtype + " did not mount within 15 s: " + Tail(output);
    }
  }
}

// Waits until the server started as `pid` (in a process group of its own)
// listens on 127.0.0.1:port. Returns why it does not, or ""; sets pid to
// -1 when the server has ended (or was ended for not listening in time).
std::string AwaitListening(pid_t& pid, int port, const std::string& name,
                           const std::string& output) {
  const auto deadline = Clock::now() + kServerStartLimit;
  // Listening on the port is not enough: another program may have taken
  // it since it was found free, and the client would then talk to that.
  while (!ListensOn(pid, port) || !Accepts(port)) {
    if (WaitFor(pid, milliseconds(50)).has_value()) {
      pid = -1;
      return name + " ended at start: " + Tail(output);
    }
    if (Clock::now() >= deadline) {
      if (EndProcessGroup(pid, SIGTERM, kStopGrace)) pid = -1;
      return name + " did not listen on 127.0.0.1:" + std::to_string(port) +
             " within 20 s (is the port taken?): " + Tail(output);
    }
  }
  return "";
}

// Unmounts a FUSE file system and ends its program. Unmounting ends the
// program; whatever is left of it is ended by force.
void StopFuseMount(pid_t pid, const std::string& mount_point,
                   const std::string& name) {
  if (pid <= 0) return;
  const bool unmounted = Unmount(mount_point);
  WaitFor(pid, kStopGrace);
  if (!EndProcessGroup(pid, SIGTERM, kStopGrace)) {
    ADD_FAILURE() << name << " (process group " << pid << ") did not end";
  }
  if (!unmounted && !Unmount(mount_point)) {
    ADD_FAILURE() << name << " still mounted at " << mount_point;
  }
}

std::string SambaConfig(const std::string& folder, int port,
                        const std::vector<ShareFolder>& shares) {
  std::string text =
      "[global]\n"
      "  server role = standalone server\n"
      "  interfaces = lo\n"
      "  bind interfaces only = yes\n"
      "  smb ports = " +
      std::to_string(port) +
      "\n"
      "  disable netbios = yes\n"
      "  map to guest = Bad User\n"
      "  guest account = root\n"
      "  load printers = no\n"
      "  printing = bsd\n"
      "  printcap name = /dev/null\n"
      "  disable spoolss = yes\n"
      "  state directory = " +
      folder +
      "/state\n"
      "  lock directory = " +
      folder +
      "/lock\n"
      "  cache directory = " +
      folder +
      "/cache\n"
      "  pid directory = " +
      folder +
      "/pid\n"
      "  private dir = " +
      folder +
      "/private\n"
      "  ncalrpc dir = " +
      folder +
      "/ncalrpc\n"
      "  log file = " +
      folder + "/smbd.log\n";
  for (const ShareFolder& share : shares) {
    text += "[" + share.name + "]\n  path = " + share.path +
            "\n  guest ok = yes\n  guest only = yes\n  read only = no\n";
  }
  return text;
}

// Guest access without browsing: the share is reached by its address, and
// nothing waits for a master browser that a loopback setup never has. The
// client gives up on a silent server after smb_timeout.
constexpr char kSmbnetfsConfig[] =
    "smb_query_browsers \"false\"\n"
    "use_libsecret \"false\"\n"
    "smb_timeout 10000\n"
    "include \"smbnetfs.auth\"\n";

// apache2 as root serves through children of this user, which must be
// able to write the served folders and the lock database.
constexpr char kApacheUser[] = "www-data";
constexpr char kApacheModules[] = "/usr/lib/apache2/modules/";

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

std::string ApacheConfig(const std::string& folder, int port,
                         const std::vector<DavLocation>& locations) {
  std::string text = "ServerRoot " + Quoted(folder) +
                     "\n"
                     "ServerName 127.0.0.1\n"
                     "Listen 127.0.0.1:" +
                     std::to_string(port) + "\nPidFile " +
                     Quoted(folder + "/run/apache2.pid") +
                     "\nDefaultRuntimeDir " + Quoted(folder + "/run") +
                     "\nErrorLog " + Quoted(folder + "/error.log") +
                     "\n"
                     // info: a refused body is logged with its length
                     "LogLevel info\n"
                     "User " +
                     kApacheUser + "\nGroup " + kApacheUser + "\n";
  for (const char* module : {"mpm_event", "authz_core", "dav", "dav_fs"}) {
    text += std::string("LoadModule ") + module + "_module " + kApacheModules +
            "mod_" + module + ".so\n";
  }
  text += "DavLockDB " + Quoted(folder + "/run/dav-lock") + "\nDocumentRoot " +
          Quoted(folder + "/dav") + "\n<Directory " + Quoted(folder + "/dav") +
          ">\n  Dav On\n  Require all granted\n</Directory>\n";
  for (const DavLocation& location : locations) {
    if (location.body_limit <= 0) continue;
    text += "<Directory " + Quoted(folder + "/dav/" + location.name) +
            ">\n  LimitRequestBody " + std::to_string(location.body_limit) +
            "\n</Directory>\n";
  }
  return text;
}

// The client never asks for credentials (the server wants none) and takes
// no locks, so that nothing but the upload stands between a close and the
// server's disk.
std::string DavfsConfig(const std::string& cache, int delay_upload) {
  std::string text = "cache_dir " + Quoted(cache) +
                     "\n"
                     "ask_auth 0\n"
                     "use_locks 0\n";
  if (delay_upload >= 0) {
    text += "delay_upload " + std::to_string(delay_upload) + "\n";
  }
  return text;
}

// mount.davfs forks its daemon and returns once the file system is
// mounted; the daemon, a session leader of its own, names the mount point
// last on its command line.
pid_t DavfsDaemon(const std::string& mount_point) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string command_line = ReadFile(entry.path() / "cmdline");
    if (command_line.empty()) continue;
    command_line.pop_back();  // the last argument's terminating NUL
    const std::string last = command_line.substr(command_line.rfind('\0') + 1);
    if (command_line.rfind("mount.davfs", 0) == 0 && last == mount_point) {
      return std::stoi(name);
    }
  }
  return -1;
}

// Waits until a process that this one may not have started has ended,
// reaping it when it is a child (as a daemon is of its subreaper).
bool AwaitEnd(pid_t pid, milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    WaitFor(pid, milliseconds(0));
    if (pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH)) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(50));
  }
}

// A daemon ended by force leaves its pid file, which davfs2 keeps in
// /var/run/mount.davfs under a name made from the mount point.
void RemoveDavfsPidFile(pid_t daemon) {
  std::error_code error;
  for (const auto& entry :
       fs::directory_iterator("/var/run/mount.davfs", error)) {
    if (std::atoi(ReadFile(entry.path()).c_str()) == daemon) {
      fs::remove(entry.path(), error);
    }
  }
}

// Writes a configuration file that every user can read: "" when written,
// otherwise why not.
std::string WriteConfig(const std::string& path, const std::string& content) {
  return WriteFile(path, content, 0644) ? ""
                                        : ErrnoText("cannot write " + path);
}

}  // namespace

std::string MissingPrerequisite(const std::vector<std::string>& commands) {
  if (::geteuid() != 0) return "needs root for mounts and loop devices";
  for (const std::string& command : commands) {
    if (!HaveCommand(command)) {
      return command + " is not installed (see scripts/debian-packages-shares)";
    }
    if ((command == "smbnetfs" || command == "mount.davfs") &&
        ::access("/dev/fuse", R_OK | W_OK) != 0) {
      return "FUSE is not available (/dev/fuse)";
    }
  }
  return "";
}

Scratch::Scratch() {
  const char* root = std::getenv("ZEL_SHARES_SCRATCH");
  const std::string base = root != nullptr && *root != '\0' ? root : "/tmp";
  std::error_code error;
  fs::create_directories(base, error);
  std::string pattern = base + "/zel-shares.XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    problem_ = ErrnoText("mkdtemp in " + base);
    return;
  }
  path_ = pattern;
  ::chmod(path_.c_str(), 0755);
}

Scratch::~Scratch() {
  if (path_.empty()) return;
  if (AnythingMountedUnder(path_)) {
    ADD_FAILURE() << "something is still mounted below " << path_
                  << "; the folder is left in place";
    return;
  }
  std::error_code error;
  fs::remove_all(path_, error);
  if (error) ADD_FAILURE() << "cannot remove " << path_ << ": " << error;
}

std::string Scratch::Folder(const std::string& name) const {
  const std::string path = path_ + "/" + name;
  const std::string problem = MakeFolder(path);
  if (!problem.empty()) ADD_FAILURE() << problem;
  return path;
}

TmpfsMount::TmpfsMount(std::string mount_point, const std::string& size)
    : mount_point_(std::move(mount_point)) {
  problem_ = MakeFolder(mount_point_);
  if (!problem_.empty()) return;
  const std::string options = "size=" + size + ",mode=0777";
  if (::mount("zel-shares", mount_point_.c_str(), "tmpfs", 0,
              options.c_str()) != 0) {
    problem_ = ErrnoText("mount -t tmpfs " + mount_point_);
    return;
  }
  mounted_ = true;
}

TmpfsMount::~TmpfsMount() {
  if (mounted_ && !Unmount(mount_point_)) {
    ADD_FAILURE() << "tmpfs still mounted at " << mount_point_;
  }
}

SectorDiskMount::SectorDiskMount(const std::string& image,
                                 std::string mount_point, int sector_size)
    : image_(image), mount_point_(std::move(mount_point)) {
  constexpr off_t kImageSize = 64 << 20;
  const int fd = ::open(image.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0 || ::ftruncate(fd, kImageSize) != 0) {
    problem_ = ErrnoText("cannot create " + image);
    if (fd >= 0) ::close(fd);
    return;
  }
  device_fd_ = AttachLoopDevice(fd, static_cast<std::uint32_t>(sector_size),
                                device_, problem_);
  ::close(fd);
  if (device_fd_ < 0) return;
  if (RunCommand({"mkfs.ext4", "-q", "-F", "-b", "4096", device_}, nullptr) !=
      0) {
    problem_ = "mkfs.ext4 failed on " + device_;
    return;
  }
  problem_ = MakeFolder(mount_point_);
  if (!problem_.empty()) return;
  if (::mount(device_.c_str(), mount_point_.c_str(), "ext4", 0, nullptr) != 0) {
    problem_ = ErrnoText("mount " + device_);
    return;
  }
  mounted_ = true;
  ::chmod(mount_point_.c_str(), 0777);
  // From now on the mount alone holds the device: it detaches itself once
  // the file system is unmounted, or its mount namespace ends.
  ::close(device_fd_);
  device_fd_ = -1;
}

SectorDiskMount::~SectorDiskMount() {
  if (mounted_ && !Unmount(mount_point_)) {
    ADD_FAILURE() << "ext4 still mounted at " << mount_point_;
  }
  if (device_fd_ >= 0) ::close(device_fd_);
  if (device_.empty()) return;
  const std::vector<std::string> attached =
      AwaitLoopDevicesGone(image_, kStopGrace);
  if (!attached.empty()) {
    ADD_FAILURE() << "loop device still attached over " << image_ << ": "
                  << attached.front();
    DetachLoopDevices(attached);
  }
}

LocalServer::~LocalServer() {
  if (running() && !Stop()) {
    ADD_FAILURE() << name_ << " (process group " << pid_ << ") did not end";
  }
}

bool LocalServer::Stop() {
  if (pid_ <= 0) return true;
  const bool ended = EndProcessGroup(pid_, SIGTERM, kStopGrace);
  if (ended) pid_ = -1;
  return ended;
}

std::string LocalServer::TakePort(int preferred) {
  port_ = FreeLocalPort(preferred);
  return port_ < 0 ? "no free TCP port on 127.0.0.1" : "";
}

std::string LocalServer::Start(const std::vector<std::string>& argv,
                               const std::string& output) {
  pid_ = SpawnServer(argv, output);
  return AwaitListening(pid_, port_, name_, output);
}

SambaServer::SambaServer(const std::string& folder,
                         const std::vector<ShareFolder>& shares)
    : LocalServer("smbd"), folder_(folder) {
  for (const char* part :
       {"state", "lock", "cache", "pid", "private", "ncalrpc"}) {
    problem_ = MakeFolder(folder_ + "/" + part);
    if (!problem_.empty()) return;
  }
  ::chmod((folder_ + "/private").c_str(), 0700);
  problem_ = TakePort(4455);
  if (!problem_.empty()) return;
  const std::string config = folder_ + "/smb.conf";
  problem_ = WriteConfig(config, SambaConfig(folder_, port(), shares));
  if (!problem_.empty()) return;
  problem_ = StartSmbd();
}

std::string SambaServer::StartSmbd() {
  const std::string problem =
      Start({"smbd", "--foreground", "--no-process-group", "--debug-stdout",
             "-s", folder_ + "/smb.conf"},
            folder_ + "/smbd.out");
  if (!problem.empty()) Stop();
  return problem;
}

std::string SambaServer::Restart() {
  if (!Stop()) return "smbd did not end";
  return StartSmbd();
}

std::string SambaServer::HostName() const {
  return "127.0.0.1:" + std::to_string(port());
}

SmbnetfsMount::SmbnetfsMount(const std::string& folder)
    : mount_point_(folder + "/mnt") {
  const std::string home = folder + "/home";
  const std::string config_folder = home + "/.smb";
  problem_ = MakeFolder(config_folder);
  if (problem_.empty()) problem_ = MakeFolder(mount_point_);
  if (!problem_.empty()) return;
  ::chmod(config_folder.c_str(), 0700);
  // The client refuses configuration and password files that others can
  // read.
  const std::string config = config_folder + "/smbnetfs.conf";
  if (!WriteFile(config, kSmbnetfsConfig, 0600) ||
      !WriteFile(config_folder + "/smbnetfs.auth", "auth \"guest\" \"\"\n",
                 0600) ||
      !WriteFile(config_folder + "/smb.conf",
                 "[global]\n  client min protocol = SMB2\n", 0600)) {
    problem_ = ErrnoText("cannot write the smbnetfs configuration");
    return;
  }
  const std::string output = folder + "/smbnetfs.out";
  // big_writes: without it every write reaches the client in 4 KiB pieces
  // and the limit sweep takes over a minute instead of seconds.
  pid_ = SpawnServer({"smbnetfs", mount_point_, "-f", "-o",
                      "config=" + config + ",big_writes"},
                     output, {"HOME=" + home, "LC_ALL=C.UTF-8"});
  problem_ = AwaitFuseMount(pid_, mount_point_, "smbnetfs", output);
}

SmbnetfsMount::~SmbnetfsMount() {
  StopFuseMount(pid_, mount_point_, "smbnetfs");
}

DavServer::DavServer(const std::string& folder,
                     const std::vector<DavLocation>& locations)
    : LocalServer("apache2"), folder_(folder) {
  problem_ = MakeFolder(folder_ + "/run");
  for (const DavLocation& location : locations) {
    if (problem_.empty()) problem_ = MakeFolder(Folder(location.name));
  }
  if (problem_.empty()) problem_ = TakePort(8480);
  if (!problem_.empty()) return;
  const std::string config = folder_ + "/apache2.conf";
  problem_ = WriteConfig(config, ApacheConfig(folder_, port(), locations));
  if (problem_.empty()) {
    problem_ = Start({"apache2", "-f", config, "-DFOREGROUND"},
                     folder_ + "/apache2.out");
  }
}

std::string DavServer::Folder(const std::string& location) const {
  return folder_ + "/dav/" + location;
}

std::string DavServer::Url(const std::string& location) const {
  return "http://127.0.0.1:" + std::to_string(port()) + "/" + location + "/";
}

std::string DavServer::ErrorLog() const {
  return ReadFile(folder_ + "/error.log");
}

DavfsMount::DavfsMount(const std::string& url, const std::string& folder,
                       int delay_upload)
    : mount_point_(folder + "/mnt") {
  const std::string cache = folder + "/cache";
  problem_ = MakeFolder(mount_point_);
  if (problem_.empty()) problem_ = MakeFolder(cache);
  if (!problem_.empty()) return;
  // The daemon runs as the user and group davfs2 and refuses a cache
  // folder that its group cannot write.
  const struct group* davfs2 = ::getgrnam("davfs2");
  if (davfs2 == nullptr || ::chown(cache.c_str(), 0, davfs2->gr_gid) != 0 ||
      ::chmod(cache.c_str(), 0770) != 0) {
    problem_ = ErrnoText("cannot give " + cache + " to the group davfs2");
    return;
  }
  const std::string config = folder + "/davfs2.conf";
  problem_ = WriteConfig(config, DavfsConfig(cache, delay_upload));
  if (!problem_.empty()) return;
  const std::string output = folder + "/mount.davfs.out";
  pid_t mounter = SpawnServer(
      {"mount.davfs", "-o", "conf=" + config, url, mount_point_}, output);
  const std::optional<int> status = WaitFor(mounter, kMountLimit);
  if (!status) EndProcessGroup(mounter, SIGKILL, kStopGrace);
  daemon_ = DavfsDaemon(mount_point_);
  const std::optional<Mount> mount = MountAt(mount_point_);
  if (!status || *status != 0 || !mount || mount->source != url) {
    problem_ = "mount.davfs did not mount " + url + ": " + Tail(output);
  }
}

DavfsMount::~DavfsMount() {
  if (!Unmount()) {
    ADD_FAILURE() << "davfs2 still mounted at " << mount_point_
                  << " or its daemon (" << daemon_ << ") still running";
  }
}

bool DavfsMount::Unmount() {
  // Without its helper (-i): umount.davfs would wait for the daemon until
  // it is reaped, and this process, its subreaper, reaps it only below.
  if (MountAt(mount_point_).has_value()) {
    RunCommand({"umount", "-i", mount_point_}, nullptr);
  }
  // Once unmounted, the daemon uploads what it still holds, then ends.
  if (daemon_ > 0 && !AwaitEnd(daemon_, kUploadLimit)) {
    EndProcessGroup(daemon_, SIGKILL, kStopGrace);
    RemoveDavfsPidFile(daemon_);
  }
  if (AwaitEnd(daemon_, milliseconds(0))) daemon_ = -1;
  shares::Unmount(mount_point_);
  return daemon_ < 0 && !MountAt(mount_point_).has_value();
}

DamagingMount::DamagingMount(const std::string& mode, std::string backing,
                             std::string mount_point)
    : backing_(std::move(backing)), mount_point_(std::move(mount_point)) {
  const std::string program = ZEL_DAMAGING_FS_PATH;
  if (program.empty()) {
    problem_ =
        "built without libfuse3 (libfuse3-dev, scripts/debian-packages-shares)";
    return;
  }
  if (::access("/dev/fuse", R_OK | W_OK) != 0) {
    problem_ = "FUSE is not available (/dev/fuse)";
    return;
  }
  problem_ = MakeFolder(backing_);
  if (problem_.empty()) problem_ = MakeFolder(mount_point_);
  if (!problem_.empty()) return;
  const std::string output = mount_point_ + ".out";
  pid_ = SpawnServer({program, mode, backing_, mount_point_}, output);
  problem_ = AwaitFuseMount(pid_, mount_point_, "zel_damaging", output);
}

DamagingMount::~DamagingMount() {
  StopFuseMount(pid_, mount_point_, "damaging_fs");
}

NodeExporter::NodeExporter(const std::string& textfile_folder,
                           const std::string& log_path)
    : LocalServer("prometheus-node-exporter"), log_path_(log_path) {
  if (!HaveCommand("prometheus-node-exporter")) {
    problem_ =
        "prometheus-node-exporter is not installed (see "
        "scripts/debian-packages-monitoring)";
    return;
  }
  problem_ = TakePort(9100);
  if (!problem_.empty()) return;
  const std::string address = "127.0.0.1:" + std::to_string(port());
  problem_ =
      Start({"prometheus-node-exporter", "--web.listen-address=" + address,
             "--collector.disable-defaults", "--collector.textfile",
             "--collector.textfile.directory=" + textfile_folder},
            log_path_);
}

std::string NodeExporter::Scrape() const {
  std::string problem;
  const std::optional<std::string> body = HttpGet(port(), "/metrics", problem);
  if (!body) {
    ADD_FAILURE() << "scraping the node exporter: " << problem << "\n"
                  << Tail(log_path_);
    return "";
  }
  return *body;
}

FileHolder::FileHolder(const std::string& path) {
  int ready[2];
  int release[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) {
    problem_ = ErrnoText("pipe");
    return;
  }
  if (::pipe2(release, O_CLOEXEC) != 0) {
    problem_ = ErrnoText("pipe");
    ::close(ready[0]);
    ::close(ready[1]);
    return;
  }
  pid_ = zel_test::ForkRunning([&] {
    // The child: open and lock as the tool does, report, then hold until
    // the parent closes its end of the release pipe (or dies).
    ::close(ready[0]);
    ::close(release[1]);
    int error = 0;
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) error = errno;
    (void)!::write(ready[1], &error, sizeof error);
    char byte;
    while (::read(release[0], &byte, 1) < 0 && errno == EINTR) {
    }
    return 0;
  });
  ::close(ready[1]);
  ::close(release[0]);
  release_fd_ = release[1];
  int error = -1;
  if (pid_ < 0 || ::read(ready[0], &error, sizeof error) != sizeof error) {
    problem_ = "the holder process did not start";
  } else if (error != 0) {
    errno = error;
    problem_ = ErrnoText("the holder cannot lock " + path);
  }
  ::close(ready[0]);
}

FileHolder::~FileHolder() {
  if (release_fd_ >= 0) ::close(release_fd_);
  if (pid_ > 0 && !WaitFor(pid_, kStopGrace).has_value()) {
    ::kill(pid_, SIGKILL);
    WaitFor(pid_, kStopGrace);
  }
}

}  // namespace shares
