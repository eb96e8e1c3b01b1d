// The sector disk's loop device goes with the process that holds it, however
// that process ends. CI runs each step in a mount namespace of its own and
// ends a step that overruns with SIGKILL: the step's mounts go with its
// namespace, and the loop device under the disk must go with them, since
// no clean-up on the host can find it by the name it was attached with
// (that name lay below a bind mount that is gone).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/shares/fixtures.h"
#include "tests/shares/system.h"

namespace shares {
namespace {

// Runs in the child: the disk in a mount namespace of its own, as a CI
// step has it, and a file open on it, as in the middle of a test. Says on
// `report` why the disk could not be set up, or nothing once it is, and
// then waits to be killed.
int HoldDiskMidTest(const std::string& scratch, int report) {
  if (::unshare(CLONE_NEWNS) != 0 ||
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    const std::string problem = "no mount namespace of its own";
    (void)!::write(report, problem.data(), problem.size());
    return 1;
  }
  SectorDiskMount disk(scratch + "/disk.img", scratch + "/disk");
  if (!disk.problem().empty()) {
    (void)!::write(report, disk.problem().data(), disk.problem().size());
    return 1;
  }
  const std::string file = disk.path() + "/zeltest1.txt";
  const int held = ::open(file.c_str(), O_WRONLY | O_CREAT | O_DIRECT, 0644);
  (void)held;
  ::close(report);
  for (;;) ::pause();
}

TEST(SectorDiskLoopDeviceTest, KilledHolderLeavesNone) {
  const std::string missing = MissingPrerequisite({"losetup", "mkfs.ext4"});
  if (!missing.empty()) GTEST_SKIP() << missing;
  Scratch scratch;
  ASSERT_EQ(scratch.problem(), "");
  const std::string image = scratch.path() + "/disk.img";
  int report[2];
  ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
  const pid_t holder = zel_test::ForkRunning([&] {
    ::close(report[0]);
    return HoldDiskMidTest(scratch.path(), report[1]);
  });
  ASSERT_GT(holder, 0);
  ::close(report[1]);
  std::string problem;
  char buffer[512];
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) {
    problem.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(report[0]);
  const std::vector<std::string> while_held = LoopDevicesOver(image);

  ::kill(holder, SIGKILL);
  zel_test::WaitForEnd(holder);
  if (!problem.empty()) GTEST_SKIP() << problem;
  // What follows shows something only if the disk was there to lose.
  EXPECT_EQ(while_held.size(), 1u) << "no loop device while the disk was held";

  const std::vector<std::string> left =
      AwaitLoopDevicesGone(image, std::chrono::seconds(10));
  EXPECT_EQ(left, std::vector<std::string>())
      << "loop device left attached over " << image;
  DetachLoopDevices(left);  // so that this run leaves nothing either way
}

}  // namespace
}  // namespace shares
