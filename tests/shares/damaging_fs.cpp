// A pass-through FUSE file system over a backing folder that damages data
// while every call reports success, one way per mode:
//
//   damaging_fs MODE BACKING MOUNT_POINT [FUSE options]
//
// It stands in for the shares that lose data behind the client's back (a
// server that stores fewer bytes than it acknowledges, a client that zeroes
// a byte of every page, a cache that serves an earlier file, a write-behind
// failure that only the close reports, a share that does not empty a file,
// a read that fails part-way), so that the tool can be tested
// against each of them for real.
//
// The kernel hands a large write over in pieces whose borders depend on the
// caller's buffer and on the negotiated write size, so every damage is
// defined on file offsets alone: the same bytes end up in the backing file
// however the writes were cut.
//
// Every file is opened with direct_io, so that O_DIRECT opens work and no
// read is served from the kernel's cache: what is read back is what the
// backing file holds. The backing file is opened without O_DIRECT, so that
// the mount accepts any alignment whatever the backing file system wants.
#define FUSE_USE_VERSION 35

#include <dirent.h>
#include <fcntl.h>
#include <fuse3/fuse.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr off_t kPage = 4096;
// zero-byte-per-page: the byte this far into every page is stored as 0.
constexpr off_t kZeroedByteInPage = 100;
// store-part: of every 64 KiB of the file only the first 61,440 bytes are
// stored, as a server does that acknowledges a 64 KiB write and keeps 60 KiB.
constexpr off_t kStoreStretch = 65536;
constexpr off_t kStoredPerStretch = 61440;

// Writes all of [data, data + size) at offset; 0 or -errno.
int StoreAll(int fd, const char* data, size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -errno;
    data += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return 0;
}

int StoreZeroingPageByte(int fd, const char* data, size_t size, off_t offset) {
  std::vector<char> copy(data, data + size);
  const off_t end = offset + static_cast<off_t>(size);
  for (off_t page = offset / kPage * kPage; page < end; page += kPage) {
    const off_t zeroed = page + kZeroedByteInPage;
    if (zeroed >= offset && zeroed < end) copy[zeroed - offset] = 0;
  }
  return StoreAll(fd, copy.data(), size, offset);
}

int StoreFirstPartOfStretch(int fd, const char* data, size_t size,
                            off_t offset) {
  const off_t end = offset + static_cast<off_t>(size);
  for (off_t stretch = offset / kStoreStretch * kStoreStretch; stretch < end;
       stretch += kStoreStretch) {
    const off_t from = std::max(offset, stretch);
    const off_t to = std::min(end, stretch + kStoredPerStretch);
    if (from >= to) continue;
    const int result = StoreAll(fd, data + (from - offset),
                                static_cast<size_t>(to - from), from);
    if (result != 0) return result;
  }
  return 0;
}

// Page 2k and page 2k+1 of the file trade places: no byte is lost, and each
// lands 4096 bytes from where it belongs.
int StoreSwappingPages(int fd, const char* data, size_t size, off_t offset) {
  const off_t end = offset + static_cast<off_t>(size);
  for (off_t from = offset; from < end;) {
    const off_t page = from / kPage;
    const off_t to = std::min(end, (page + 1) * kPage);
    const off_t target = (page ^ 1) * kPage + from % kPage;
    const int result = StoreAll(fd, data + (from - offset),
                                static_cast<size_t>(to - from), target);
    if (result != 0) return result;
    from = to;
  }
  return 0;
}

using StoreFunction = int (*)(int fd, const char* data, size_t size,
                              off_t offset);

// Reads up to size bytes at offset into buffer: the count, or -errno.
int ReadAll(int fd, char* buffer, size_t size, off_t offset) {
  ssize_t n;
  do {
    n = ::pread(fd, buffer, size, offset);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? -errno : static_cast<int>(n);
}

// A bad spot at this offset of every file: the bytes before it read back
// as zeros, in a read cut short at the spot, and a read from the spot on
// fails with EIO, as a disk that cannot read a sector may answer.
constexpr off_t kBadSpot = 400;

int ReadZerosUpToBadSpot(int, char* buffer, size_t size, off_t offset) {
  if (offset >= kBadSpot) return -EIO;
  const size_t n = std::min(size, static_cast<size_t>(kBadSpot - offset));
  std::memset(buffer, 0, n);
  return static_cast<int>(n);
}

using ReadFunction = int (*)(int fd, char* buffer, size_t size, off_t offset);

// What a truncation of a longer file (and so O_TRUNC, and the tool's
// emptying of a test file) does.
enum class Truncation {
  kDone,
  // Ignored: the old content beyond what is written again stays, as on a
  // share that does not honour the emptying of an existing file.
  kIgnored,
  // Ignored, and the file ignores every later write: a cache that goes on
  // serving an earlier file.
  kIgnoredAndFrozen,
};

// One row per way of losing data. Every row but "clean" damages; all of
// them report every call as the caller asked for it, but for the one that
// the error modes name.
struct Mode {
  const char* name;
  StoreFunction store;
  ReadFunction read;
  Truncation truncation;
  int flush_error;  // what flush (and so close()) returns
  int fsync_error;
};

constexpr Mode kModes[] = {
    {"clean", StoreAll, ReadAll, Truncation::kDone, 0, 0},
    {"zero-byte-per-page", StoreZeroingPageByte, ReadAll, Truncation::kDone, 0,
     0},
    {"store-part", StoreFirstPartOfStretch, ReadAll, Truncation::kDone, 0, 0},
    {"stale-truncate", StoreAll, ReadAll, Truncation::kIgnoredAndFrozen, 0, 0},
    {"noop-truncate", StoreAll, ReadAll, Truncation::kIgnored, 0, 0},
    {"misplace", StoreSwappingPages, ReadAll, Truncation::kDone, 0, 0},
    {"eio-close", StoreAll, ReadAll, Truncation::kDone, EIO, 0},
    {"eio-fsync", StoreAll, ReadAll, Truncation::kDone, 0, EIO},
    {"bad-spot-read", StoreAll, ReadZerosUpToBadSpot, Truncation::kDone, 0, 0},
};

const Mode* g_mode = nullptr;
int g_backing = -1;  // the backing folder, for the *at calls
// Files whose truncation was ignored; the file system runs single-threaded.
std::set<std::string> g_stale;

// The backing name of a mounted path: relative to the backing folder.
std::string Backing(const char* path) {
  return path[1] == '\0' ? std::string(".") : std::string(path + 1);
}

int Result(int status) { return status == 0 ? 0 : -errno; }

int Descriptor(const fuse_file_info* info) {
  return static_cast<int>(info->fh);
}

off_t BackingSize(const char* path) {
  struct stat info;
  if (::fstatat(g_backing, Backing(path).c_str(), &info, AT_SYMLINK_NOFOLLOW) !=
      0) {
    return -1;
  }
  return info.st_size;
}

// Whether a truncation to `size` is ignored (and the file marked stale
// where the mode freezes it).
bool KeepsOldContent(const char* path, off_t size) {
  if (g_mode->truncation == Truncation::kDone || BackingSize(path) <= size) {
    return false;
  }
  if (g_mode->truncation == Truncation::kIgnoredAndFrozen) g_stale.insert(path);
  return true;
}

void* Init(fuse_conn_info*, fuse_config* config) {
  config->direct_io = 1;
  config->entry_timeout = 0;
  config->attr_timeout = 0;
  config->negative_timeout = 0;
  return nullptr;
}

int GetAttr(const char* path, struct stat* info, fuse_file_info*) {
  return Result(
      ::fstatat(g_backing, Backing(path).c_str(), info, AT_SYMLINK_NOFOLLOW));
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t,
            fuse_file_info*, fuse_readdir_flags) {
  const int fd = ::openat(g_backing, Backing(path).c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -errno;
  DIR* folder = ::fdopendir(fd);
  if (folder == nullptr) {
    const int error = errno;
    ::close(fd);
    return -error;
  }
  while (const dirent* entry = ::readdir(folder)) {
    fill(buffer, entry->d_name, nullptr, 0, fuse_fill_dir_flags{});
  }
  ::closedir(folder);
  return 0;
}

int OpenBacking(const char* path, int flags, mode_t mode,
                fuse_file_info* info) {
  const bool truncating = (flags & O_TRUNC) != 0;
  if (truncating && KeepsOldContent(path, 0)) flags &= ~O_TRUNC;
  const int fd = ::openat(g_backing, Backing(path).c_str(),
                          (flags & ~O_DIRECT) | O_CLOEXEC, mode);
  if (fd < 0) return -errno;
  info->fh = static_cast<uint64_t>(fd);
  info->direct_io = 1;
  return 0;
}

int Open(const char* path, fuse_file_info* info) {
  return OpenBacking(path, info->flags, 0, info);
}

int Create(const char* path, mode_t mode, fuse_file_info* info) {
  return OpenBacking(path, info->flags | O_CREAT, mode, info);
}

int Read(const char*, char* buffer, size_t size, off_t offset,
         fuse_file_info* info) {
  return g_mode->read(Descriptor(info), buffer, size, offset);
}

int Write(const char* path, const char* data, size_t size, off_t offset,
          fuse_file_info* info) {
  if (g_stale.count(path) == 0) {
    const int result = g_mode->store(Descriptor(info), data, size, offset);
    if (result != 0) return result;
  }
  return static_cast<int>(size);
}

int Truncate(const char* path, off_t size, fuse_file_info* info) {
  if (KeepsOldContent(path, size)) return 0;
  if (info != nullptr) return Result(::ftruncate(Descriptor(info), size));
  const int fd =
      ::openat(g_backing, Backing(path).c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return -errno;
  const int result = Result(::ftruncate(fd, size));
  ::close(fd);
  return result;
}

int Flush(const char*, fuse_file_info*) { return -g_mode->flush_error; }

int Fsync(const char*, int data_only, fuse_file_info* info) {
  if (g_mode->fsync_error != 0) return -g_mode->fsync_error;
  const int fd = Descriptor(info);
  return Result(data_only ? ::fdatasync(fd) : ::fsync(fd));
}

int Release(const char*, fuse_file_info* info) {
  ::close(Descriptor(info));
  return 0;
}

int Unlink(const char* path) {
  g_stale.erase(path);
  return Result(::unlinkat(g_backing, Backing(path).c_str(), 0));
}

int MakeFolder(const char* path, mode_t mode) {
  return Result(::mkdirat(g_backing, Backing(path).c_str(), mode));
}

int RemoveFolder(const char* path) {
  return Result(::unlinkat(g_backing, Backing(path).c_str(), AT_REMOVEDIR));
}

int Rename(const char* from, const char* to, unsigned int flags) {
  if (flags != 0) return -EINVAL;
  g_stale.erase(to);
  if (g_stale.erase(from) != 0) g_stale.insert(to);
  return Result(::renameat(g_backing, Backing(from).c_str(), g_backing,
                           Backing(to).c_str()));
}

int ChangeMode(const char* path, mode_t mode, fuse_file_info*) {
  return Result(::fchmodat(g_backing, Backing(path).c_str(), mode, 0));
}

int ChangeOwner(const char* path, uid_t user, gid_t group, fuse_file_info*) {
  return Result(::fchownat(g_backing, Backing(path).c_str(), user, group,
                           AT_SYMLINK_NOFOLLOW));
}

int SetTimes(const char* path, const timespec times[2], fuse_file_info*) {
  return Result(::utimensat(g_backing, Backing(path).c_str(), times,
                            AT_SYMLINK_NOFOLLOW));
}

int StatFs(const char*, struct statvfs* info) {
  return Result(::fstatvfs(g_backing, info));
}

fuse_operations Operations() {
  fuse_operations operations{};
  operations.init = Init;
  operations.getattr = GetAttr;
  operations.readdir = ReadDir;
  operations.open = Open;
  operations.create = Create;
  operations.read = Read;
  operations.write = Write;
  operations.truncate = Truncate;
  operations.flush = Flush;
  operations.fsync = Fsync;
  operations.release = Release;
  operations.unlink = Unlink;
  operations.mkdir = MakeFolder;
  operations.rmdir = RemoveFolder;
  operations.rename = Rename;
  operations.chmod = ChangeMode;
  operations.chown = ChangeOwner;
  operations.utimens = SetTimes;
  operations.statfs = StatFs;
  return operations;
}

const Mode* FindMode(const std::string& name) {
  for (const Mode& mode : kModes) {
    if (name == mode.name) return &mode;
  }
  return nullptr;
}

int Usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s MODE BACKING_FOLDER MOUNT_POINT [FUSE options]\n"
               "modes:",
               program);
  for (const Mode& mode : kModes) std::fprintf(stderr, " %s", mode.name);
  std::fprintf(stderr, "\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage(argv[0]);
  g_mode = FindMode(argv[1]);
  if (g_mode == nullptr) return Usage(argv[0]);
  g_backing = ::open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (g_backing < 0) {
    std::perror(argv[2]);
    return 1;
  }
  // In the foreground and single-threaded: the owner of the process ends
  // the file system by unmounting it, and the stale files need no lock.
  // The mount's source names the mode, so that it shows in the mount table.
  const std::string options = std::string("fsname=zel-damaging:") +
                              g_mode->name + ",subtype=zel_damaging";
  std::vector<char*> fuse_argv = {argv[0],
                                  argv[3],
                                  const_cast<char*>("-f"),
                                  const_cast<char*>("-s"),
                                  const_cast<char*>("-o"),
                                  const_cast<char*>(options.c_str())};
  for (int i = 4; i < argc; ++i) fuse_argv.push_back(argv[i]);
  const fuse_operations operations = Operations();
  return fuse_main(static_cast<int>(fuse_argv.size()), fuse_argv.data(),
                   &operations, nullptr);
}
