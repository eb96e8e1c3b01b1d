// A share that hangs in the middle of a write: zelnettest's line that
// announces the block must be out while the write hangs, although the
// program gathers its lines and writes them in batches.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/shares/share_fixture.h"
#include "tests/shares/system.h"
#include "tests/shares/zelnettest_run.h"
#include "tests/support/child_process.h"
#include "tests/support/expected_log.h"

namespace shares {

using zel_test::kLimitUnit;
using zel_test::LogLine;

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Bounds on waits for things that come at once when all is well.
constexpr auto kPatience = std::chrono::seconds(10);
// How long the share hangs: far beyond the program's delivery delay.
constexpr auto kHang = std::chrono::seconds(2);

// The smbnetfs process that serves the mount point: its command line names
// it, and the mount point is this test's own.
pid_t ClientServing(const std::string& mount_point) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return -1;
  pid_t found = -1;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string name = entry->d_name;
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string command = ReadFile("/proc/" + name + "/cmdline");
    for (char& c : command) c = c == '\0' ? ' ' : c;
    if (command.find("smbnetfs") != std::string::npos &&
        command.find(" " + mount_point + " ") != std::string::npos) {
      found = std::stoi(name);
      break;
    }
  }
  ::closedir(proc);
  return found;
}

// Waits until the process's state in /proc satisfies the test.
template <typename Test>
bool WaitUntil(Test test) {
  for (const auto end = Clock::now() + kPatience; Clock::now() < end;) {
    if (test()) return true;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return false;
}

bool IsStopped(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t after_name = stat.rfind(')');
  return after_name != std::string::npos && after_name + 2 < stat.size() &&
         stat[after_name + 2] == 'T';
}

// Whether the process's first thread, which runs the tests, is inside the
// write system call.
bool IsInWrite(pid_t pid) {
  const std::string call =
      ReadFile("/proc/" + std::to_string(pid) + "/syscall");
  return call.rfind(std::to_string(SYS_write) + " ", 0) == 0;
}

// Keeps the share's client stopped while it lives, and continues it
// however the test ends, so that the mount can be taken down.
class FrozenClient {
 public:
  explicit FrozenClient(pid_t pid) : pid_(pid) {
    ::kill(pid_, SIGSTOP);
    stopped_ = WaitUntil([this] { return IsStopped(pid_); });
  }
  ~FrozenClient() { ::kill(pid_, SIGCONT); }
  bool stopped() const { return stopped_; }

 private:
  pid_t pid_;
  bool stopped_ = false;
};

struct Arrival {
  LogLine line;
  bool during_hang = false;
};

TEST_F(ShareTest, LineAnnouncingAHangingWriteIsOutDuringTheHang) {
  const pid_t client = ClientServing(mount_->path());
  ASSERT_GT(client, 0) << "no smbnetfs process serves " << mount_->path();
  const std::string freeze_after =
      "Writing block (" + std::to_string(256 * kLimitUnit) + ")";

  std::vector<Arrival> arrivals;
  std::atomic<bool> hanging{false};
  std::atomic<bool> in_write{false};
  std::thread thawer;
  RunOptions options;
  options.on_line = [&](const LogLine& line, pid_t pid) {
    arrivals.push_back({line, hanging.load()});
    if (thawer.joinable() || line.text != freeze_after) return;
    // The run is held while the client stops, so that its next write
    // surely meets a stopped client.
    ::kill(pid, SIGSTOP);
    zel_test::WaitUntilStopped(pid);
    hanging = true;
    thawer = std::thread([&, pid] {
      FrozenClient frozen(client);
      ::kill(pid, SIGCONT);
      in_write =
          frozen.stopped() && WaitUntil([pid] { return IsInWrite(pid); });
      std::this_thread::sleep_for(kHang);
      hanging = false;  // before the client goes on: no line after it counts
    });
  };

  const RunResult run = RunZelnettest("limit", MountedShare("public"), options);
  if (thawer.joinable()) thawer.join();

  ASSERT_FALSE(arrivals.empty());
  ASSERT_TRUE(in_write)
      << "the run never hung in a write: did its lines come only at its end?";
  EXPECT_EQ(run.exit_code, 0);
  // The last line that arrived during the hang announces the block whose
  // write hung; its outcome arrives only after the share went on.
  std::size_t last = arrivals.size();
  for (std::size_t i = 0; i < arrivals.size(); ++i) {
    if (arrivals[i].during_hang) last = i;
  }
  ASSERT_LT(last + 1, arrivals.size()) << "no line arrived during the hang";
  EXPECT_EQ(arrivals[last].line.text.rfind("Writing block (", 0), 0u)
      << arrivals[last].line.text;
  EXPECT_EQ(arrivals[last + 1].line.text, "Block written.");
}

}  // namespace
}  // namespace shares
