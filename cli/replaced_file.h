// A file replaced only by complete content (the chart, the metrics file).
// The content is written to a new file beside it, which takes the file's
// name once it is whole; a run that fails or is interrupted leaves the file
// of that name as it was, and a reader of the name never sees half a file.
// What differs between the systems is in replaced_file_posix.cpp and
// replaced_file_win32.cpp; the commit is the same on both
// (replaced_file.cpp).
#ifndef CLI_REPLACED_FILE_H_
#define CLI_REPLACED_FILE_H_

#include <string>
#include <string_view>
#include <vector>

#include "netwrite/system/file_api.h"

namespace cli {

class ReplacedFile {
 public:
  ReplacedFile() = default;
  ~ReplacedFile() { Discard(); }
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;

  // Prepares the file at `name`, a name as the user gives FOLDER (on POSIX
  // also a UNC name, with "\" as a separator), before a run that writes the
  // `test_files` (named as the run names them). Both are found as the run's
  // file layer `api` finds its test files, so that a UNC name lands on the
  // same share. Refuses what is not a regular file (a FIFO would block the
  // program) and one of the test files. Returns the reason it cannot, empty
  // when it can.
  std::string Open(netwrite::FileApi& api, const std::string& name,
                   const std::vector<std::string>& test_files);

  // Whether Open succeeded and the content is yet to be committed.
  bool is_open() const { return fd_ >= 0; }

  // Writes the content and gives it the file's name. Returns the reason it
  // could not, empty when the content is in place.
  std::string Commit(std::string_view content);

  // Removes what Open prepared; the name keeps its old file.
  void Discard();

 private:
  // Gives the new file the final name, replacing the file of that name.
  // Returns the reason it could not, empty when it did.
  std::string MoveOverFinal();

  std::string final_path_;  // where the content goes, as the system names it
  std::string temp_path_;   // the new file beside it
  int fd_ = -1;
};

}  // namespace cli

#endif  // CLI_REPLACED_FILE_H_
