/*
 * Draws the frame times of bench results into an RGB picture in memory and saves it as a PNG.
 * WriteFramePlot makes one Canvas tall enough for all results, has Panel draw each into its own
 * strip, and hands the finished pixels to stb_image_write. Panel first fixes a time scale from the
 * percentiles, then draws back to front: grid, frame curve, percentile lines, axes. All drawing
 * ends in Canvas::Set, which clips, so the callers need no bounds checks. Built without
 * STACKDASH_WITH_PNG, WriteFramePlot only reports that it cannot draw.
 */
#include "app/BenchPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "app/Bench.h"

#ifdef STACKDASH_WITH_PNG
#include <stb_image_write.h>
#endif

namespace app {
namespace {

// A 5 x 7 pixel font of what the labels need; lower case draws as upper.
struct Glyph {
  // Letters are stored in upper case only, since Text converts before it looks them up.
  char c;
  // Top row first, five characters each; '#' is an inked pixel.
  const char* rows[7];
};

constexpr Glyph kFont[] = {
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {',', {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {'=', {".....", ".....", "#####", ".....", "#####", ".....", "....."}},
    {'/', {".....", "....#", "...#.", "..#..", ".#...", "#....", "....."}},
    {'%', {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##"}},
    {'(', {"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."}},
    {')', {".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."}},
    {'_', {".....", ".....", ".....", ".....", ".....", ".....", "#####"}},
};

struct Rgb {
  uint8_t r, g, b;
};

// The median, 99th percentile and worst colours serve both the marks in the plot and their
// captions, so the captions double as the legend.
constexpr Rgb kWhite{255, 255, 255}, kInk{40, 40, 48}, kGrid{225, 228, 235}, kLine{33, 102, 172}, kMedian{27, 140, 60},
    kP99{230, 120, 20}, kWorst{200, 30, 30};

// Pixels lie row by row from the top left, three bytes each with no padding, so y grows downwards.
// WriteFramePlot relies on this layout when it passes the row length.
class Canvas {
 public:
  // Every byte starts at 255, a white picture. The sizes are widened before the product, so a tall
  // picture does not overflow int.
  Canvas(int w, int h) : w_(w), h_(h), px_(size_t(w) * size_t(h) * 3, 255) {}
  int width() const { return w_; }
  int height() const { return h_; }
  const uint8_t* data() const { return px_.data(); }

  // Points outside the picture are dropped, which lets labels and marks run over an edge. On a
  // canvas 1400 wide, (2, 1) starts at byte (1400 + 2) * 3 = 4206.
  void Set(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    uint8_t* p = &px_[(size_t(y) * size_t(w_) + size_t(x)) * 3];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
  }
  // Both corners are included and may come in either order: 0,0 to 1,1 paints four pixels.
  void Fill(int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
      for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) Set(x, y, c);
  }
  // The dash pattern counts from the picture's left edge, not from x0: with dash 6, columns 0 to 5
  // are drawn and 6 to 11 left out. A dash of 0 gives a solid line.
  void HLine(int x0, int x1, int y, Rgb c, int dash = 0) {
    for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
      if (!dash || (x / dash) % 2 == 0) Set(x, y, c);
  }
  void VLine(int x, int y0, int y1, Rgb c) {
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) Set(x, y, c);
  }
  // A two pixel wide line between two points.
  void Line(int x0, int y0, int x1, int y1, Rgb c) {
    // One step per pixel of the longer axis leaves no gaps; the minimum of 1 keeps a single point
    // from dividing by zero. From 0,0 to 4,2 takes 4 steps, with y going 0, 0, 1, 1, 2.
    const int steps = std::max({std::abs(x1 - x0), std::abs(y1 - y0), 1});
    for (int i = 0; i <= steps; ++i) {
      const int x = x0 + (x1 - x0) * i / steps, y = y0 + (y1 - y0) * i / steps;
      Set(x, y, c);
      Set(x, y + 1, c);
    }
  }
  // Text at scale 2: 12 pixels a character, 14 high.
  int Text(int x, int y, const std::string& s, Rgb c, int scale = 2) {
    for (char ch : s) {
      const char up = (ch >= 'a' && ch <= 'z') ? char(ch - 'a' + 'A') : ch;
      for (const Glyph& g : kFont) {
        if (g.c != up) continue;
        for (int row = 0; row < 7; ++row)
          for (int col = 0; col < 5; ++col)
            if (g.rows[row][col] == '#')
              Fill(x + col * scale, y + row * scale, x + col * scale + scale - 1, y + row * scale + scale - 1, c);
        break;
      }
      // Five columns and one of space. A character without a glyph, such as a blank, draws nothing
      // but still advances.
      x += 6 * scale;
    }
    // The x after the last character, so a caller can set the next text behind it.
    return x;
  }
  // Must match the advance in Text, or centred and right-aligned labels shift. The gap after the
  // last character is counted too.
  static int TextWidth(const std::string& s, int scale = 2) { return int(s.size()) * 6 * scale; }

 private:
  int w_, h_;
  std::vector<uint8_t> px_;
};

// The format must take exactly one double; output beyond 63 characters is cut off.
std::string Fmt(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// A round step for about `ticks` divisions of `range`.
double NiceStep(double range, int ticks) {
  // Written this way round so that NaN also gets the fallback step.
  if (!(range > 0)) return 1;
  const double raw = range / ticks;
  // The raw step is split into a power of ten and a factor, and the factor goes up to 1, 2, 5 or
  // 10. Range 16 in 5 ticks: raw 3.2, power 1, factor 3.2, step 5.
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / mag;
  return (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10) * mag;
}

// The only call is compiled with STACKDASH_WITH_PNG, hence the attribute.
[[maybe_unused]] void Panel(Canvas& cv, int top, int height, const BenchResult& r) {
  const int left = 100, right = cv.width() - 30;
  // The margins hold the title and captions above and the frame numbers below; a panel of 340
  // leaves 234 pixels of plot.
  const int plotTop = top + 56, plotBottom = top + height - 50;
  const int plotW = right - left, plotH = plotBottom - plotTop;

  cv.Text(left, top + 8,
          r.name + "  " + std::to_string(r.frames) + " frames, " + Fmt("%.0f", r.realTimeMultiple()) + " x real time",
          kInk);

  // Milliseconds up to a little above the 99th percentile, so the usual frame
  // is readable; frames above the top are clipped and marked.
  std::vector<double> ms(r.frameSeconds.size());
  for (size_t i = 0; i < ms.size(); ++i) ms[i] = r.frameSeconds[i] * 1e3;
  const double p99 = r.p99 * 1e3, median = r.median * 1e3, worst = r.worst * 1e3;
  // With a 99th percentile of 10 ms and a median of 4 ms the top is max(16, 12) = 16 ms. A worst
  // frame of 50 leaves that alone, while a worst of 12 is below 17.6 and lowers the top to 13.2,
  // so nothing is clipped.
  double top_ms = std::max(p99 * 1.6, median * 3);
  if (worst < top_ms * 1.1) top_ms = worst * 1.1;
  // No frames, or only zero times, would otherwise make yOf divide by zero.
  if (!(top_ms > 0)) top_ms = 1;
  const double step = NiceStep(top_ms, 5);
  // Rounded up to a whole step so the highest grid line is the plot's upper edge: 16 with step 5
  // becomes 20.
  top_ms = std::ceil(top_ms / step) * step;

  // Zero lands on plotBottom and top_ms on plotTop; larger values are held at the top.
  auto yOf = [&](double v) { return plotBottom - int(std::lround(std::min(v, top_ms) / top_ms * plotH)); };
  const size_t n = std::max<size_t>(ms.size(), 1);
  // Dividing by n - 1 puts the last frame on the right edge; the minimum of 1 covers a single
  // frame.
  auto xOf = [&](double frame) { return left + int(std::lround(frame / double(std::max<size_t>(n - 1, 1)) * plotW)); };

  // Grid, ticks and their labels.
  const int decimals = step >= 1 ? 0 : step >= 0.1 ? 1 : step >= 0.01 ? 2 : 3;
  // The small allowance keeps the top line when repeated adding of step drifts slightly above
  // top_ms.
  for (double v = 0; v <= top_ms + step * 0.01; v += step) {
    const int y = yOf(v);
    cv.HLine(left, right, y, kGrid);
    const std::string label = Fmt(("%." + std::to_string(decimals) + "f").c_str(), v);
    cv.Text(left - 10 - Canvas::TextWidth(label), y - 7, label, kInk);
  }
  const double xStep = NiceStep(double(n), 8);
  for (double f = 0; f < double(n); f += xStep) {
    const int x = xOf(f);
    cv.VLine(x, plotTop, plotBottom, kGrid);
    const std::string label = Fmt("%.0f", f);
    cv.Text(x - Canvas::TextWidth(label) / 2, plotBottom + 8, label, kInk);
  }
  cv.Text(left + plotW / 2 - Canvas::TextWidth("frame") / 2, plotBottom + 28, "frame", kInk);
  cv.Text(20, top + 30, "ms", kInk);

  // The frames: the highest frame of each pixel column, so no spike hides.
  std::vector<double> column(size_t(plotW + 1), -1);
  // A column still at -1 holds no frame. With 3600 frames on 1271 columns about three share one,
  // and the slowest wins.
  for (size_t i = 0; i < ms.size(); ++i) {
    const int x = xOf(double(i)) - left;
    column[size_t(std::clamp(x, 0, plotW))] = std::max(column[size_t(std::clamp(x, 0, plotW))], ms[i]);
  }
  int lastX = -1, lastY = 0;
  for (int x = 0; x <= plotW; ++x) {
    // Columns without a frame are bridged by the line, as happens when there are fewer frames than
    // columns.
    if (column[size_t(x)] < 0) continue;
    const int y = yOf(column[size_t(x)]);
    if (lastX >= 0) cv.Line(left + lastX, lastY, left + x, y, kLine);
    lastX = x;
    lastY = y;
    // The column keeps the unclipped time, so this still sees what yOf has cut off.
    if (column[size_t(x)] > top_ms) cv.Fill(left + x - 2, plotTop - 6, left + x + 2, plotTop - 2, kWorst);
  }

  // Median and 99th percentile, dashed, with their values.
  cv.HLine(left, right, yOf(median), kMedian, 6);
  cv.HLine(left, right, yOf(p99), kP99, 6);
  int lx = left + 10;
  lx = cv.Text(lx, top + 30, "median " + Fmt("%.3f", median) + " ms", kMedian) + 24;
  lx = cv.Text(lx, top + 30, "99th " + Fmt("%.3f", p99) + " ms", kP99) + 24;
  cv.Text(lx, top + 30, "worst " + Fmt("%.2f", worst) + " ms at frame " + std::to_string(r.worstFrame), kWorst);

  // Axes.
  cv.VLine(left, plotTop, plotBottom, kInk);
  cv.HLine(left, right, plotBottom, kInk);
}

}  // namespace

// `why` may be null. An empty list is refused before a canvas of height 0 is made; two results
// give 1400 x 680 pixels.
bool WriteFramePlot(const std::filesystem::path& file, const std::vector<BenchResult>& results, std::string* why) {
#ifdef STACKDASH_WITH_PNG
  if (results.empty()) {
    if (why) *why = "nothing to draw";
    return false;
  }
  constexpr int kWidth = 1400, kPanel = 340;
  Canvas cv(kWidth, kPanel * int(results.size()));
  cv.Fill(0, 0, kWidth - 1, cv.height() - 1, kWhite);
  for (size_t i = 0; i < results.size(); ++i) Panel(cv, int(i) * kPanel, kPanel, results[i]);
  // The last argument is the bytes from one row to the next, exactly width * 3 here. A result of 0
  // means failure.
  if (!stbi_write_png(file.string().c_str(), cv.width(), cv.height(), 3, cv.data(), cv.width() * 3)) {
    if (why) *why = "cannot write the picture";
    return false;
  }
  return true;
#else
  (void)file;
  (void)results;
  if (why) *why = "this build draws no pictures (stb_image_write was not found)";
  return false;
#endif
}

}  // namespace app
