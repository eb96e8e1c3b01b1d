// The log view on the system's rich-edit control: coloured lines appended
// at the end, a capacity checked by the program itself, and painting on a
// schedule while a run holds the message loop.
#ifndef GUI_WIN32_RICH_LOG_H_
#define GUI_WIN32_RICH_LOG_H_

#include <windows.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace zelwin32 {

// The view's capacity in characters, a line break counting one. The
// control's own default (64K) is filled by one limit run (8198 lines,
// about 190,000 characters) before its unbuffered file is tested; this
// holds five such runs.
inline constexpr int kLogCapacity = 1 << 20;

// A run shows its newest lines every zelwindow::kRepaintInterval: each
// paint of the visible view costs milliseconds, against well under one for
// an append with painting off. And at least this many times as long as the last
// paint took, so that painting never takes more than a tenth of a run.
inline constexpr int kRunShare = 9;

// What an append that does not fit whole into the view raises.
class EOutOfResources : public std::runtime_error {
 public:
  EOutOfResources() : std::runtime_error("RichEdit line insertion error") {}
};

class RichLog {
 public:
  // Takes over a rich-edit control: sets its capacity and its keyboard
  // manners (Tab and Esc belong to the window, Enter starts a new line).
  explicit RichLog(HWND view);

  // Appends `shown` and a line break at the end of the text, in `colour`;
  // text the user typed at the end without a line break keeps its line.
  // Throws EOutOfResources, appending nothing, when the line would take the
  // text past the view's limit (EM_EXLIMITTEXT; under Wine the control
  // itself never refuses an append).
  void Append(const std::u16string& shown, COLORREF colour);

  // While a file call of a run waits: the lines appended since the last
  // paint, and whatever else of the window needs painting, painted now.
  void PaintWhileWaiting();

  // After the view has been resized: a view made taller shows more of the
  // log above its end, rather than blank space below it (the control keeps
  // its top line, so a view that showed the log's end would show its last
  // lines at the top and nothing under them). A view that shows an earlier
  // part keeps its top line.
  void FillView() const;

  // While a run lasts the view is painted only every kRepaintInterval,
  // with its newest line in view; at its end, at once.
  class Run {
   public:
    explicit Run(RichLog& log);
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

   private:
    RichLog& log_;
  };

 private:
  int TextLength() const;
  wchar_t LastCharacter(int length) const;
  void SetRedraw(bool on) const;
  void ShowNewestLine() const;
  void ShowProgress();
  void Paint();
  void PaintRestOfWindow() const;

  HWND view_;
  int length_after_append_ = -1;
  bool in_run_ = false;
  bool unshown_ = false;  // lines appended since the last paint
  std::chrono::steady_clock::time_point next_paint_;
};

}  // namespace zelwin32

#endif  // GUI_WIN32_RICH_LOG_H_
