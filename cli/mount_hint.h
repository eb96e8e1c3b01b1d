// Advice for a folder whose share is not mounted, added to the summary
// after the error's own text.
#ifndef CLI_MOUNT_HINT_H_
#define CLI_MOUNT_HINT_H_

#include <cstdint>
#include <string>

namespace cli {

// For the code that says no mounted share serves a UNC name: how to mount
// the share, in parentheses after a blank. Empty for every other code, and on
// systems that reach a share by its UNC name themselves.
std::u16string MountHint(std::int32_t error_code);

}  // namespace cli

#endif  // CLI_MOUNT_HINT_H_
