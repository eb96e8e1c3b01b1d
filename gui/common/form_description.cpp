// The text form of a stored layout, one setting a line:
//
//   # a comment
//   form TfrmMain                  the form's class; its settings follow
//     caption "ZEL network test"
//     position 66 116              left, top on the screen
//     client 361 334               the client area the layout was made for
//     font "MS Sans Serif" -11     name, height (negative: pixels)
//     icon MAINICON
//   control TntButton1 button      name, kind (label, edit, button,
//     rect 16 80 75 25             richedit); its settings follow
//     anchors left,top
//     tab 0
//     text "&Start test"
//     onclick TntButton1Click
//   flags: autosize, wordwrap, fitheight, vscroll
//
// A quoted text runs to the next double quotation mark and is taken as it
// stands: no escapes, so "\\" is two backslashes. Indentation is for the
// reader only.
#include "gui/common/form_description.h"

#include <charconv>

namespace zelwindow {
namespace {

class LineReader {
 public:
  LineReader(std::string_view line, int number)
      : rest_(line), number_(number) {}

  [[noreturn]] void Fail(const std::string& what) const {
    throw FormDescriptionError("layout line " + std::to_string(number_) + ": " +
                               what);
  }

  bool AtEnd() {
    SkipBlanks();
    return rest_.empty();
  }

  std::string_view Word() {
    SkipBlanks();
    const auto end = rest_.find_first_of(" \t");
    const std::string_view word = rest_.substr(0, end);
    if (word.empty()) Fail("a word is missing");
    rest_.remove_prefix(word.size());
    return word;
  }

  int Number() {
    const std::string_view word = Word();
    int value = 0;
    const auto [end, error] =
        std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size()) {
      Fail("not a number: " + std::string(word));
    }
    return value;
  }

  std::string Quoted() {
    SkipBlanks();
    if (rest_.empty() || rest_.front() != '"') Fail("a quoted text is missing");
    const auto close = rest_.find('"', 1);
    if (close == std::string_view::npos) Fail("the text has no closing quote");
    std::string text(rest_.substr(1, close - 1));
    rest_.remove_prefix(close + 1);
    return text;
  }

  void End() {
    if (!AtEnd()) Fail("unexpected: " + std::string(rest_));
  }

 private:
  void SkipBlanks() {
    while (!rest_.empty() && (rest_.front() == ' ' || rest_.front() == '\t')) {
      rest_.remove_prefix(1);
    }
  }

  std::string_view rest_;
  int number_;
};

ControlKind KindNamed(LineReader& line, std::string_view name) {
  if (name == "label") return ControlKind::kLabel;
  if (name == "edit") return ControlKind::kEdit;
  if (name == "button") return ControlKind::kButton;
  if (name == "richedit") return ControlKind::kRichEdit;
  line.Fail("unknown kind of control: " + std::string(name));
}

void ReadFormSetting(LineReader& line, std::string_view key,
                     FormDescription& form) {
  if (key == "caption") {
    form.caption = line.Quoted();
  } else if (key == "position") {
    form.left = line.Number();
    form.top = line.Number();
  } else if (key == "client") {
    form.client.width = line.Number();
    form.client.height = line.Number();
  } else if (key == "font") {
    form.font_name = line.Quoted();
    form.font_height = line.Number();
  } else if (key == "icon") {
    form.icon = line.Word();
  } else {
    line.Fail("unknown form setting: " + std::string(key));
  }
}

void ReadControlSetting(LineReader& line, std::string_view key,
                        ControlDescription& control) {
  if (key == "rect") {
    control.rect.left = line.Number();
    control.rect.top = line.Number();
    control.rect.width = line.Number();
    control.rect.height = line.Number();
  } else if (key == "anchors") {
    control.anchors = ParseAnchors(line.Word());
  } else if (key == "tab") {
    control.tab_order = line.Number();
  } else if (key == "text") {
    control.text = line.Quoted();
  } else if (key == "onclick") {
    control.on_click = line.Word();
  } else if (key == "autosize") {
    control.auto_size = true;
  } else if (key == "wordwrap") {
    control.word_wrap = true;
  } else if (key == "fitheight") {
    control.fit_height = true;
  } else if (key == "vscroll") {
    control.vertical_scroll_bar = true;
  } else {
    line.Fail("unknown control setting: " + std::string(key));
  }
}

std::string_view NextLine(std::string_view& text) {
  const auto end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

const ControlDescription* FormDescription::Find(std::string_view name) const {
  for (const ControlDescription& control : controls) {
    if (control.name == name) return &control;
  }
  return nullptr;
}

FormDescription ParseFormDescription(std::string_view text) {
  FormDescription form;
  bool in_form = false;
  int number = 0;
  while (!text.empty()) {
    LineReader line(NextLine(text), ++number);
    if (line.AtEnd()) continue;
    const std::string_view key = line.Word();
    if (key.front() == '#') continue;
    if (key == "form") {
      if (in_form) line.Fail("a second form");
      form.class_name = line.Word();
      in_form = true;
    } else if (!in_form) {
      line.Fail("settings before the form line");
    } else if (key == "control") {
      ControlDescription control;
      control.name = line.Word();
      control.kind = KindNamed(line, line.Word());
      if (form.Find(control.name)) line.Fail("a second " + control.name);
      form.controls.push_back(std::move(control));
    } else if (form.controls.empty()) {
      ReadFormSetting(line, key, form);
    } else {
      ReadControlSetting(line, key, form.controls.back());
    }
    line.End();
  }
  if (!in_form) throw FormDescriptionError("layout: no form line");
  return form;
}

}  // namespace zelwindow
