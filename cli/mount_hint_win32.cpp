#include "cli/mount_hint.h"

namespace cli {

// Windows connects to a share named by its UNC name itself: nothing to
// mount.
std::u16string MountHint(std::int32_t) { return std::u16string(); }

}  // namespace cli
