// The POSIX layer's names: full names, UNC lookup and the mount table.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "netwrite/system/posix_path.h"

namespace {

using zel_fuzz::Check;

// A field as the kernel writes it into /proc/self/mountinfo: a blank, a
// tab, a line end and a backslash as a backslash and three octal digits.
std::string KernelEscaped(const std::string& field) {
  std::string out;
  for (const char c : field) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
      out += '\\';
      out += static_cast<char>('0' + ((c >> 6) & 7));
      out += static_cast<char>('0' + ((c >> 3) & 7));
      out += static_cast<char>('0' + (c & 7));
    } else {
      out += c;
    }
  }
  return out;
}

// A working folder as the system reports one: absolute, no "." or "..".
std::string CanonicalFolder(const std::string& raw) {
  std::string folder;
  for (const std::string& part : netwrite::SplitPath(raw)) {
    if (part != "." && part != "..") folder += "/" + part;
  }
  return folder.empty() ? "/" : folder;
}

void CheckFullName(const std::string& name, const std::string& cwd) {
  const std::string full = netwrite::FullPosixName(name, cwd);
  Check(full.rfind(netwrite::IsUncName(name) ? "\\\\" : "/", 0) == 0,
        "a full name starts at the root or with \\\\");
  for (const std::string& part : netwrite::SplitPath(full)) {
    Check(part != "." && part != "..", "a full name has no . or ..");
  }
  Check(netwrite::FullPosixName(full, "/") == full,
        "a full name is its own full name");
}

void CheckMountLine(const std::string& table, const std::string& mount_point,
                    const std::string& type, const std::string& source) {
  const std::string line = "36 25 0:32 / " + KernelEscaped(mount_point) +
                           " rw shared:1 - " + KernelEscaped(type) + " " +
                           KernelEscaped(source) + " rw\n";
  const std::vector<netwrite::MountEntry> entries =
      netwrite::ParseMountTable(table + "\n" + line);
  Check(!entries.empty(), "a well-formed last line gives an entry");
  Check(entries.back().mount_point == mount_point &&
            entries.back().type == type && entries.back().source == source,
        "the mount table's fields come back byte for byte");
}

void CheckUncLookup(const std::string& name, const std::string& table,
                    bool folders_exist) {
  const auto is_directory = [folders_exist](const std::string&) {
    return folders_exist;
  };
  const auto found = netwrite::ResolveUncName(name, table, is_directory);
  if (!found) return;
  Check(netwrite::IsUncName(name), "only UNC names are looked up");
  bool below_a_mount = false;
  for (const netwrite::MountEntry& mount : netwrite::ParseMountTable(table)) {
    if (found->rfind(mount.mount_point, 0) == 0) below_a_mount = true;
  }
  Check(below_a_mount, "a UNC name resolves below a mount point");
}

std::string NonEmpty(std::string field) { return field.empty() ? "x" : field; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string name = input.ConsumeRandomLengthString(512);
  const std::string cwd = CanonicalFolder(input.ConsumeRandomLengthString(256));
  const std::string mount_point = NonEmpty(input.ConsumeRandomLengthString(64));
  const std::string type = NonEmpty(input.ConsumeRandomLengthString(16));
  const std::string source = NonEmpty(input.ConsumeRandomLengthString(64));
  const bool folders_exist = input.ConsumeBool();
  const std::string table = input.ConsumeRemainingBytesAsString();

  CheckFullName(name, cwd);
  CheckMountLine(table, mount_point, type, source);
  CheckUncLookup(name, table, folders_exist);
  return 0;
}
