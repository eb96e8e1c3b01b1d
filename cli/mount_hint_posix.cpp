#include "cli/mount_hint.h"
#include "netwrite/file_api_posix.h"

namespace cli {

// The file layer finds a UNC name's share in the mount table, so the
// remedy is a mount by one of the clients it reads there.
std::u16string MountHint(std::int32_t error_code) {
  if (error_code != netwrite::kNetworkPathNotFound) return std::u16string();
  return u" (no share is mounted for this name: mount it first with "
         u"smbnetfs FOLDER, mount -t cifs //SERVER/SHARE FOLDER, or "
         u"gio mount smb://SERVER/SHARE on a desktop)";
}

}  // namespace cli
