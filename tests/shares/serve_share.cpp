// Serves the share fixture of the share tests by hand: a Samba server with
// one guest-writable share "public" on loopback, mounted through smbnetfs,
// for scripts that need a real share (the README's pictures, the windows'
// screen tests). Prints the share's mounted folder, its UNC name, the
// client's process id and the folder that the server stores the share's
// files in, one per line, then holds both
// until its standard input closes or it is told to stop, and takes them
// down again.
//   serve_share < FIFO      (needs root, smbd and smbnetfs)
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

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

}  // namespace

int main() {
  const std::string missing = shares::MissingPrerequisite({"smbd", "smbnetfs"});
  if (!missing.empty()) return Fail("cannot serve a share", missing);
  shares::BecomeSubreaper();

  shares::Scratch scratch;
  if (!scratch.problem().empty()) return Fail("scratch", scratch.problem());
  const std::string folder = scratch.Folder("public");
  auto server = std::make_unique<shares::SambaServer>(
      scratch.Folder("server"),
      std::vector<shares::ShareFolder>{{"public", folder}});
  if (!server->problem().empty()) return Fail("smbd", server->problem());
  auto mount =
      std::make_unique<shares::SmbnetfsMount>(scratch.Folder("client"));
  if (!mount->problem().empty()) return Fail("smbnetfs", mount->problem());

  std::cout << mount->path() << "/" << server->HostName() << "/public\n"
            << "\\\\" << server->HostName() << "\\public\n"
            << mount->pid() << "\n"
            << folder << "\n"
            << std::flush;
  HoldUntilStopped();
  // Client before server, so that the mount does not wait on a dead server.
  mount.reset();
  server.reset();
  return 0;
}
