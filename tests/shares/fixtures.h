// The real things the share tests run against, each set up by its
// constructor and taken down by its destructor, so that a failing test
// leaves nothing behind. A fixture that this machine cannot set up says why
// in problem(); the tests then skip with that reason.
#ifndef TESTS_SHARES_FIXTURES_H_
#define TESTS_SHARES_FIXTURES_H_

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace shares {

// Why this machine cannot run the share tests at all, or "" when it can.
std::string MissingPrerequisite(const std::vector<std::string>& commands);

// A fresh folder below the run's scratch root (ZEL_SHARES_SCRATCH, set by
// CTest, so that the leftover check knows where to look), removed with
// everything in it unless something is still mounted inside.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::string& path() const { return path_; }
  // A new folder below the scratch folder.
  std::string Folder(const std::string& name) const;
  const std::string& problem() const { return problem_; }

 private:
  std::string path_;
  std::string problem_;
};

// A tmpfs of a given size, writable by everyone.
class TmpfsMount {
 public:
  TmpfsMount(std::string mount_point, const std::string& size);
  ~TmpfsMount();
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  const std::string& path() const { return mount_point_; }
  const std::string& problem() const { return problem_; }

 private:
  std::string mount_point_;
  bool mounted_ = false;
  std::string problem_;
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
class SectorDiskMount {
 public:
  SectorDiskMount(const std::string& image, std::string mount_point,
                  int sector_size = 4096);
  ~SectorDiskMount();
  SectorDiskMount(const SectorDiskMount&) = delete;
  SectorDiskMount& operator=(const SectorDiskMount&) = delete;

  const std::string& path() const { return mount_point_; }
  const std::string& problem() const { return problem_; }

 private:
  static constexpr std::uint32_t kSectorSize = 4096;

  std::string image_;
  std::string mount_point_;
  std::string device_;
  // Open until the file system is mounted, so that the device stays
  // attached while mkfs opens and closes it.
  int device_fd_ = -1;
  bool mounted_ = false;
  std::string problem_;
};

struct ShareFolder {
  std::string name;
  std::string path;
};

// smbd in the foreground with a configuration of its own: loopback only,
// guest-writable shares, every state file below `folder`.
class SambaServer {
 public:
  SambaServer(const std::string& folder,
              const std::vector<ShareFolder>& shares);
  ~SambaServer();
  SambaServer(const SambaServer&) = delete;
  SambaServer& operator=(const SambaServer&) = delete;

  int port() const { return port_; }
  // "127.0.0.1:<port>", the server as both the client and UNC names give it.
  std::string HostName() const;
  // Stops the server and its helpers now; true when none is left.
  bool Stop();
  // Stops the server and starts it again with the same configuration, on
  // the same port, as a file server is restarted; "" once it listens again,
  // else why not.
  std::string Restart();
  bool running() const { return pid_ > 0; }
  const std::string& problem() const { return problem_; }

 private:
  // Starts smbd on the configuration written; "" once it listens.
  std::string Start();

  std::string folder_;
  int port_ = -1;
  pid_t pid_ = -1;
  std::string problem_;
};

// smbnetfs, the FUSE client over libsmbclient, in the foreground, which
// shows every share as <mount point>/<server>/<share>.
class SmbnetfsMount {
 public:
  explicit SmbnetfsMount(const std::string& folder);
  ~SmbnetfsMount();
  SmbnetfsMount(const SmbnetfsMount&) = delete;
  SmbnetfsMount& operator=(const SmbnetfsMount&) = delete;

  const std::string& path() const { return mount_point_; }
  // The client's process: stopping it makes the share hang.
  pid_t pid() const { return pid_; }
  const std::string& problem() const { return problem_; }

 private:
  std::string mount_point_;
  pid_t pid_ = -1;
  std::string problem_;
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

class DavServer {
 public:
  DavServer(const std::string& folder,
            const std::vector<DavLocation>& locations);
  ~DavServer();
  DavServer(const DavServer&) = delete;
  DavServer& operator=(const DavServer&) = delete;

  // Where the server keeps the location's files.
  std::string Folder(const std::string& location) const;
  // http://127.0.0.1:<port>/<location>/
  std::string Url(const std::string& location) const;
  // The server's error log: each refused request with its path.
  std::string ErrorLog() const;
  const std::string& problem() const { return problem_; }

 private:
  std::string folder_;
  int port_ = -1;
  pid_t pid_ = -1;
  std::string problem_;
};

// davfs2, the WebDAV client, mounted at <folder>/mnt with a configuration
// and cache folder of its own below `folder` (no locks, never asks for
// credentials). It keeps written files in its cache and uploads them
// `delay_upload` seconds after the close (davfs2's default, 10 s, when
// negative). Its daemon is started by mount.davfs and runs apart.
class DavfsMount {
 public:
  DavfsMount(const std::string& url, const std::string& folder,
             int delay_upload);
  ~DavfsMount();
  DavfsMount(const DavfsMount&) = delete;
  DavfsMount& operator=(const DavfsMount&) = delete;

  const std::string& path() const { return mount_point_; }
  // Unmounts and waits until the client has uploaded what it holds, or
  // given up, and its daemon has ended (as umount.davfs does). True when
  // nothing is left of the mount; a daemon that does not end within two
  // minutes is ended by force.
  bool Unmount();
  const std::string& problem() const { return problem_; }

 private:
  std::string mount_point_;
  pid_t daemon_ = -1;
  std::string problem_;
};

// A pass-through FUSE file system over the folder `backing` that damages
// data in one of its modes while every call reports success (the modes are
// described in damaging_fs.cpp; "clean" passes everything through), mounted
// at `mount_point` until destroyed. Every file on it is opened with
// direct_io, so O_DIRECT opens work and reads bypass the kernel's cache.
class DamagingMount {
 public:
  DamagingMount(const std::string& mode, std::string backing,
                std::string mount_point);
  ~DamagingMount();
  DamagingMount(const DamagingMount&) = delete;
  DamagingMount& operator=(const DamagingMount&) = delete;

  const std::string& path() const { return mount_point_; }
  const std::string& backing() const { return backing_; }
  const std::string& problem() const { return problem_; }

 private:
  std::string backing_;
  std::string mount_point_;
  pid_t pid_ = -1;
  std::string problem_;
};

// prometheus-node-exporter on 127.0.0.1, on a free port, with only its
// textfile collector, serving the *.prom files of `textfile_folder` as a
// monitored machine's exporter serves zelnettest's metrics files.
class NodeExporter {
 public:
  // Its output goes to `log_path`.
  NodeExporter(const std::string& textfile_folder, const std::string& log_path);
  ~NodeExporter();
  NodeExporter(const NodeExporter&) = delete;
  NodeExporter& operator=(const NodeExporter&) = delete;

  // GET /metrics: what a Prometheus server would scrape, or "" (with a
  // test failure) when the exporter does not answer with it.
  std::string Scrape() const;
  const std::string& problem() const { return problem_; }

 private:
  std::string log_path_;
  int port_ = -1;
  pid_t pid_ = -1;
  std::string problem_;
};

// A child process that holds a file open with the exclusive lock that the
// tool itself takes, until the holder is destroyed.
class FileHolder {
 public:
  explicit FileHolder(const std::string& path);
  ~FileHolder();
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;

  const std::string& problem() const { return problem_; }

 private:
  pid_t pid_ = -1;
  int release_fd_ = -1;
  std::string problem_;
};

}  // namespace shares

#endif  // TESTS_SHARES_FIXTURES_H_
