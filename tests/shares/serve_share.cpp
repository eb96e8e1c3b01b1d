// Serves a share of the share tests by hand, for scripts that need a real
// share (the README's pictures, the windows' screen tests), then holds it
// until its standard input closes or it is told to stop, and takes it down
// again.
//   serve_share [samba [CLIENTS]] < FIFO
//     A Samba server with one guest-writable share "public" on loopback,
//     mounted through smbnetfs (needs root, smbd and smbnetfs). Prints the
//     share's mounted folder, its UNC name, the client's process id and the
//     folder that the server stores the share's files in, one per line;
//     with CLIENTS 2, then the share's folder in a second, independent
//     smbnetfs client of the same server (another machine's view of it).
//   serve_share webdav [DELAY_UPLOAD] < FIFO
//     A WebDAV server (apache2) with the locations "unlimited" and
//     "limited" (refuses uploads over 4 MiB), each mounted through davfs2,
//     which uploads DELAY_UPLOAD seconds after a close (davfs2's default,
//     10 s, when not given). Prints for each location its mounted folder
//     and the folder that the server stores its files in.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "tests/shares/fixtures.h"
#include "tests/shares/system.h"

namespace {

volatile sig_atomic_t stop_requested = 0;

void RequestStop(int) { stop_requested = 1; }

// Waits for end of input or a stop signal, whichever comes first.
void HoldUntilStopped() {
  struct sigaction action = {};
  action.sa_handler = RequestStop;  // no SA_RESTART: read returns EINTR
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  char byte;
  while (!stop_requested && ::read(STDIN_FILENO, &byte, 1) > 0) {
  }
}

int Fail(const std::string& what, const std::string& problem) {
  std::cerr << "serve_share: " << what << ": " << problem << "\n";
  return 1;
}

int ServeSamba(const shares::Scratch& scratch, int clients) {
  const std::string missing = shares::MissingPrerequisite({"smbd", "smbnetfs"});
  if (!missing.empty()) return Fail("cannot serve a share", missing);
  const std::string folder = scratch.Folder("public");
  auto server = std::make_unique<shares::SambaServer>(
      scratch.Folder("server"),
      std::vector<shares::ShareFolder>{{"public", folder}});
  if (!server->problem().empty()) return Fail("smbd", server->problem());
  auto mount =
      std::make_unique<shares::SmbnetfsMount>(scratch.Folder("client"));
  if (!mount->problem().empty()) return Fail("smbnetfs", mount->problem());
  std::unique_ptr<shares::SmbnetfsMount> second;
  if (clients > 1) {
    second = std::make_unique<shares::SmbnetfsMount>(
        scratch.Folder("second-client"));
    if (!second->problem().empty()) return Fail("smbnetfs", second->problem());
  }

  std::cout << mount->path() << "/" << server->HostName() << "/public\n"
            << "\\\\" << server->HostName() << "\\public\n"
            << mount->pid() << "\n"
            << folder << "\n";
  if (second) {
    std::cout << second->path() << "/" << server->HostName() << "/public\n";
  }
  std::cout << std::flush;
  HoldUntilStopped();
  // Clients before server, so that no mount waits on a dead server.
  second.reset();
  mount.reset();
  server.reset();
  return 0;
}

int ServeWebDav(const shares::Scratch& scratch, int delay_upload) {
  const std::string missing =
      shares::MissingPrerequisite({"apache2", "mount.davfs"});
  if (!missing.empty()) return Fail("cannot serve a share", missing);
  shares::DavServer server(scratch.Folder("server"), shares::kDavLocations);
  if (!server.problem().empty()) return Fail("apache2", server.problem());
  std::vector<std::unique_ptr<shares::DavfsMount>> mounts;
  for (const shares::DavLocation& location : shares::kDavLocations) {
    mounts.push_back(std::make_unique<shares::DavfsMount>(
        server.Url(location.name), scratch.Folder("client-" + location.name),
        delay_upload));
    if (!mounts.back()->problem().empty()) {
      return Fail("davfs2", mounts.back()->problem());
    }
    std::cout << mounts.back()->path() << "\n"
              << server.Folder(location.name) << "\n";
  }
  std::cout << std::flush;
  HoldUntilStopped();
  // The clients' last uploads before the server stops.
  mounts.clear();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string kind = argc > 1 ? argv[1] : "samba";
  if (kind != "samba" && kind != "webdav") {
    return Fail("usage",
                "serve_share [samba [CLIENTS] | webdav [DELAY_UPLOAD]]");
  }
  shares::BecomeSubreaper();
  shares::Scratch scratch;
  if (!scratch.problem().empty()) return Fail("scratch", scratch.problem());
  if (kind == "samba") {
    return ServeSamba(scratch, argc > 2 ? std::atoi(argv[2]) : 1);
  }
  return ServeWebDav(scratch, argc > 2 ? std::atoi(argv[2]) : -1);
}
