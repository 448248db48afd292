// PLplot pages rendered in memory and encoded as PNG.
#include "plot_page.h"

#include <plplot.h>
#include <png.h>

#include <cstring>

#include "tool_common/exit_status.h"

namespace flicker {

namespace {

// Renders into memory the caller hands over with plsmema rather than into a file.
constexpr const char* kDevice = "memcairo";

// PLplot reports a recoverable problem through its abort handler and carries on; the page
// remembers the first one and fails at the end.
std::string* g_drawingProblem = nullptr;

// Keeps only the first message, and nothing while no page is open.
void recordProblem(PLCHAR_VECTOR message) {
  if (g_drawingProblem != nullptr && g_drawingProblem->empty()) *g_drawingProblem = message;
}

// A fatal PLplot error ends the program; its status is the one of a failed system call.
int fatalPlotError(PLCHAR_VECTOR message) {
  std::fprintf(stderr, "flicker-sim: plotting failed: %s\n", message);
  return 1;
}

// PLplot fills caller-provided arrays, at most *count entries.
bool deviceAvailable() {
  // count goes in as the arrays' capacity and comes back as the number of devices; the loop is
  // bounded by both.
  constexpr int kMostDevices = 128;
  const char* menu[kMostDevices] = {};
  const char* names[kMostDevices] = {};
  const char** menuEntries = menu;
  const char** nameEntries = names;
  int count = kMostDevices;
  plgDevs(&menuEntries, &nameEntries, &count);
  for (int i = 0; i < count && i < kMostDevices; ++i) {
    if (names[i] != nullptr && std::strcmp(names[i], kDevice) == 0) return true;
  }
  return false;
}

void setPalette() {
  // Seven entries of colour map 0. Entry 0 (white) is PLplot's background, so the page is drawn on
  // white.
  const PLINT red[] = {255, 0, 200, 20, 40, 90, 215};
  const PLINT green[] = {255, 0, 40, 140, 80, 90, 215};
  const PLINT blue[] = {255, 0, 40, 40, 220, 90, 215};
  plscmap0(red, green, blue, static_cast<PLINT>(std::size(red)));
}

// The page is opaque: its alpha channel is dropped, which makes the file a quarter smaller.
std::vector<uint8_t> withoutAlpha(const std::vector<uint8_t>& rgba) {
  // Keeps the first three bytes of each four: a 1500x1085 page shrinks from 6,510,000 to 4,882,500
  // bytes.
  std::vector<uint8_t> rgb;
  rgb.reserve(rgba.size() / 4 * 3);
  for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i] + 3);
  return rgb;
}

std::string encodePng(const std::vector<uint8_t>& rgba, int width, int height) {
  const std::vector<uint8_t> rgb = withoutAlpha(rgba);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  std::string bytes;
  // This is libpng's simplified API. The first call, with no buffer, only reports the size needed;
  // the second writes into a buffer of that size and reports the size used. A row stride of 0
  // means packed rows of width * 3 bytes.
  if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) {
    bytes.resize(size);
    if (png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr)) {
      bytes.resize(size);
      return bytes;
    }
  }
  // On either failure, image.message holds libpng's reason.
  throw tools::Failure(std::string("cannot encode the picture as PNG: ") + image.message);
}

// PLplot takes sizes in millimetres of the page.
double millimetres(double pixels) {
  // The subpage's extent in millimetres over the page's width in pixels gives millimetres per
  // pixel: with a 400 mm subpage over 1500 px, 18 px come to 4.8 mm. This needs an initialised
  // stream.
  PLFLT left = 0.0, right = 0.0, bottom = 0.0, top = 0.0;
  plgspa(&left, &right, &bottom, &top);
  PLFLT dpiX = 0.0, dpiY = 0.0;
  PLINT widthPx = 0, heightPx = 0, offsetX = 0, offsetY = 0;
  plgpage(&dpiX, &dpiY, &widthPx, &heightPx, &offsetX, &offsetY);
  return pixels * (right - left) / widthPx;
}

}  // namespace

PlotPage::PlotPage(int width, int height)
    : width_(width), height_(height), rgba_(static_cast<size_t>(width) * height * 4, 255) {
  // The exit handler goes in first, so a fatal error even while devices are listed is reported
  // through it. A missing device is refused with a Failure before plsdev could ask for it.
  plsexit(fatalPlotError);
  if (!deviceAvailable()) {
    throw tools::Failure(std::string("PLplot has no ") + kDevice +
                         " device: its cairo driver is not installed");
  }
  // One page at a time: the global points at this page's problem before the abort handler can be
  // called.
  g_drawingProblem = &problem_;
  plsabort(recordProblem);
  plsdev(kDevice);
  // plsmema and the palette come before plinit, which opens the stream on this buffer. open_ is
  // set only afterwards, so plend runs only for a stream that was opened.
  plsmema(width, height, rgba_.data());
  setPalette();
  plinit();
  open_ = true;
}

// Ends a stream left open when drawing stopped early, for example by an exception.
PlotPage::~PlotPage() {
  if (open_) plend();
  g_drawingProblem = nullptr;
}

std::string PlotPage::finishPng() {
  // plend completes the drawing into rgba_. The pointer is cleared before the possible throw, so
  // later aborts do not write into this page.
  if (open_) plend();
  open_ = false;
  g_drawingProblem = nullptr;
  if (!problem_.empty()) throw tools::Failure("plotting failed: " + problem_);
  return encodePng(rgba_, width_, height_);
}

void textHeight(double pixels) {
  // plschr takes the default height in millimetres and a scale of 1.
  plschr(millimetres(pixels), 1.0);
}

void tickLength(double pixels) {
  plsmaj(millimetres(pixels), 1.0);
  // Minor ticks are half the major length.
  plsmin(millimetres(pixels / 2.0), 1.0);
}

void drawRowCurve(const std::vector<double>& values, int colour, double width) {
  std::vector<PLFLT> rows(values.size());
  // The x of each value is its row index, so the curve runs from 0 to size - 1 in the current
  // window.
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<PLFLT>(i);
  plcol0(colour);
  plwidth(width);
  plline(static_cast<PLINT>(values.size()), rows.data(), values.data());
}

void drawSteadyLevel(double lastRow) {
  const PLFLT x[] = {0.0, lastRow};
  const PLFLT y[] = {1.0, 1.0};
  plcol0(kInk);
  plwidth(1.5);
  pllsty(2);  // dashed, drawn last: it stays visible over a curve that follows it
  plline(2, x, y);
  // Restores solid lines for whatever is drawn next.
  pllsty(1);
}

void drawGreyImage(int width, int height, std::vector<double>& values, double white) {
  // The window's y runs from height at the bottom to 0 at the top, so row 0, read out first, is
  // drawn at the top.
  plwind(0.0, width, height, 0.0);
  std::vector<PLFLT*> columns(static_cast<size_t>(width));
  // plimage takes one pointer per column, each into the x-major values, which is why they must be
  // column-major and non-const. Values from 0 to white span the colour map, so with white 1.25 a
  // value of 1.0 sits at 80 %.
  for (int x = 0; x < width; ++x) columns[x] = &values[static_cast<size_t>(x) * height];
  plimage(columns.data(), width, height, 0.0, width, 0.0, height, 0.0, white, 0.0, width, 0.0,
          height);
}

void drawImagePanel(int width, int height, std::vector<double>& values, double white, bool first) {
  drawGreyImage(width, height, values, white);
  plcol0(kInk);
  plwidth(1.0);
  // The second panel leaves out the numbers and title of the row axis, which it shares with the
  // first.
  plbox("bcnst", 0.0, 0, first ? "bcnstv" : "bcst", 0.0, 0);
  plmtex("b", 3.2, 0.5, 0.5, "column (pixel)");
  if (first) plmtex("l", 4.4, 0.5, 0.5, "row (pixel, readout order)");
}

void useGreyScale() {
  const PLFLT ends[] = {0.0, 1.0};
  plscmap1n(256);
  // 256 shades, straight in RGB from black at 0 to white at 1; the same array serves as the
  // positions and as each channel.
  plscmap1l(1, 2, ends, ends, ends, ends, nullptr);
}

void useChangeScale() {
  // Blue at 0, white at the middle and red at 1, in 256 steps.
  const PLFLT positions[] = {0.0, 0.5, 1.0};
  const PLFLT red[] = {0.13, 1.0, 0.80};
  const PLFLT green[] = {0.40, 1.0, 0.15};
  const PLFLT blue[] = {0.80, 1.0, 0.15};
  plscmap1n(256);
  plscmap1l(1, 3, positions, red, green, blue, nullptr);
}

}  // namespace flicker
