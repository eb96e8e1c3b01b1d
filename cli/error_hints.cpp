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

// The command that writes from buffers aligned as the folder requires. Only
// for heap buffers: the others were aligned already.
std::u16string AlignedRunWords(const BufferFacts& buffer) {
  if (buffer.requested_alignment != 0) return std::u16string();
  const char* const test = netwrite::TestName(buffer.test);
  return u"; to test with aligned buffers, run zelnettest --aligned " +
         std::u16string(test, test + std::char_traits<char>::length(test)) +
         u" with the same folder";
}

// Why the file system refused an unbuffered write as an invalid argument:
// the buffer's place in memory, the block's size, or (where the system does
// not tell what it asks) either.
std::u16string AlignmentHint(const BufferFacts& buffer) {
  const std::optional<bool> aligned = BufferAligned(buffer);
  if (aligned == false) {
    return u"the buffer's address is not a multiple of " +
           Decimal(*buffer.address_alignment) +
           u" bytes, which the file system requires of unbuffered writes: "
           u"the block was refused for where its buffer lies in memory, not "
           u"for its size" +
           AlignedRunWords(buffer);
  }
  if (aligned == true && buffer.size_alignment && *buffer.size_alignment != 0 &&
      buffer.block_size % static_cast<std::int64_t>(*buffer.size_alignment) !=
          0) {
    return u"the buffer was aligned as the file system requires, so the "
           u"block was refused for its size: the file system takes "
           u"unbuffered writes only in multiples of " +
           Decimal(*buffer.size_alignment) + u" bytes";
  }
  if (aligned == true) return kAlignment;
  return kAlignment + AlignedRunWords(buffer);
}

}  // namespace

std::optional<bool> BufferAligned(const BufferFacts& buffer) {
  if (!buffer.address || !buffer.address_alignment ||
      *buffer.address_alignment == 0) {
    return std::nullopt;
  }
  return *buffer.address % *buffer.address_alignment == 0;
}

std::u16string ErrorHint(std::int32_t code, FailedCall call,
                         const BufferFacts& buffer) {
  if (code == 0) return std::u16string();
  for (const Hint& hint : kHints) {
    if (hint.code != code) continue;
    if (hint.unbuffered_write_only && call != FailedCall::kUnbufferedWrite)
      continue;
    return hint.text == kAlignment ? AlignmentHint(buffer)
                                   : std::u16string(hint.text);
  }
  return std::u16string();
}

}  // namespace cli
