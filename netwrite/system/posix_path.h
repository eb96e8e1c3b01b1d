// How the POSIX file layer turns the Windows-style names the tests build
// into paths the system understands: both "\" and "/" separate folders, and
// a UNC name \\server\share\... is looked up in the mount table.
#ifndef NETWRITE_SYSTEM_POSIX_PATH_H_
#define NETWRITE_SYSTEM_POSIX_PATH_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace netwrite {

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A name that starts with two separators, as \\server\share\folder and
// //server/share/folder do. A slash followed by a backslash is not one: that
// is the root folder "/" with a backslash appended.
bool IsUncName(std::string_view name);

// The name's parts between separators, empty parts dropped.
std::vector<std::string> SplitPath(std::string_view name);

// One line of a mount table in the format of /proc/self/mountinfo, its
// octal escapes (\040 for a blank and the like) undone.
struct MountEntry {
  std::string mount_point;
  std::string type;
  std::string source;
  std::string device;         // "major:minor", as stat's st_dev tells it
  std::string mount_options;  // this mount's own: rw, noatime, ...
  std::string super_options;  // the file system's: for cifs vers=, wsize=
};

// The entries of a mount table; lines that do not have its form are skipped.
std::vector<MountEntry> ParseMountTable(std::string_view table);

// Where a UNC name lies on this machine, looked up in a mount table in the
// format of /proc/self/mountinfo:
//  - a cifs or smb3 mount whose source is //server/share (optionally with
//    folders below the share) that the name starts with, server, share and
//    folders compared without case; the longest such source wins;
//  - otherwise a fuse.smbnetfs mount, which shows shares as
//    <mount point>/<server>/<share>, where that folder exists;
//  - otherwise a desktop's share mounted with gio (a fuse.gvfsd-fuse
//    mount), which shows a share as
//    <mount point>/smb-share:server=<server>,share=<share> with both names
//    in lower case, where that folder exists.
// std::nullopt when no mount serves the name.
std::optional<std::string> ResolveUncName(
    std::string_view name, std::string_view mount_table,
    const std::function<bool(const std::string&)>& is_directory);

// The name with every "\" turned into "/" (for names that are not UNC).
std::string WithSlashes(std::string_view name);

// The name completed with the current folder when it is relative, with "."
// and ".." resolved and repeated separators collapsed, as the system would
// resolve it. UNC names keep their form, with "\" as the separator.
std::string FullPosixName(std::string_view name, std::string_view cwd);

}  // namespace netwrite

#endif  // NETWRITE_SYSTEM_POSIX_PATH_H_
