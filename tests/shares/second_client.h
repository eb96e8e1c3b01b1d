// The fixture of the tests that read a share through more than one client:
// the share fixture's server and first client, a second smbnetfs client of
// the same server (a process of its own, with its own SMB connection and
// its own kernel cache, as another machine's client would be), and the
// restart of the server with its client.
#ifndef TESTS_SHARES_SECOND_CLIENT_H_
#define TESTS_SHARES_SECOND_CLIENT_H_

#include <memory>
#include <string>

#include "tests/shares/fixtures.h"
#include "tests/shares/share_fixture.h"

namespace shares {

class TwoClientsTest : public ShareTest {
 protected:
  // The second client before the first one and the server.
  void TearDown() override {
    second_mount_.reset();
    ShareTest::TearDown();
  }

  // Mounts the second client; the test returns if HasFatalFailure().
  void MountSecondClient();

  // The share as a folder of the second client's mount.
  std::string SecondClientShare(const std::string& share) const;

  // Stops the first client and the server, starts the server again on the
  // same port and mounts the first client afresh, as after a restart of the
  // file server; the test returns if HasFatalFailure().
  void RestartServerAndClient();

  std::unique_ptr<SmbnetfsMount> second_mount_;
};

}  // namespace shares

#endif  // TESTS_SHARES_SECOND_CLIENT_H_
