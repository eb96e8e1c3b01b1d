#include "tests/shares/second_client.h"

#include <gtest/gtest.h>

namespace shares {

void TwoClientsTest::MountSecondClient() {
  second_mount_ =
      std::make_unique<SmbnetfsMount>(scratch_.Folder("second-client"));
  ASSERT_EQ(second_mount_->problem(), "");
  // Two clients only when they are two processes.
  ASSERT_NE(second_mount_->pid(), mount_->pid());
}

std::string TwoClientsTest::SecondClientShare(const std::string& share) const {
  return second_mount_->path() + "/" + server_->HostName() + "/" + share;
}

void TwoClientsTest::RestartServerAndClient() {
  mount_.reset();
  ASSERT_EQ(server_->Restart(), "");
  mount_ = std::make_unique<SmbnetfsMount>(scratch_.Folder("client"));
  ASSERT_EQ(mount_->problem(), "");
}

}  // namespace shares
