// The picture of a frame before and after a pipeline, drawn with PLplot.
#include "pipeline_picture.h"

#include <plplot.h>

#include <algorithm>
#include <cmath>

#include "formatted.h"
#include "plot_page.h"

namespace flicker {

namespace {

// In pixels: two image panels side by side under the title, the row profiles below them.
constexpr int kPageWidth = 1500;
// Each panel is 560 px wide; with the left edges below, the second panel ends at 1380, leaving 120
// px of the 1500 px page on the right.
constexpr double kPanelPx = 560.0;
constexpr double kPanelLeftPx[] = {150.0, 820.0};
// Bounds of a panel's height, which otherwise follows the frame's aspect ratio (see layoutOf).
constexpr double kLeastPanelHeightPx = 240.0;
constexpr double kMostPanelHeightPx = 480.0;
// From the top of the page down: title band, panel, panel foot, profiles, legend band; their sum
// is the page height.
constexpr double kTitleBandPx = 170.0;
constexpr double kPanelFootPx = 80.0;
constexpr double kProfileHeightPx = 330.0;
constexpr double kLegendBandPx = 190.0;
constexpr double kProfileTop = 2.0;  // the fixed scale of the profiles, as in profile.png
// Grey scale of the panels: the scene's white under the lamp's mean light shows at 80 %.
constexpr double kWhiteAtFullScale = 1.25;

// Text heights in pixels, turned into PLplot's millimetres by textHeight.
constexpr double kTitleText = 18.0;
constexpr double kLabelText = 16.0;
constexpr double kNoteText = 13.5;

struct Layout {
  double panel_height;
  double page_height;
};

// A 1920x1080 frame gets 560 * 1080 / 1920 = 315 px, so the page is 170 + 315 + 80 + 330 + 190 =
// 1085 px high. A square frame would want 560 and is held at 480, which stretches the image within
// the panel.
Layout layoutOf(const PipelineFrame& frame) {
  const double panel =
      std::clamp(kPanelPx * frame.height / frame.width, kLeastPanelHeightPx, kMostPanelHeightPx);
  return Layout{panel, kTitleBandPx + panel + kPanelFootPx + kProfileHeightPx + kLegendBandPx};
}

// Samples relative to the scene's white under the lamp's mean light, x-major for plimage.
std::vector<double> panelValues(const PipelineFrame& frame, const std::vector<double>& samples) {
  // Row-major samples become column-major: sample (x, y) moves from y * width + x to x * height +
  // y. With width 4 and height 3, (1, 2) goes from 9 to 5. Dividing by kExposureLevelDn puts the
  // scene's white under the mean light at 1.0.
  std::vector<double> values(samples.size());
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      values[static_cast<size_t>(x) * frame.height + y] =
          samples[static_cast<size_t>(y) * frame.width + x] / kExposureLevelDn;
    }
  }
  return values;
}

void drawPanel(int index, const PipelineFrame& frame, const std::vector<double>& samples,
               const Layout& layout, const std::string& name, const std::string& figure) {
  // PLplot's viewport is in page fractions measured from the bottom, so the panel's top is the
  // page height less the title band. For the 1085 px page and a 315 px panel, it spans 600 to 915
  // px up (0.553 to 0.843), and 0.1 to 0.473 across for the first panel.
  const double left = kPanelLeftPx[index];
  const double top = layout.page_height - kTitleBandPx;
  plvpor(left / kPageWidth, (left + kPanelPx) / kPageWidth,
         (top - layout.panel_height) / layout.page_height, top / layout.page_height);
  std::vector<double> values = panelValues(frame, samples);
  textHeight(kLabelText);
  // Only the first panel labels the row axis; both panels share rows and the one grey scale set by
  // the caller.
  drawImagePanel(frame.width, frame.height, values, kWhiteAtFullScale, index == 0);
  // The name sits above the figure, 2.6 and 1.0 character heights out from the panel's top.
  plmtex("t", 2.6, 0.5, 0.5, name.c_str());
  plmtex("t", 1.0, 0.5, 0.5, figure.c_str());
}

void drawProfiles(const PipelineFrame& frame, const PipelineCaption& c, const Layout& layout) {
  // The profiles span both panels' width (150 to 1380 px) and sit just above the legend band at
  // the bottom.
  const double bottom = kLegendBandPx / layout.page_height;
  const double top = (kLegendBandPx + kProfileHeightPx) / layout.page_height;
  const double lastRow = static_cast<double>(frame.before_profile.size() - 1);
  plvpor(kPanelLeftPx[0] / kPageWidth, (kPanelLeftPx[1] + kPanelPx) / kPageWidth, bottom, top);
  // Rows run from 0 to the last row and brightness on a fixed 0 to 2 scale, so profiles of
  // different runs compare directly.
  plwind(0.0, lastRow, 0.0, kProfileTop);
  textHeight(kLabelText);
  // The grid goes first in its own colour, so the axes and labels, in ink, are drawn over it.
  plcol0(kGridColour);
  plbox("g", 0.0, 0, "g", 0.0, 0);
  plcol0(kInk);
  plbox("bcnst", 0.0, 0, "bcnstv", 0.0, 0);
  pllab("sensor row (readout order, top of the frame first)", "brightness / steady light", "");
  drawRowCurve(frame.before_profile, kBeforeColour, 2.0);
  drawRowCurve(frame.after_profile, kLibraryColour, 2.0);
  drawSteadyLevel(lastRow);

  const std::string before = formatted("as the sensor delivered it: banding %.1f dB", c.before_db);
  const std::string after = formatted("after %s: banding %.1f dB, change %+.1f dB",
                                      c.pipeline.c_str(), c.after_db, c.after_db - c.before_db);
  // Each array holds one entry per legend line in the same order, matching the count of 3 given to
  // pllegend.
  const char* texts[] = {before.c_str(), after.c_str(), "steady light (1.0)"};
  const PLINT options[] = {PL_LEGEND_LINE, PL_LEGEND_LINE, PL_LEGEND_LINE};
  const PLINT colours[] = {kBeforeColour, kLibraryColour, kInk};
  const PLINT textColours[] = {kInk, kInk, kInk};
  const PLINT styles[] = {1, 1, 2};
  const PLFLT widths[] = {2.0, 2.0, 1.5};
  PLFLT width = 0.0, height = 0.0;
  pllegend(&width, &height, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX,
           PL_POSITION_BOTTOM | PL_POSITION_OUTSIDE, 0.0, 0.25, 0.06, kPaper, kInk, 1, 0, 0, 3,
           options, 1.0, 0.85, 1.8, 0.0, textColours, texts, nullptr, nullptr, nullptr, nullptr,
           colours, styles, widths, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

// The page opens the PLplot stream before anything is drawn, the grey scale is set once for both
// panels, and finishPng ends the stream and encodes. If drawing throws, the page's destructor ends
// the stream instead.
std::string pipelinePng(const PipelineFrame& frame, const PipelineCaption& c) {
  const Layout layout = layoutOf(frame);
  PlotPage page(kPageWidth, static_cast<int>(std::lround(layout.page_height)));
  pladv(0);
  useGreyScale();
  drawPanel(0, frame, frame.before, layout, "as the sensor delivered it",
            formatted("banding %.1f dB", c.before_db));
  drawPanel(1, frame, frame.after, layout, "after " + c.pipeline,
            formatted("banding %.1f dB, change %+.1f dB", c.after_db, c.after_db - c.before_db));
  drawProfiles(frame, c, layout);

  // The whole page becomes the viewport, so the notes below are placed from the page's top.
  // Displacements of -1.8, -4.2 and -6.0 character heights put them inside it, one under the
  // other.
  plvpor(0.0, 1.0, 0.0, 1.0);
  plwind(0.0, 1.0, 0.0, 1.0);
  plcol0(kInk);
  textHeight(kTitleText);
  plmtex("t", -1.8, 0.5, 0.5,
         formatted("Frame %u before and after %s: %s", frame.frame, c.pipeline.c_str(),
                   c.condition.c_str())
             .c_str());
  textHeight(kNoteText);
  // With first_measured 12 and measured 40, the range reads Frames 12 to 51. The last figure
  // measures flicker-sim's own compensation against the same mean before.
  plmtex("t", -4.2, 0.5, 0.5,
         formatted("Frames %u to %u: banding %.1f dB before, %.1f dB after (change %+.1f dB; "
                   "flicker-sim's own stream: change %+.1f dB)",
                   c.first_measured, c.first_measured + c.measured - 1, c.mean_before_db,
                   c.mean_after_db, c.mean_after_db - c.mean_before_db,
                   c.simulated_library_db - c.mean_before_db)
             .c_str());
  // %% prints a single percent sign in the formatted text.
  plmtex("t", -6.0, 0.5, 0.5,
         formatted("banding: a frame's %.6g Hz row-profile component relative to its mean; one "
                   "grey scale for both panels (the scene's white under the lamp's mean light "
                   "at 80 %%)",
                   c.banding_hz)
             .c_str());
  return page.finishPng();
}

}  // namespace flicker
