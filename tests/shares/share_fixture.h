// The fixture of the tests that need a live share: a Samba server with a
// "public" share on a plain folder (and any further shares a test adds),
// and an smbnetfs client mounted in the scratch folder.
#ifndef TESTS_SHARES_SHARE_FIXTURE_H_
#define TESTS_SHARES_SHARE_FIXTURE_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/shares/fixtures.h"

namespace shares {

class ShareTest : public testing::Test {
 protected:
  void SetUp() override { StartShares({}); }

  // Tears down in the order that frees each layer before the one below it:
  // client, server, then the file systems the shares stand on.
  void TearDown() override {
    mount_.reset();
    server_.reset();
    share_disks_.clear();
  }

  // Starts the server with "public" plus `extra`, then the client; skips
  // the test when this machine cannot.
  void StartShares(std::vector<ShareFolder> extra) {
    const std::string missing = MissingPrerequisite({"smbd", "smbnetfs"});
    if (!missing.empty()) GTEST_SKIP() << missing;
    ASSERT_EQ(scratch_.problem(), "");
    public_folder_ = scratch_.Folder("public");
    extra.push_back({"public", public_folder_});
    server_ = std::make_unique<SambaServer>(scratch_.Folder("server"), extra);
    if (!server_->problem().empty()) {
      GTEST_SKIP() << "cannot start smbd: " << server_->problem();
    }
    mount_ = std::make_unique<SmbnetfsMount>(scratch_.Folder("client"));
    if (!mount_->problem().empty()) {
      GTEST_SKIP() << "cannot mount smbnetfs: " << mount_->problem();
    }
  }

  // A tmpfs for a share to stand on, kept until after the server stops.
  const TmpfsMount& AddShareDisk(const std::string& name,
                                 const std::string& size) {
    share_disks_.push_back(
        std::make_unique<TmpfsMount>(scratch_.path() + "/" + name, size));
    return *share_disks_.back();
  }

  // The share as a folder of the smbnetfs mount.
  std::string MountedShare(const std::string& share) const {
    return mount_->path() + "/" + server_->HostName() + "/" + share;
  }
  // The share as a UNC name: \\127.0.0.1:<port>\<share>.
  std::string UncShare(const std::string& share) const {
    return "\\\\" + server_->HostName() + "\\" + share;
  }

  Scratch scratch_;
  std::string public_folder_;
  std::vector<std::unique_ptr<TmpfsMount>> share_disks_;
  std::unique_ptr<SambaServer> server_;
  std::unique_ptr<SmbnetfsMount> mount_;
};

// The fixture of the tests on a WebDAV share: apache2 with the locations
// "unlimited" and "limited" (which refuses uploads over 4 MiB), each
// mounted through davfs2 when a test asks for it.
class WebDavTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string missing =
        MissingPrerequisite({"apache2", "mount.davfs", "umount.davfs"});
    if (!missing.empty()) GTEST_SKIP() << missing;
    ASSERT_EQ(scratch_.problem(), "");
    server_ =
        std::make_unique<DavServer>(scratch_.Folder("server"), kDavLocations);
    if (!server_->problem().empty()) {
      GTEST_SKIP() << "cannot start apache2: " << server_->problem();
    }
  }

  // Clients before the server, so that their last uploads reach it.
  void TearDown() override {
    mounts_.clear();
    server_.reset();
  }

  // The location mounted through davfs2, which uploads `delay_upload`
  // seconds after a close (davfs2's default when negative). The test
  // checks problem().
  DavfsMount& MountLocation(const std::string& location,
                            int delay_upload = -1) {
    mounts_.push_back(std::make_unique<DavfsMount>(
        server_->Url(location),
        scratch_.Folder("client-" + std::to_string(mounts_.size())),
        delay_upload));
    return *mounts_.back();
  }

  Scratch scratch_;
  std::unique_ptr<DavServer> server_;
  std::vector<std::unique_ptr<DavfsMount>> mounts_;
};

// A test of the tool on local file systems only: skips without root.
inline std::string LocalPrerequisite() { return MissingPrerequisite({}); }

// The fixture of a test on a file system that it mounts in its scratch
// folder (of type MountType), over the test base Base.
template <typename MountType, typename Base = testing::Test>
class MountTest : public Base {
 protected:
  // Mounts with the arguments; skips the test where the machine lacks the
  // commands or the mount fails.
  template <typename... Args>
  void MountOrSkip(const std::vector<std::string>& commands, Args&&... args) {
    const std::string missing = MissingPrerequisite(commands);
    if (!missing.empty()) GTEST_SKIP() << missing;
    ASSERT_EQ(scratch_.problem(), "");
    mount_ = std::make_unique<MountType>(std::forward<Args>(args)...);
    if (!mount_->problem().empty()) GTEST_SKIP() << mount_->problem();
  }
  void TearDown() override { mount_.reset(); }

  Scratch scratch_;
  std::unique_ptr<MountType> mount_;
};

// The tests on damaging_fs, one case a test: damaging_fs in the case's
// mode, over a backing folder of the test's own.
template <typename Case>
class DamagingMountTest
    : public MountTest<DamagingMount, testing::TestWithParam<Case>> {
 protected:
  void SetUp() override {
    const std::string& scratch = this->scratch_.path();
    this->MountOrSkip({}, this->GetParam().mode, scratch + "/backing",
                      scratch + "/mnt");
  }
};

// A test on damaging_fs in a mode of its choice, over a backing folder of
// its own. After Mount, the test returns if IsSkipped() or
// HasFatalFailure().
class DamagingModeTest : public MountTest<DamagingMount> {
 protected:
  void Mount(const std::string& mode) {
    MountOrSkip({}, mode, scratch_.path() + "/backing",
                scratch_.path() + "/mnt");
  }
};

}  // namespace shares

#endif  // TESTS_SHARES_SHARE_FIXTURE_H_
