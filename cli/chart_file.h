// The chart's file, replaced only by a complete chart. The chart is written
// to a new file beside it, which takes the chart's name once it is whole; a
// run that fails or is interrupted leaves the file of that name as it was.
// One implementation per system (chart_file_posix.cpp, chart_file_win32.cpp).
#ifndef CLI_CHART_FILE_H_
#define CLI_CHART_FILE_H_

#include <string>
#include <string_view>
#include <vector>

namespace cli {

class ChartFile {
 public:
  ChartFile() = default;
  ~ChartFile() { Discard(); }
  ChartFile(const ChartFile&) = delete;
  ChartFile& operator=(const ChartFile&) = delete;

  // Prepares the chart at `name`, a name as the user gives FOLDER (on POSIX
  // also a UNC name, with "\" as a separator), before a run that writes the
  // `test_files` (named as the run names them). Refuses what is not a
  // regular file (a FIFO would block the program) and one of the test
  // files. Returns the reason it cannot, empty when it can.
  std::string Open(const std::string& name,
                   const std::vector<std::string>& test_files);

  // Whether Open succeeded and the chart is yet to be committed.
  bool is_open() const { return fd_ >= 0; }

  // Writes the chart and gives it the chart's name. Returns the reason it
  // could not, empty when the chart is in place.
  std::string Commit(std::string_view content);

  // Removes what Open prepared; the chart's name keeps its old file.
  void Discard();

 private:
  std::string final_path_;  // where the chart goes, as the system names it
  std::string temp_path_;   // the new file beside it
  int fd_ = -1;
};

}  // namespace cli

#endif  // CLI_CHART_FILE_H_
