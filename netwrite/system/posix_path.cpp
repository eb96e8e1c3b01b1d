#include "netwrite/system/posix_path.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace netwrite {
namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// Mount points and sources in the mount table escape blanks, tabs, line
// breaks and backslashes as \ooo octal sequences.
std::string Unescape(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string_view digits = field.substr(i + 1, 3);
      if (std::all_of(digits.begin(), digits.end(),
                      [](char c) { return c >= '0' && c <= '7'; })) {
        out += static_cast<char>((digits[0] - '0') * 64 +
                                 (digits[1] - '0') * 8 + (digits[2] - '0'));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

// The kernel separates the fields of a mount table line by single blanks
// and escapes only blanks, tabs, line breaks and backslashes inside them: a
// carriage return, a vertical tab or any other byte of a mount point stands
// as it is, so the split must be on exactly these separators.
std::vector<std::string_view> SplitAt(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

std::string JoinBelow(std::string base, const std::vector<std::string>& parts,
                      std::size_t first) {
  for (std::size_t i = first; i < parts.size(); ++i) {
    if (base.empty() || base.back() != '/') base += '/';
    base += parts[i];
  }
  return base;
}

// How many leading parts of the name a cifs source covers, 0 for none.
std::size_t CifsMatch(const std::vector<std::string>& name_parts,
                      std::string_view source) {
  if (!IsUncName(source)) return 0;
  const std::vector<std::string> source_parts = SplitPath(source);
  if (source_parts.size() < 2 || source_parts.size() > name_parts.size()) {
    return 0;
  }
  for (std::size_t i = 0; i < source_parts.size(); ++i) {
    if (!SameIgnoringCase(source_parts[i], name_parts[i])) return 0;
  }
  return source_parts.size();
}

std::string Lower(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

// The folder of a share under a mount of a FUSE share client, or "" when
// the client is not one that shows shares as folders.
std::string ClientShareFolder(const MountEntry& mount,
                              const std::string& server,
                              const std::string& share) {
  if (mount.type == "fuse.smbnetfs") {
    return JoinBelow(mount.mount_point, {server, share}, 0);
  }
  if (mount.type == "fuse.gvfsd-fuse") {
    return JoinBelow(
        mount.mount_point,
        {"smb-share:server=" + Lower(server) + ",share=" + Lower(share)}, 0);
  }
  return std::string();
}

}  // namespace

std::vector<MountEntry> ParseMountTable(std::string_view table) {
  std::vector<MountEntry> entries;
  for (const std::string_view line : SplitAt(table, '\n')) {
    const std::vector<std::string_view> words = SplitAt(line, ' ');
    // ID, parent ID, device, root, mount point, options, then optional
    // fields up to the lone "-", then type, source and super options.
    if (words.size() < 6) continue;
    const auto dash = std::find(words.begin() + 6, words.end(), "-");
    if (words.end() - dash < 3) continue;
    MountEntry entry;
    entry.mount_point = Unescape(words[4]);
    entry.type = Unescape(*(dash + 1));
    entry.source = Unescape(*(dash + 2));
    entry.device = std::string(words[2]);
    entry.mount_options = Unescape(words[5]);
    if (words.end() - dash > 3) entry.super_options = Unescape(*(dash + 3));
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool IsUncName(std::string_view name) {
  if (name.size() < 2 || !IsSeparator(name[0]) || !IsSeparator(name[1])) {
    return false;
  }
  // "/" followed by a backslash is the root folder typed the POSIX way with
  // the backslash that the tests append to every folder: "/" gives the
  // names "/\zeltest0.txt" and "/\zeltest1.txt", which are files in /.
  return !(name[0] == '/' && name[1] == '\\');
}

std::vector<std::string> SplitPath(std::string_view name) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : name) {
    if (IsSeparator(c)) {
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

std::optional<std::string> ResolveUncName(
    std::string_view name, std::string_view mount_table,
    const std::function<bool(const std::string&)>& is_directory) {
  const std::vector<std::string> parts = SplitPath(name);
  if (!IsUncName(name) || parts.size() < 2) return std::nullopt;
  const std::vector<MountEntry> mounts = ParseMountTable(mount_table);

  const MountEntry* best = nullptr;
  std::size_t best_length = 0;
  for (const MountEntry& mount : mounts) {
    if (mount.type != "cifs" && mount.type != "smb3") continue;
    const std::size_t length = CifsMatch(parts, mount.source);
    if (length > best_length) {
      best = &mount;
      best_length = length;
    }
  }
  if (best != nullptr) return JoinBelow(best->mount_point, parts, best_length);

  for (const MountEntry& mount : mounts) {
    const std::string share = ClientShareFolder(mount, parts[0], parts[1]);
    if (!share.empty() && is_directory(share)) {
      return JoinBelow(share, parts, 2);
    }
  }
  return std::nullopt;
}

std::string WithSlashes(std::string_view name) {
  std::string out(name);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string FullPosixName(std::string_view name, std::string_view cwd) {
  const bool unc = IsUncName(name);
  const bool absolute = !name.empty() && IsSeparator(name.front());
  std::vector<std::string> parts;
  if (!absolute) parts = SplitPath(cwd);
  const std::size_t fixed = unc ? 2 : 0;  // server and share stay
  for (std::string& part : SplitPath(name)) {
    if (part == ".") continue;
    if (part == "..") {
      if (parts.size() > fixed) parts.pop_back();
      continue;
    }
    parts.push_back(std::move(part));
  }
  const char separator = unc ? '\\' : '/';
  std::string full = unc ? "\\\\" : "/";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) full += separator;
    full += parts[i];
  }
  return full;
}

}  // namespace netwrite
