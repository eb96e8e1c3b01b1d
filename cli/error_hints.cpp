#include "cli/error_hints.h"

#include <array>
#include <string>

#include "cli/summary_format.h"

#ifndef _WIN32
#include "netwrite/system/file_api_posix.h"
#endif

namespace cli {
namespace {

struct Hint {
  std::int32_t code;
  bool unbuffered_write_only;  // the code means this only there
  const char16_t* text;
};

constexpr char16_t kAlignment[] =
    u"the file system takes unbuffered writes only in blocks, and from "
    u"buffers, aligned as it requires";
constexpr char16_t kDiskFull[] = u"the disk of the share is full";
constexpr char16_t kQuota[] =
    u"the account's disk quota on the share is used up";
constexpr char16_t kAccessDenied[] =
    u"the account may not write here: check the permissions of the share and "
    u"of the folder";
constexpr char16_t kNetworkPathNotFound[] =
    u"no server or share of that name was found: check the name, and that "
    u"the server can be reached";
constexpr char16_t kNetworkNameDeleted[] =
    u"the connection to the share was lost (the server went away or the "
    u"network failed)";

#ifdef _WIN32
constexpr std::array kHints = {
    Hint{87, true, kAlignment},             // ERROR_INVALID_PARAMETER
    Hint{112, false, kDiskFull},            // ERROR_DISK_FULL
    Hint{1295, false, kQuota},              // ERROR_DISK_QUOTA_EXCEEDED
    Hint{5, false, kAccessDenied},          // ERROR_ACCESS_DENIED
    Hint{53, false, kNetworkPathNotFound},  // ERROR_BAD_NETPATH
    Hint{64, false, kNetworkNameDeleted},   // ERROR_NETNAME_DELETED
};
#else
// The file layer finds a UNC name's share in the mount table, so the remedy
// for a name that no mount serves is a mount by one of the clients it reads
// there.
constexpr char16_t kNoShareMounted[] =
    u"no share is mounted for this name: mount it first with smbnetfs "
    u"FOLDER, mount -t cifs //SERVER/SHARE FOLDER, or gio mount "
    u"smb://SERVER/SHARE on a desktop";

constexpr std::array kHints = {
    Hint{22, true, kAlignment},      // EINVAL
    Hint{28, false, kDiskFull},      // ENOSPC
    Hint{122, false, kQuota},        // EDQUOT
    Hint{13, false, kAccessDenied},  // EACCES
    Hint{netwrite::kNetworkPathNotFound, false, kNoShareMounted},
};
#endif

}  // namespace

std::u16string ErrorHint(std::int32_t code, FailedCall call,
                         std::optional<std::int32_t> alignment) {
  if (code == 0) return std::u16string();
  for (const Hint& hint : kHints) {
    if (hint.code != code) continue;
    if (hint.unbuffered_write_only && call != FailedCall::kUnbufferedWrite)
      continue;
    std::u16string text = hint.text;
    if (hint.text == kAlignment && alignment) {
      text += u" (" + Decimal(*alignment) + u" bytes)";
    }
    return text;
  }
  return std::u16string();
}

}  // namespace cli
