// The real things the share tests run against, each set up by its
// constructor and taken down by its destructor, so that a failing test
// leaves nothing behind. A fixture that this machine cannot set up says why
// in problem(); the tests then skip with that reason.
#ifndef TESTS_SHARES_FIXTURES_H_
#define TESTS_SHARES_FIXTURES_H_

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace shares {

// Why this machine cannot run the share tests at all, or "" when it can.
std::string MissingPrerequisite(const std::vector<std::string>& commands);

// What every fixture below shares: it owns what it set up, so it cannot be
// copied, and problem() says why this machine could not set it up, or ""
// when it could.
class Fixture {
 public:
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;

  const std::string& problem() const { return problem_; }

 protected:
  Fixture() = default;
  ~Fixture() = default;

  // Set by the fixture's constructor at the first step that fails.
  std::string problem_;
};

// A fresh folder below the run's scratch root (ZEL_SHARES_SCRATCH, set by
// CTest, so that the leftover check knows where to look), removed with
// everything in it unless something is still mounted inside.
class Scratch : public Fixture {
 public:
  Scratch();
  ~Scratch();

  const std::string& path() const { return path_; }
  // A new folder below the scratch folder.
  std::string Folder(const std::string& name) const;

 private:
  std::string path_;
};

// A tmpfs of a given size, writable by everyone.
class TmpfsMount : public Fixture {
 public:
  TmpfsMount(std::string mount_point, const std::string& size);
  ~TmpfsMount();

  const std::string& path() const { return mount_point_; }

 private:
  std::string mount_point_;
  bool mounted_ = false;
};

// ext4 on a loop device with 4096-byte logical sectors (or as many as
// `sector_size` says). Such a device refuses every direct write whose size
// is not a multiple of its sector size, or whose buffer address is not a
// multiple of 512 (EINVAL), which makes it the dependable stand-in for a
// share that refuses unaligned unbuffered writes (measured on this kind of
// machine; the root disk's ext4 accepts some unaligned writes). With
// 512-byte sectors it is a healthy disk that refuses only the buffers.
// The loop device clears itself when its last user lets go (autoclear): a
// process killed at any point leaves no device attached once its mount is
// gone (unmounted, or with the process's mount namespace), even where a
// clean-up could not find the image by the name it was attached with.
class SectorDiskMount : public Fixture {
 public:
  SectorDiskMount(const std::string& image, std::string mount_point,
                  int sector_size = 4096);
  ~SectorDiskMount();

  const std::string& path() const { return mount_point_; }

 private:
  static constexpr std::uint32_t kSectorSize = 4096;

  std::string image_;
  std::string mount_point_;
  std::string device_;
  // Open until the file system is mounted, so that the device stays
  // attached while mkfs opens and closes it.
  int device_fd_ = -1;
  bool mounted_ = false;
};

struct ShareFolder {
  std::string name;
  std::string path;
};

// A server on a free TCP port of 127.0.0.1, started in a process group of
// its own, so that ending it also ends the helpers and the per-connection
// processes it forks; ended when the fixture goes.
class LocalServer : public Fixture {
 public:
  int port() const { return port_; }
  bool running() const { return pid_ > 0; }
  // Stops the server and its helpers now; true when none is left.
  bool Stop();

 protected:
  // `name` names the server in messages.
  explicit LocalServer(std::string name) : name_(std::move(name)) {}
  ~LocalServer();

  // Takes a free port, `preferred` when that one is free: "" when taken,
  // otherwise why not.
  std::string TakePort(int preferred);
  // Starts the server with its output going to a fresh `output` file and
  // waits until it listens on the port: "" when it does, otherwise why not.
  std::string Start(const std::vector<std::string>& argv,
                    const std::string& output);

 private:
  std::string name_;
  int port_ = -1;
  pid_t pid_ = -1;
};

// smbd in the foreground with a configuration of its own: loopback only,
// guest-writable shares, every state file below `folder`.
class SambaServer : public LocalServer {
 public:
  SambaServer(const std::string& folder,
              const std::vector<ShareFolder>& shares);

  // "127.0.0.1:<port>", the server as both the client and UNC names give it.
  std::string HostName() const;
  // Stops the server and starts it again with the same configuration, on
  // the same port, as a file server is restarted; "" once it listens again,
  // else why not.
  std::string Restart();

 private:
  // Starts smbd on the configuration written; "" once it listens.
  std::string StartSmbd();

  std::string folder_;
};

// smbnetfs, the FUSE client over libsmbclient, in the foreground, which
// shows every share as <mount point>/<server>/<share>.
class SmbnetfsMount : public Fixture {
 public:
  explicit SmbnetfsMount(const std::string& folder);
  ~SmbnetfsMount();

  const std::string& path() const { return mount_point_; }
  // The client's process: stopping it makes the share hang.
  pid_t pid() const { return pid_; }

 private:
  std::string mount_point_;
  pid_t pid_ = -1;
};

// apache2 in the foreground with mod_dav and a configuration of its own:
// loopback only, every file below `folder`, and one WebDAV location a
// folder, served at /<name>/. A location with a body limit refuses every
// request whose body is larger (an upload answered with an error).
struct DavLocation {
  std::string name;
  std::int64_t body_limit = 0;  // bytes; 0: no limit
};

// The locations of the tests' WebDAV share: one that takes every upload,
// and one that refuses uploads over 4 MiB, as a server may (a body limit,
// a quota, a proxy), so that the five-block test files never reach it.
inline constexpr std::int64_t kDavBodyLimit = 4 << 20;
inline const std::vector<DavLocation> kDavLocations = {
    {"unlimited", 0}, {"limited", kDavBodyLimit}};

class DavServer : public LocalServer {
 public:
  DavServer(const std::string& folder,
            const std::vector<DavLocation>& locations);

  // Where the server keeps the location's files.
  std::string Folder(const std::string& location) const;
  // http://127.0.0.1:<port>/<location>/
  std::string Url(const std::string& location) const;
  // The server's error log: each refused request with its path.
  std::string ErrorLog() const;

 private:
  std::string folder_;
};

// davfs2, the WebDAV client, mounted at <folder>/mnt with a configuration
// and cache folder of its own below `folder` (no locks, never asks for
// credentials). It keeps written files in its cache and uploads them
// `delay_upload` seconds after the close (davfs2's default, 10 s, when
// negative). Its daemon is started by mount.davfs and runs apart.
class DavfsMount : public Fixture {
 public:
  DavfsMount(const std::string& url, const std::string& folder,
             int delay_upload);
  ~DavfsMount();

  const std::string& path() const { return mount_point_; }
  // Unmounts and waits until the client has uploaded what it holds, or
  // given up, and its daemon has ended (as umount.davfs does). True when
  // nothing is left of the mount; a daemon that does not end within two
  // minutes is ended by force.
  bool Unmount();

 private:
  std::string mount_point_;
  pid_t daemon_ = -1;
};

// A pass-through FUSE file system over the folder `backing` that damages
// data in one of its modes while every call reports success (the modes are
// described in damaging_fs.cpp; "clean" passes everything through), mounted
// at `mount_point` until destroyed. Every file on it is opened with
// direct_io, so O_DIRECT opens work and reads bypass the kernel's cache.
class DamagingMount : public Fixture {
 public:
  DamagingMount(const std::string& mode, std::string backing,
                std::string mount_point);
  ~DamagingMount();

  const std::string& path() const { return mount_point_; }
  const std::string& backing() const { return backing_; }

 private:
  std::string backing_;
  std::string mount_point_;
  pid_t pid_ = -1;
};

// prometheus-node-exporter on 127.0.0.1, on a free port, with only its
// textfile collector, serving the *.prom files of `textfile_folder` as a
// monitored machine's exporter serves zelnettest's metrics files.
class NodeExporter : public LocalServer {
 public:
  // Its output goes to `log_path`.
  NodeExporter(const std::string& textfile_folder, const std::string& log_path);

  // GET /metrics: what a Prometheus server would scrape, or "" (with a
  // test failure) when the exporter does not answer with it.
  std::string Scrape() const;

 private:
  std::string log_path_;
};

// A child process that holds a file open with the exclusive lock that the
// tool itself takes, until the holder is destroyed.
class FileHolder : public Fixture {
 public:
  explicit FileHolder(const std::string& path);
  ~FileHolder();

 private:
  pid_t pid_ = -1;
  int release_fd_ = -1;
};

}  // namespace shares

#endif  // TESTS_SHARES_FIXTURES_H_
