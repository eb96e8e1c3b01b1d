// UNC names on Linux as the user meets them: one table of folders typed
// into the path field or given to zelnettest, run through the file layer
// and the core's write test (tests/netwrite/posix_path_test.cpp),
// zelnettest (tests/cli/log_cli_test.cpp) and the Qt window
// (tests/gui/qt/window_unc_test.cpp).
//
// A served folder lies on \\FileServer\Data, which ScratchShare's own mount
// table puts on a scratch folder as a cifs mount. zelnettest reads the
// machine's real mount table, where no share serves these names, so only
// the rows that no share serves run there.
#ifndef TESTS_NETWRITE_UNC_CASES_H_
#define TESTS_NETWRITE_UNC_CASES_H_

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace unc_cases {

struct UncCase {
  const char* name;
  const char* folder;  // as typed
  bool served;
  // Served: the folder below the share's own that gets the files.
  // Not served: the file names' start in the size check's message.
  const char* where;
};
inline void PrintTo(const UncCase& c, std::ostream* out) { *out << c.name; }

inline const UncCase kUncCases[] = {
    {"Share", R"(\\FileServer\Data)", true, ""},
    {"FolderOtherCaseSlashes", "//fileserver/DATA/sub/", true, "sub"},
    {"UnknownShare", R"(\\FileServer\NoSuchShare\sub)", false,
     R"(\\FileServer\NoSuchShare\sub\)"},
    {"UnknownServer", R"(\\zel-no-such-server\Data)", false,
     R"(\\zel-no-such-server\Data\)"},
    {"UnknownServerSlashes", "//zel-no-such-server/Data", false,
     R"(\\zel-no-such-server\Data\)"},
    {"NoSharePart", R"(\\FileServer)", false, R"(\\FileServer\)"},
    {"NoSharePartEndingInBackslash", R"(\\FileServer\)", false,
     R"(\\FileServer\)"},
    {"BareBackslashes", R"(\\)", false, R"(\\)"},
};

inline std::vector<UncCase> Unserved() {
  std::vector<UncCase> rows;
  for (const UncCase& row : kUncCases) {
    if (!row.served) rows.push_back(row);
  }
  return rows;
}

// The error code and text of a UNC name that no mounted share serves: on
// Linux the text says that the share must be mounted.
inline constexpr char kNotFoundText[] =
    "The network path was not found; the share must be mounted first (see "
    "the README's section On Linux)";
inline const std::string kNotFoundError =
    std::string("Error 4149: ") + kNotFoundText;

// The write test's log for a folder that no share serves, as shown (indent
// included): both creations fail, and both size checks name the UNC file.
inline std::vector<std::string> UnservedWriteLog(const UncCase& row) {
  std::vector<std::string> lines;
  for (const char* file : {"zeltest0.txt", "zeltest1.txt"}) {
    const bool buffered = file[7] == '0';
    lines.insert(lines.end(),
                 {"",
                  buffered ? "Creating buffered test file on network drive"
                           : "Creating non-buffered test file on network drive",
                  "    Invalid file handle returned: 4294967295",
                  "    " + kNotFoundError, "", "Comparing file size",
                  std::string("    Cannot open file \"") + row.where + file +
                      "\". " + kNotFoundText});
  }
  return lines;
}

// A scratch folder standing for \\FileServer\Data (with a folder "sub"),
// on tmpfs where there is one, and a mount table in the kernel's format
// that serves it as a cifs mount. Removed again with everything in it.
class ScratchShare {
 public:
  ScratchShare() {
    std::string templ = "/dev/shm/zel-unc-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) {
      templ = (std::filesystem::temp_directory_path() / "zel-unc-XXXXXX");
      if (::mkdtemp(templ.data()) == nullptr) return;
    }
    root_ = templ;
    std::filesystem::create_directories(share() + "/sub");
    std::ofstream(mount_table())
        << "25 1 8:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n"
        << "101 25 0:50 / " << share()
        << " rw,relatime shared:7 - cifs //FileServer/Data rw\n";
  }
  ~ScratchShare() {
    if (!root_.empty()) std::filesystem::remove_all(root_);
  }
  ScratchShare(const ScratchShare&) = delete;
  ScratchShare& operator=(const ScratchShare&) = delete;

  bool ok() const { return !root_.empty(); }
  std::string share() const { return root_ + "/share"; }
  std::string mount_table() const { return root_ + "/mountinfo"; }
  // The test files anywhere in the scratch folder, by their paths.
  std::vector<std::string> TestFiles() const {
    std::vector<std::string> found;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(root_)) {
      if (entry.path().filename().string().rfind("zeltest", 0) == 0) {
        found.push_back(entry.path().string());
      }
    }
    return found;
  }
  // Where a served row's files land.
  std::vector<std::string> ServedFiles(const UncCase& row) const {
    std::string folder = share();
    if (*row.where != '\0') folder += std::string("/") + row.where;
    return {folder + "/zeltest0.txt", folder + "/zeltest1.txt"};
  }

 private:
  std::string root_;
};

}  // namespace unc_cases

#endif  // TESTS_NETWRITE_UNC_CASES_H_
