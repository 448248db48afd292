// The pictures of a single run, drawn with PLplot.
#include "run_pictures.h"

#include <plplot.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "banding.h"
#include "formatted.h"
#include "plot_page.h"
#include "sensor_frame.h"

namespace flicker {

namespace {

constexpr int kProfileWidth = 1100;
constexpr int kProfileHeight = 720;
constexpr double kProfileTop = 2.0;  // the fixed scale of the profile

// The comparison, in pixels: three panels side by side, each kPanelPx wide and as high as the
// frame's shape makes it, within limits, between a band for the title and the captions above and
// one for the axis and the footnote below.
constexpr int kComparisonWidth = 1500;
constexpr double kPanelLeftPx = 128.0;
constexpr double kPanelPitchPx = 465.0;
constexpr double kPanelPx = 412.0;
constexpr double kLeastPanelHeightPx = 240.0;
constexpr double kMostPanelHeightPx = 480.0;
constexpr double kCaptionBandPx = 140.0;
constexpr double kFootBandPx = 120.0;
// Grey scale of the comparison: the scene's white under the lamp's mean light shows at 80 %.
constexpr double kWhiteAtFullScale = 1.25;

// Text heights, in pixels.
constexpr double kTitleText = 18.0;
constexpr double kLabelText = 16.0;
constexpr double kNoteText = 13.5;

std::string bandingMeaning(const PictureCaption& c) {
  return formatted(
      "banding: this frame's %.6g Hz row-profile component relative to its mean; change = with "
      "the gains - before",
      c.banding_hz);
}

std::string bandingFigure(double db) {
  return formatted("banding %.1f dB", db);
}

std::string changeFigure(double db, double before_db) {
  return formatted("change %+.1f dB", db - before_db);
}

// Below the plot, outside the data: one entry a line, each with its banding figures.
void drawProfileLegend(const PictureCaption& c) {
  const std::string before = "before compensation: " + bandingFigure(c.before_db);
  const std::string library =
      c.unit_gains_reason.empty()
          ? "with the stream's gains: " + bandingFigure(c.library_db) + ", " +
                changeFigure(c.library_db, c.before_db)
          : "with the stream's gains: all 1.0, " + c.unit_gains_reason + " (under the red curve)";
  const std::string ideal = "with the ideal 128-band gains: " + bandingFigure(c.ideal_db) + ", " +
                            changeFigure(c.ideal_db, c.before_db);
  const char* texts[] = {before.c_str(), library.c_str(), ideal.c_str(), "steady light (1.0)"};
  const PLINT options[] = {PL_LEGEND_LINE, PL_LEGEND_LINE, PL_LEGEND_LINE, PL_LEGEND_LINE};
  const PLINT colours[] = {kBeforeColour, kLibraryColour, kIdealColour, kInk};
  const PLINT textColours[] = {kInk, kInk, kInk, kInk};
  const PLINT styles[] = {1, 1, 1, 2};
  const PLFLT widths[] = {2.0, 2.0, 2.0, 1.5};
  PLFLT width = 0.0, height = 0.0;
  pllegend(&width, &height, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX,
           PL_POSITION_BOTTOM | PL_POSITION_OUTSIDE, 0.0, 0.2, 0.06, kPaper, kInk, 1, 0, 0, 4,
           options, 1.0, 0.85, 1.8, 0.0, textColours, texts, nullptr, nullptr, nullptr, nullptr,
           colours, styles, widths, nullptr, nullptr, nullptr, nullptr);
}

// Pixel values relative to the scene's white under the lamp's mean light, after the row gains;
// x is the first index, and world y grows downwards (row 0 at the top).
std::vector<PLFLT> panelValues(const RawFrame& raw, const std::vector<double>& rowGains) {
  std::vector<PLFLT> values(static_cast<size_t>(raw.width) * raw.height);
  for (int x = 0; x < raw.width; ++x) {
    for (int y = 0; y < raw.height; ++y) {
      values[static_cast<size_t>(x) * raw.height + y] =
          raw.at(x, y) * rowGains[static_cast<size_t>(y)] / kExposureLevelDn;
    }
  }
  return values;
}

// A panel's caption: its name and two lines of figures.
struct PanelCaption {
  std::string name;
  std::string first;
  std::string second;
};

// A panel's height in pixels: kPanelPx wide, it keeps the frame's shape unless that would make it
// lower than kLeastPanelHeightPx or higher than kMostPanelHeightPx (the frame is then stretched).
double panelHeight(const RawFrame& raw) {
  return std::clamp(kPanelPx * raw.height / raw.width, kLeastPanelHeightPx, kMostPanelHeightPx);
}

int comparisonHeight(double panelHeight) {
  return static_cast<int>(std::lround(kCaptionBandPx + panelHeight + kFootBandPx));
}

void drawPanel(int index, const RawFrame& raw, const std::vector<double>& rowGains,
               const PanelCaption& caption) {
  const double height = panelHeight(raw);
  const double pageHeight = comparisonHeight(height);
  const double left = kPanelLeftPx + index * kPanelPitchPx;
  const double top = pageHeight - kCaptionBandPx;
  plvpor(left / kComparisonWidth, (left + kPanelPx) / kComparisonWidth, (top - height) / pageHeight,
         top / pageHeight);
  std::vector<PLFLT> values = panelValues(raw, rowGains);
  textHeight(kLabelText);
  drawImagePanel(raw.width, raw.height, values, kWhiteAtFullScale, index == 0);
  plmtex("t", 4.2, 0.5, 0.5, caption.name.c_str());
  plmtex("t", 2.6, 0.5, 0.5, caption.first.c_str());
  plmtex("t", 1.0, 0.5, 0.5, caption.second.c_str());
}

}  // namespace

std::string profilePng(const FrameSnapshot& snapshot, const PictureCaption& caption) {
  PlotPage page(kProfileWidth, kProfileHeight);
  const std::vector<double> library = multiplied(snapshot.profile, snapshot.library_row_gains);
  const std::vector<double> ideal = multiplied(snapshot.profile, snapshot.ideal_row_gains);
  const double lastRow = static_cast<double>(snapshot.profile.size() - 1);
  pladv(0);
  textHeight(kLabelText);
  plvpor(0.09, 0.97, 0.33, 0.87);
  plwind(0.0, lastRow, 0.0, kProfileTop);
  plcol0(kGridColour);
  plbox("g", 0.0, 0, "g", 0.0, 0);
  plcol0(kInk);
  plbox("bcnst", 0.0, 0, "bcnstv", 0.0, 0);
  pllab("sensor row (readout order, top of the frame first)",
        "brightness / steady light (fixed scale)", "");
  plmtex(
      "t", 3.1, 0.5, 0.5,
      formatted("Row profile of frame %u: %s", caption.frame, caption.condition.c_str()).c_str());
  textHeight(kNoteText);
  plmtex("t", 1.6, 0.5, 0.5, bandingMeaning(caption).c_str());
  textHeight(kLabelText);
  drawRowCurve(ideal, kIdealColour, 2.0);
  drawRowCurve(library, kLibraryColour, 2.0);
  drawRowCurve(snapshot.profile, kBeforeColour, 2.0);
  drawSteadyLevel(lastRow);
  drawProfileLegend(caption);
  return page.finishPng();
}

std::string comparisonPng(const FrameSnapshot& snapshot, const PictureCaption& caption) {
  PlotPage page(kComparisonWidth, comparisonHeight(panelHeight(snapshot.raw)));
  const std::vector<double> ones(static_cast<size_t>(snapshot.raw.height), 1.0);
  const PanelCaption library =
      caption.unit_gains_reason.empty()
          ? PanelCaption{"with the stream's gains", bandingFigure(caption.library_db),
                         changeFigure(caption.library_db, caption.before_db)}
          : PanelCaption{"with the stream's gains", "all 1.0: " + caption.unit_gains_reason,
                         "(as the sensor delivered it)"};
  pladv(0);
  useGreyScale();
  drawPanel(0, snapshot.raw, ones,
            PanelCaption{"as the sensor delivered it", bandingFigure(caption.before_db), ""});
  drawPanel(1, snapshot.raw, snapshot.library_row_gains, library);
  drawPanel(2, snapshot.raw, snapshot.ideal_row_gains,
            PanelCaption{"with the ideal 128-band gains", bandingFigure(caption.ideal_db),
                         changeFigure(caption.ideal_db, caption.before_db)});
  plvpor(0.0, 1.0, 0.0, 1.0);
  plwind(0.0, 1.0, 0.0, 1.0);
  textHeight(kTitleText);
  plmtex("t", -1.8, 0.5, 0.5,
         formatted("Frame %u: %s", caption.frame, caption.condition.c_str()).c_str());
  textHeight(kNoteText);
  plmtex("b", -3.2, 0.5, 0.5, bandingMeaning(caption).c_str());
  plmtex("b", -1.4, 0.5, 0.5,
         "one grey scale for all three: the scene's white under the lamp's mean light shows at "
         "80 %");
  return page.finishPng();
}

}  // namespace flicker
