// The pictures of a single run, drawn with PLplot.
#include "run_pictures.h"

#include <plplot.h>

#include <cstdio>

#include "banding.h"
#include "formatted.h"
#include "plot_page.h"
#include "sensor_frame.h"

namespace flicker {

namespace {

// Page sizes in pixels; the profile's y axis is fixed at 0 to kProfileTop, so pictures of
// different frames share one scale.
constexpr int kProfileWidth = 1100;
constexpr int kProfileHeight = 640;
constexpr double kProfileTop = 2.0;  // the fixed scale of the profile
constexpr int kPanels = 3;
constexpr int kComparisonWidth = 1500;
constexpr int kComparisonHeight = 600;
// Grey scale of the comparison: the scene's white under the lamp's mean light shows at 80 %.
constexpr double kWhiteAtFullScale = 1.25;

// Each change is after minus before, so a negative change means less banding; %+ always prints the
// sign.
std::string figuresLine(const PictureCaption& c) {
  return formatted(
      "banding:  before %.1f dB  |  library's gains %.1f dB (change %+.1f dB)  |  ideal gains "
      "%.1f dB (change %+.1f dB)",
      c.before_db, c.library_db, c.library_db - c.before_db, c.ideal_db, c.ideal_db - c.before_db);
}

// Plots value i at x = i, so x is the sensor row index.
void drawCurve(const std::vector<double>& values, PLINT colour, PLFLT width) {
  std::vector<PLFLT> rows(values.size());
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<PLFLT>(i);
  plcol0(colour);
  plwidth(width);
  plline(static_cast<PLINT>(values.size()), rows.data(), values.data());
}

// A dashed line at 1.0 across every row; the style is set back to solid afterwards so later lines
// are not dashed.
void drawSteadyLevel(double lastRow) {
  const PLFLT x[] = {0.0, lastRow};
  const PLFLT y[] = {1.0, 1.0};
  plcol0(kInk);
  plwidth(1.5);
  pllsty(2);  // dashed, drawn last: it stays visible over a curve that follows it
  plline(2, x, y);
  pllsty(1);
}

void drawProfileLegend() {
  // Parallel arrays, one entry per legend line, in the same colours and styles as the curves; the
  // entry count of 4 passed to pllegend must match their length.
  const PLINT options[] = {PL_LEGEND_LINE, PL_LEGEND_LINE, PL_LEGEND_LINE, PL_LEGEND_LINE};
  const char* texts[] = {"before compensation", "with the library's gains",
                         "with the ideal 128-band gains", "steady light (1.0)"};
  const PLINT colours[] = {kBeforeColour, kLibraryColour, kIdealColour, kInk};
  const PLINT styles[] = {1, 1, 1, 2};
  const PLFLT widths[] = {2.0, 2.0, 2.0, 1.5};
  PLFLT width = 0.0, height = 0.0;
  pllegend(&width, &height, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX,
           PL_POSITION_TOP | PL_POSITION_RIGHT | PL_POSITION_INSIDE, 0.01, 0.01, 0.06, kPaper, kInk,
           1, 0, 0, 4, options, 1.0, 0.9, 2.0, 0.0, colours, texts, nullptr, nullptr, nullptr,
           nullptr, colours, styles, widths, nullptr, nullptr, nullptr, nullptr);
}

// Pixel values relative to the scene's white under the lamp's mean light, after the row gains;
// x is the first index, and world y grows downwards (row 0 at the top).
std::vector<PLFLT> panelValues(const RawFrame& raw, const std::vector<double>& rowGains) {
  // Column-major layout: column x starts at x * height, which matches the column pointers plimage
  // receives. A value of kExposureLevelDn becomes 1.0, which is 1 / 1.25 = 80 % of the grey scale.
  std::vector<PLFLT> values(static_cast<size_t>(raw.width) * raw.height);
  for (int x = 0; x < raw.width; ++x) {
    for (int y = 0; y < raw.height; ++y) {
      values[static_cast<size_t>(x) * raw.height + y] =
          raw.at(x, y) * rowGains[static_cast<size_t>(y)] / kExposureLevelDn;
    }
  }
  return values;
}

void drawPanel(int index, const RawFrame& raw, const std::vector<double>& rowGains,
               const std::string& name, const std::string& figure) {
  // Panels are 0.275 of the page wide, start at 0.085 and are 0.31 apart, so the third ends at
  // 0.085 + 0.62 + 0.275 = 0.98.
  const double left = 0.085 + index * 0.31;
  plvpor(left, left + 0.275, 0.17, 0.80);
  // The y range runs from height at the bottom to 0 at the top, which puts row 0 at the top as it
  // is read out.
  plwind(0.0, raw.width, raw.height, 0.0);
  std::vector<PLFLT> values = panelValues(raw, rowGains);
  std::vector<PLFLT*> columns(static_cast<size_t>(raw.width));
  for (int x = 0; x < raw.width; ++x) columns[x] = &values[static_cast<size_t>(x) * raw.height];
  // 0 maps to the dark end of the grey scale and kWhiteAtFullScale to the light end, the same in
  // all three panels.
  plimage(columns.data(), raw.width, raw.height, 0.0, raw.width, 0.0, raw.height, 0.0,
          kWhiteAtFullScale, 0.0, raw.width, 0.0, raw.height);
  plcol0(kInk);
  plwidth(1.0);
  // Row numbers on the first panel only: the panels share them.
  plbox("bcnst", 0.0, 0, index == 0 ? "bcnstv" : "bcst", 0.0, 0);
  plmtex("t", 2.4, 0.5, 0.5, name.c_str());
  plmtex("t", 1.0, 0.5, 0.5, figure.c_str());
  plmtex("b", 2.6, 0.5, 0.5, "column (pixel)");
  if (index == 0) plmtex("l", 4.4, 0.5, 0.5, "row (pixel, readout order)");
}

}  // namespace

std::string profilePng(const FrameSnapshot& snapshot, const PictureCaption& caption) {
  PlotPage page(kProfileWidth, kProfileHeight);
  const std::vector<double> library = multiplied(snapshot.profile, snapshot.library_row_gains);
  const std::vector<double> ideal = multiplied(snapshot.profile, snapshot.ideal_row_gains);
  // The x axis runs from row 0 to the last row.
  const double lastRow = static_cast<double>(snapshot.profile.size() - 1);
  pladv(0);
  plschr(0.0, 0.9);
  plvpor(0.09, 0.97, 0.11, 0.85);
  plwind(0.0, lastRow, 0.0, kProfileTop);
  plcol0(kGridColour);
  plbox("g", 0.0, 0, "g", 0.0, 0);
  plcol0(kInk);
  plbox("bcnst", 0.0, 0, "bcnstv", 0.0, 0);
  pllab("sensor row (readout order, top of the frame first)",
        "row brightness / steady-light scene (fixed scale)", "");
  plmtex(
      "t", 3.2, 0.5, 0.5,
      formatted("Row profile of frame %u: %s", caption.frame, caption.condition.c_str()).c_str());
  // The figures line uses smaller text, then the size returns to 0.9 for the legend.
  plschr(0.0, 0.8);
  plmtex("t", 1.6, 0.5, 0.5, figuresLine(caption).c_str());
  plschr(0.0, 0.9);
  // Curves are drawn in reverse order of the legend, so the uncompensated profile ends up on top.
  drawCurve(ideal, kIdealColour, 2.0);
  drawCurve(library, kLibraryColour, 2.0);
  drawCurve(snapshot.profile, kBeforeColour, 2.0);
  drawSteadyLevel(lastRow);
  drawProfileLegend();
  return page.finishPng();
}

std::string comparisonPng(const FrameSnapshot& snapshot, const PictureCaption& caption) {
  PlotPage page(kComparisonWidth, kComparisonHeight);
  // Gains of 1 show the first panel unchanged.
  const std::vector<double> ones(static_cast<size_t>(snapshot.raw.height), 1.0);
  pladv(0);
  plschr(0.0, 0.9);
  useGreyScale();
  drawPanel(0, snapshot.raw, ones, "as the sensor delivered it",
            formatted("banding %.1f dB", caption.before_db));
  drawPanel(1, snapshot.raw, snapshot.library_row_gains, "with the library's gains",
            formatted("banding %.1f dB (change %+.1f dB)", caption.library_db,
                      caption.library_db - caption.before_db));
  drawPanel(2, snapshot.raw, snapshot.ideal_row_gains, "with the ideal 128-band gains",
            formatted("banding %.1f dB (change %+.1f dB)", caption.ideal_db,
                      caption.ideal_db - caption.before_db));
  // Resets the viewport and window to the whole page, so plptex positions are fractions of the
  // page: the title sits at 93 % of the height and the note near the bottom.
  plvpor(0.0, 1.0, 0.0, 1.0);
  plwind(0.0, 1.0, 0.0, 1.0);
  plschr(0.0, 1.05);
  plptex(0.5, 0.93, 1.0, 0.0, 0.5,
         formatted("Frame %u: %s", caption.frame, caption.condition.c_str()).c_str());
  plschr(0.0, 0.8);
  plptex(0.5, 0.025, 1.0, 0.0, 0.5,
         "one fixed grey scale for all three: the scene's white under the lamp's mean light "
         "shows at 80 %");
  return page.finishPng();
}

}  // namespace flicker
