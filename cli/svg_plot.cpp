#include "cli/svg_plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "cli/printer.h"
#include "cli/summary_format.h"
#include "netwrite/system/utf16.h"

namespace cli {
namespace {

constexpr int kWidth = 880;
constexpr int kHeight = 660;
constexpr double kLeft = 90;
constexpr double kRight = 850;

struct Panel {
  double top;
  double bottom;
};
constexpr Panel kTimePanel{110, 340};
constexpr Panel kRatePanel{410, 600};

constexpr const char* kFileColours[] = {"#1f77b4", "#ff7f0e"};
constexpr const char* kFailureColour = "#d62728";
constexpr double kBytesPerKiB = 1024;
constexpr double kBytesPerMiB = 1024 * 1024;

struct Point {
  double x;
  double y;
};

// The points of one test file, in the chart's units.
// Times are in nanoseconds.
struct Series {
  int file_index = 0;
  std::vector<Point> times;     // blocks written in full
  std::vector<Point> failures;  // blocks that did not go through
  std::vector<Point> rates;     // MiB/s of the blocks written in full
};

// Numbers in the document never follow the user's locale: SVG wants a
// full stop before the decimals.
std::string Decimal(double value, int decimals) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value,
                                    std::chars_format::fixed, decimals);
  return std::string(text, result.ptr);
}

// A tick step of 1, 2 or 5 times a power of ten, about a fifth of `max`.
double DecimalTickStep(double max) {
  const double raw = max / 5;
  const double magnitude = std::pow(10, std::floor(std::log10(raw)));
  const double normalised = raw / magnitude;
  const double factor = normalised <= 1   ? 1
                        : normalised <= 2 ? 2
                        : normalised <= 5 ? 5
                                          : 10;
  return factor * magnitude;
}

// Block sizes go up in powers of two, so their ticks do too: at most
// eight steps of a power of two KiB.
double BlockTickStep(double max_kib) {
  double step = 1;
  while (max_kib / step > 8) step *= 2;
  return step;
}

// The axis end: the first tick at or above `max` (which is above 0).
double AxisEnd(double max, double step) {
  return std::ceil(max / step - 1e-9) * step;
}

// "1 µs", "10 ms": a power of ten of nanoseconds with its unit.
std::string DurationLabel(int exponent) {
  static constexpr const char* kUnits[] = {"ns", "\xC2\xB5s", "ms", "s"};
  const int unit = std::clamp(exponent / 3, 0, 3);
  return Decimal(std::pow(10, exponent - 3 * unit), 0) + " " + kUnits[unit];
}

// Enough decimals to tell the ticks of `step` apart.
int TickDecimals(double step) {
  return step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step)));
}

double MaxOf(const std::vector<Series>& all, bool rates, bool with_failures) {
  double max = 0;
  for (const Series& series : all) {
    for (const Point& p : rates ? series.rates : series.times) {
      max = std::max(max, p.y);
    }
    if (with_failures) {
      for (const Point& p : series.failures) max = std::max(max, p.y);
    }
  }
  return max;
}

// The fastest write that took any measurable time.
double MinTime(const std::vector<Series>& all) {
  double min = 0;
  for (const Series& series : all) {
    for (const auto* points : {&series.times, &series.failures}) {
      for (const Point& p : *points) {
        if (p.y > 0 && (min == 0 || p.y < min)) min = p.y;
      }
    }
  }
  return min;
}

Series SeriesOf(const netwrite::FileTally& file) {
  Series series;
  series.file_index = file.file_index;
  for (const netwrite::BlockOutcome& block : file.blocks) {
    const double ns = block.elapsed ? double(block.elapsed->count()) : 0;
    const Point time{block.size / kBytesPerKiB, ns};
    if (!block.written) {
      series.failures.push_back(time);
      continue;
    }
    series.times.push_back(time);
    // A write faster than the clock's step has no throughput to show.
    if (ns > 0) {
      series.rates.push_back({time.x, block.size / kBytesPerMiB / (ns / 1e9)});
    }
  }
  return series;
}

// Maps data values onto a panel. A logarithmic y axis runs from 10^y_low
// to 10^y_end; values below its start sit on the bottom edge.
struct Axes {
  Panel panel;
  double x_end;
  double x_step;
  double y_end;
  bool log_y = false;
  double y_low = 0;
  double X(double x) const { return kLeft + x / x_end * (kRight - kLeft); }
  double Y(double y) const {
    const double height = panel.bottom - panel.top;
    if (!log_y) return panel.bottom - y / y_end * height;
    if (y <= 0) return panel.bottom;
    const double share = (std::log10(y) - y_low) / (y_end - y_low);
    return panel.bottom - std::max(0.0, share) * height;
  }
};

// Write times spread over decades (a few µs for a small cached write, many
// ms for a large one over the network, with the odd slow write between), so
// their axis is logarithmic: one slow write does not flatten all the rest.
Axes TimeAxes(const std::vector<Series>& all, double x_end, double x_step) {
  const double min = MinTime(all);
  const double max = MaxOf(all, false, true);
  Axes axes{kTimePanel, x_end, x_step, 0, true, 0};
  axes.y_low = min > 0 ? std::floor(std::log10(min)) : 3;
  axes.y_end = max > 0 ? std::ceil(std::log10(max)) : 6;
  if (axes.y_end <= axes.y_low) axes.y_end = axes.y_low + 1;
  return axes;
}

Axes RateAxes(const std::vector<Series>& all, double x_end, double x_step) {
  const double max = MaxOf(all, true, false);
  const double end = max > 0 ? max : 1;
  return Axes{kRatePanel, x_end, x_step, AxisEnd(end, DecimalTickStep(end))};
}

void AddText(std::string& svg, double x, double y, const std::string& text,
             const char* anchor = "start", const char* extra = "") {
  svg += "<text x=\"" + Decimal(x, 1) + "\" y=\"" + Decimal(y, 1) +
         "\" text-anchor=\"" + anchor + "\"" + extra + ">" + text + "</text>\n";
}

void AddLine(std::string& svg, double x1, double y1, double x2, double y2,
             const char* stroke, const char* extra = "") {
  svg += "<line x1=\"" + Decimal(x1, 1) + "\" y1=\"" + Decimal(y1, 1) +
         "\" x2=\"" + Decimal(x2, 1) + "\" y2=\"" + Decimal(y2, 1) +
         "\" stroke=\"" + stroke + "\"" + extra + "/>\n";
}

void AddCross(std::string& svg, Point at) {
  constexpr double kArm = 5;
  const char* width = " stroke-width=\"2\"";
  AddLine(svg, at.x - kArm, at.y - kArm, at.x + kArm, at.y + kArm,
          kFailureColour, width);
  AddLine(svg, at.x - kArm, at.y + kArm, at.x + kArm, at.y - kArm,
          kFailureColour, width);
}

// Frame, grid, tick labels and both axis titles of one panel.
void AddYTick(std::string& svg, double y, const std::string& label) {
  AddLine(svg, kLeft, y, kRight, y, "#e0e0e0");
  AddText(svg, kLeft - 6, y + 4, label, "end");
}

void AddAxes(std::string& svg, const Axes& axes, const std::string& y_title) {
  const Panel& p = axes.panel;
  for (double x = 0; x <= axes.x_end + axes.x_step / 2; x += axes.x_step) {
    AddLine(svg, axes.X(x), p.top, axes.X(x), p.bottom, "#e0e0e0");
    AddText(svg, axes.X(x), p.bottom + 16,
            Decimal(x, TickDecimals(axes.x_step)), "middle");
  }
  if (axes.log_y) {
    for (int e = static_cast<int>(axes.y_low); e <= axes.y_end; ++e) {
      AddYTick(svg, axes.Y(std::pow(10, e)), DurationLabel(e));
    }
  } else {
    const double y_step = DecimalTickStep(axes.y_end);
    for (double y = 0; y <= axes.y_end + y_step / 2; y += y_step) {
      AddYTick(svg, axes.Y(y), Decimal(y, TickDecimals(y_step)));
    }
  }
  svg += "<rect x=\"" + Decimal(kLeft, 1) + "\" y=\"" + Decimal(p.top, 1) +
         "\" width=\"" + Decimal(kRight - kLeft, 1) + "\" height=\"" +
         Decimal(p.bottom - p.top, 1) + "\" fill=\"none\" stroke=\"#000\"/>\n";
  AddText(svg, (kLeft + kRight) / 2, p.bottom + 36, "Block size (KiB)",
          "middle");
  const double middle = (p.top + p.bottom) / 2;
  svg += "<text transform=\"translate(28," + Decimal(middle, 1) +
         ") rotate(-90)\" text-anchor=\"middle\">" + y_title + "</text>\n";
}

void AddSeriesLine(std::string& svg, const Axes& axes,
                   const std::vector<Point>& points, const char* colour) {
  if (points.empty()) return;
  svg += "<polyline fill=\"none\" stroke=\"";
  svg += colour;
  // See-through, so that where the two files' lines cross neither hides
  // the other.
  svg += "\" stroke-width=\"1.2\" stroke-opacity=\"0.75\" points=\"";
  for (const Point& p : points) {
    svg += Decimal(axes.X(p.x), 1) + "," + Decimal(axes.Y(p.y), 1) + " ";
  }
  svg += "\"/>\n";
  // A few points are easier to read as dots as well.
  if (points.size() > 50) return;
  for (const Point& p : points) {
    svg += "<circle cx=\"" + Decimal(axes.X(p.x), 1) + "\" cy=\"" +
           Decimal(axes.Y(p.y), 1) + "\" r=\"3\" fill=\"" + colour + "\"/>\n";
  }
}

// The first failure of a file gets its size and error code beside it.
void AddFailures(std::string& svg, const Axes& axes, const Series& series,
                 const netwrite::FileTally& file) {
  for (const Point& p : series.failures) {
    AddCross(svg, {axes.X(p.x), axes.Y(p.y)});
  }
  if (series.failures.empty()) return;
  const Point first{axes.X(series.failures[0].x), axes.Y(series.failures[0].y)};
  std::string label = XmlText(SummaryFileName(file)) + ": " +
                      std::to_string(file.failed_block.value_or(0)) +
                      "-byte block failed";
  if (file.error_code) label += ", error " + std::to_string(*file.error_code);
  const bool near_right = first.x > (kLeft + kRight) / 2;
  AddText(svg, first.x + (near_right ? -9 : 9),
          first.y - 9 - 14 * series.file_index, label,
          near_right ? "end" : "start",
          (std::string(" fill=\"") + kFailureColour + "\"").c_str());
}

void AddLegend(std::string& svg,
               const std::vector<netwrite::FileTally>& files) {
  double x = kLeft;
  constexpr double kY = 82;
  for (const netwrite::FileTally& file : files) {
    const char* colour = kFileColours[file.file_index % 2];
    AddLine(svg, x, kY - 4, x + 24, kY - 4, colour, " stroke-width=\"3\"");
    std::string label = XmlText(SummaryFileName(file)) +
                        (file.buffered() ? " (buffered)" : " (unbuffered)");
    if (!file.created) label += ", not created";
    AddText(svg, x + 30, kY, label);
    x += 280;
  }
  AddCross(svg, {x + 12, kY - 4});
  AddText(svg, x + 30, kY, "block that failed");
}

// The "Folder:" line between the title and the legend. A name too long
// for the chart's width is wrapped onto a second line, after a separator
// where there is one; a name too long even for two lines loses its middle
// there, and the whole name is the text's tooltip (its <title>). The width
// allows for wide letters in 12-pixel sans-serif.
constexpr std::size_t kFolderLineUnits = 100;
constexpr std::size_t kSeparatorSearch = 30;

bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Where a line of at most kFolderLineUnits ends: after the last separator
// near the end, else at the limit (never inside a surrogate pair).
std::size_t LineBreak(const std::u16string& text) {
  if (text.size() <= kFolderLineUnits) return text.size();
  for (std::size_t at = kFolderLineUnits;
       at > kFolderLineUnits - kSeparatorSearch; --at) {
    if (text[at - 1] == u'\\' || text[at - 1] == u'/') return at;
  }
  std::size_t at = kFolderLineUnits;
  if (IsLowSurrogate(text[at]) && !netwrite::IsRawByteUnit(text[at])) --at;
  return at;
}

std::vector<std::u16string> FolderLines(const std::u16string& text) {
  const std::size_t first_end = LineBreak(text);
  std::vector<std::u16string> lines = {text.substr(0, first_end)};
  std::u16string rest = text.substr(first_end);
  if (rest.empty()) return lines;
  if (rest.size() > kFolderLineUnits) {
    std::size_t from = rest.size() - (kFolderLineUnits - 1);
    if (IsLowSurrogate(rest[from]) && !netwrite::IsRawByteUnit(rest[from]))
      ++from;
    rest = u"\u2026" + rest.substr(from);
  }
  lines.push_back(rest);
  return lines;
}

void AddFolderLine(std::string& svg, const std::u16string& folder) {
  const std::u16string text = u"Folder: " + folder;
  const std::vector<std::u16string> lines = FolderLines(text);
  if (lines.size() == 1) {
    AddText(svg, kWidth / 2.0, 52, XmlText(text), "middle");
    return;
  }
  svg += "<text x=\"" + Decimal(kWidth / 2.0, 1) +
         "\" y=\"49\" text-anchor=\"middle\"><title>" + XmlText(text) +
         "</title>";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    svg += "<tspan x=\"" + Decimal(kWidth / 2.0, 1) + "\" y=\"" +
           Decimal(49 + 15 * static_cast<double>(i), 1) + "\">" +
           XmlText(lines[i]) + "</tspan>";
  }
  svg += "</text>\n";
}

std::string ChartTitle(netwrite::TestKind test,
                       netwrite::BlockBuffers buffers) {
  return std::string(test == netwrite::TestKind::kLimit ? "Limit test"
                                                        : "Write test") +
         (buffers == netwrite::BlockBuffers::kHeap ? ", heap buffers"
                                                   : ", aligned buffers");
}

}  // namespace

std::string XmlText(const std::u16string& text) {
  // Shown as on a terminal, which leaves only characters XML can hold but
  // U+FFFE and U+FFFF.
  std::u16string characters = text;
  std::replace_if(
      characters.begin(), characters.end(),
      [](char16_t unit) { return unit >= 0xFFFE; }, u'\uFFFD');
  std::string shown;
  AppendShown(shown, characters);
  std::string out;
  for (const char c : shown) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string SvgPlot(const std::vector<netwrite::FileTally>& files,
                    netwrite::TestKind test, const std::u16string& folder,
                    netwrite::BlockBuffers buffers) {
  std::vector<Series> all;
  double largest_block = 0;
  for (const netwrite::FileTally& file : files) {
    all.push_back(SeriesOf(file));
    for (const netwrite::BlockOutcome& block : file.blocks) {
      largest_block = std::max(largest_block, block.size / kBytesPerKiB);
    }
  }
  // Without any block the axes still show the sizes the test would try.
  if (largest_block == 0) {
    largest_block = test == netwrite::TestKind::kLimit ? 1024 : 4096;
  }
  const double x_step = BlockTickStep(largest_block);
  const double x_end = AxisEnd(largest_block, x_step);
  const Axes time_axes = TimeAxes(all, x_end, x_step);
  const Axes rate_axes = RateAxes(all, x_end, x_step);

  const std::string size =
      std::to_string(kWidth) + "\" height=\"" + std::to_string(kHeight);
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
      size + "\" viewBox=\"0 0 " + std::to_string(kWidth) + " " +
      std::to_string(kHeight) +
      "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  const std::string title = ChartTitle(test, buffers) +
                            ": time of each write call and "
                            "throughput by block size";
  svg += "<title>" + title + "</title>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
  AddText(svg, kWidth / 2.0, 30, title, "middle",
          " font-size=\"16\" font-weight=\"bold\"");
  AddFolderLine(svg, folder);
  AddLegend(svg, files);

  AddAxes(svg, time_axes, "Write time (logarithmic)");
  AddAxes(svg, rate_axes, "Throughput (MiB/s)");
  for (std::size_t i = 0; i < all.size(); ++i) {
    const char* colour = kFileColours[all[i].file_index % 2];
    AddSeriesLine(svg, time_axes, all[i].times, colour);
    AddSeriesLine(svg, rate_axes, all[i].rates, colour);
    AddFailures(svg, time_axes, all[i], files[i]);
  }
  return svg + "</svg>\n";
}

}  // namespace cli
