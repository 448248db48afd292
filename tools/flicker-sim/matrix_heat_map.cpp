// The matrix heat map, drawn with PLplot.
#include "matrix_heat_map.h"

#include <plplot.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "formatted.h"
#include "plot_page.h"

namespace flicker {

namespace {

// Also the saturation limit passed to scalePosition and the colour bar range.
constexpr double kScaleDb = 20.0;  // the colour scale runs from -20 to +20 dB; beyond, the caps
constexpr int kPanelWidthPx = 400;
constexpr int kPanelHeightPx = 300;
constexpr int kLeftPx = 200;    // row headers and the frame-rate axis
constexpr int kRightPx = 250;   // the colour bar
constexpr int kTopPx = 190;     // title, settings and column headers
constexpr int kBottomPx = 110;  // readout axis and the footnote
constexpr int kGapPx = 24;      // between panels

// PLplot's character height grows with the page; this page is large, so every size is scaled.
constexpr double kTextScale = 0.72;

void textSize(double relative) {
  plschr(0.0, relative * kTextScale);
}

// Maps dB onto the colour map position: -20 dB gives 0, 0 dB gives 0.5, +20 dB gives 1, and -10 dB
// gives 0.25. Values beyond the scale clamp, so -35 dB gives 0.
double scalePosition(double changeDb) {
  return std::clamp(0.5 + 0.5 * changeDb / kScaleDb, 0.0, 1.0);
}

struct PageGeometry {
  int width;
  int height;
  size_t rows;     // supplies
  size_t columns;  // exposures
};

// Page size in pixels, with panels in a grid of supply rows by exposure columns. For example, 2
// supplies and 3 exposures give a width of 200+3*400+250 = 1650 and a height of 190+2*300+110 =
// 900.
PageGeometry pageGeometry(const HeatMapLayout& layout) {
  const size_t rows = layout.supplies.size();
  const size_t columns = layout.exposures.size();
  return PageGeometry{kLeftPx + static_cast<int>(columns) * kPanelWidthPx + kRightPx,
                      kTopPx + static_cast<int>(rows) * kPanelHeightPx + kBottomPx, rows, columns};
}

// A pixel rectangle of the page as a PLplot viewport (normalised, y upwards).
void setViewport(const PageGeometry& page, double left, double right, double top, double bottom) {
  // Pixel y runs downward but PLplot's runs upward, so top and bottom are flipped. On a 900 px
  // page, top 190 becomes 1-190/900 ≈ 0.789.
  plvpor(left / page.width, right / page.width, 1.0 - bottom / page.height,
         1.0 - top / page.height);
}

// Each panel's slot is inset by kGapPx on every side, leaving a 352x252 px plot area.
void panelViewport(const PageGeometry& page, size_t supply, size_t exposure) {
  const double left = kLeftPx + static_cast<double>(exposure) * kPanelWidthPx;
  const double top = kTopPx + static_cast<double>(supply) * kPanelHeightPx;
  setViewport(page, left + kGapPx, left + kPanelWidthPx - kGapPx, top + kGapPx,
              top + kPanelHeightPx - kGapPx);
}

// A cell is a unit square centred on its readout index (x) and rate index (y), so cells tile the
// window that drawPanel sets from -0.5 to n-0.5. A NaN change, meaning no result, is filled with
// the grid colour instead of the scale.
void fillCell(const HeatMapCell& cell) {
  const double x = static_cast<double>(cell.readout);
  const double y = static_cast<double>(cell.rate);
  const PLFLT xs[] = {x - 0.5, x + 0.5, x + 0.5, x - 0.5};
  const PLFLT ys[] = {y - 0.5, y - 0.5, y + 0.5, y + 0.5};
  if (std::isnan(cell.change_db)) {
    plcol0(kGridColour);
  } else {
    plcol1(scalePosition(cell.change_db));
  }
  plfill(4, xs, ys);
}

// The figure above the cell's centre and the verdict below it, a fixed distance apart on the
// page: the distance in cells shrinks as the cells grow.
void writeCell(const HeatMapCell& cell, size_t rows) {
  const double x = static_cast<double>(cell.readout);
  const double y = static_cast<double>(cell.rate);
  // With 4 or more frame rates the gap is 0.36 of a cell; with fewer rows the cells are taller, so
  // the gap shrinks, for example to 0.18 with 2 rows. The figure sits apart/6 above the centre and
  // the verdict 5*apart/6 below it.
  const double apart = 0.36 * std::min(1.0, static_cast<double>(rows) / 4.0);
  // Beyond 14 dB from zero, near the scale's ends, the text switches to the paper colour.
  const bool dark = !std::isnan(cell.change_db) && std::fabs(cell.change_db) > 0.7 * kScaleDb;
  plcol0(dark ? kPaper : kInk);
  const std::string figure =
      std::isnan(cell.change_db) ? "no result" : formatted("%+.1f", cell.change_db + 0.0);
  textSize(0.85);
  plptex(x, y + apart / 6.0, 1.0, 0.0, 0.5, figure.c_str());
  textSize(0.6);
  plptex(x, y - apart * 5.0 / 6.0, 1.0, 0.0, 0.5, detectionName(cell.detection));
}

// The readout shares under the cells and, on the first column, the frame rates beside them.
void labelCategories(const HeatMapLayout& layout, bool frameRates) {
  textSize(0.75);
  const auto across = static_cast<double>(layout.readouts.size());
  // Labels are placed at (i+0.5)/n of the panel width, the centres of the cells, because the
  // window spans -0.5 to n-0.5.
  for (size_t i = 0; i < layout.readouts.size(); ++i) {
    plmtex("b", 1.4, (static_cast<double>(i) + 0.5) / across, 0.5, layout.readouts[i].c_str());
  }
  // Only the first column carries the frame-rate labels, since every panel in a row shares them.
  if (!frameRates) return;
  const auto up = static_cast<double>(layout.rates.size());
  for (size_t i = 0; i < layout.rates.size(); ++i) {
    plmtex("lv", 0.8, (static_cast<double>(i) + 0.5) / up, 1.0, layout.rates[i].c_str());
  }
}

struct PanelPlace {
  size_t supply;
  size_t exposure;
  bool first_column;
  bool top_row;
  bool bottom_row;
};

// Headers go only on the edges of the grid: the exposure over the top row, the axis title under
// the bottom row, and the supply, its banding and the axis name left of the first column. Offsets
// are in character heights from the viewport edge.
void labelPanel(const HeatMapLayout& layout, const PanelPlace& place) {
  plcol0(kInk);
  if (place.top_row) {
    textSize(0.8);
    plmtex("t", 1.2, 0.5, 0.5, ("exposure " + layout.exposures[place.exposure]).c_str());
  }
  if (place.bottom_row) {
    textSize(0.7);
    plmtex("b", 3.2, 0.5, 0.5, "readout time / frame period");
  }
  if (place.first_column) {
    textSize(0.85);
    plmtex("l", 8.2, 0.5, 0.5, layout.supplies[place.supply].c_str());
    textSize(0.7);
    plmtex("l", 7.4, 0.5, 0.5, layout.banding[place.supply].c_str());
    plmtex("l", 4.6, 0.5, 0.5, "frames per second");
  }
}

// Fills every cell of the panel before writing any text, so no later fill covers an earlier label.
// Each pass scans all cells for those of this supply and exposure.
void drawPanel(const PageGeometry& page, const HeatMapLayout& layout,
               const std::vector<HeatMapCell>& cells, const PanelPlace& place) {
  panelViewport(page, place.supply, place.exposure);
  plwind(-0.5, static_cast<double>(layout.readouts.size()) - 0.5, -0.5,
         static_cast<double>(layout.rates.size()) - 0.5);
  for (const HeatMapCell& cell : cells) {
    if (cell.supply == place.supply && cell.exposure == place.exposure) fillCell(cell);
  }
  for (const HeatMapCell& cell : cells) {
    if (cell.supply == place.supply && cell.exposure == place.exposure) {
      writeCell(cell, layout.rates.size());
    }
  }
  plcol0(kInk);
  // Drawn after the fills so the frame lies on top of the cells.
  plbox("bc", 0.0, 0, "bc", 0.0, 0);
  labelCategories(layout, place.first_column);
  labelPanel(layout, place);
}

// Placed 70 px right of the last panel column, 28 px wide, and inset vertically inside the panel
// area.
void drawColourBar(const PageGeometry& page) {
  const double left = kLeftPx + static_cast<double>(page.columns) * kPanelWidthPx + 70.0;
  setViewport(page, left, left + 28.0, kTopPx + kGapPx + 40.0,
              page.height - kBottomPx - kGapPx - 30.0);
  const char* label[] = {"change_db (dB)"};
  const PLINT labelOptions[] = {PL_COLORBAR_LABEL_RIGHT};
  const char* axisOptions[] = {"bcvnst"};
  const PLFLT ticks[] = {5.0};
  const PLINT subTicks[] = {5};
  const PLINT valueCounts[] = {2};
  // The bar spans -20 to +20 dB; the low and high caps stand for values beyond.
  const PLFLT range[] = {-kScaleDb, kScaleDb};
  const PLFLT* values[] = {range};
  PLFLT width = 0.0, height = 0.0;
  plcol0(kInk);
  textSize(0.75);
  plcolorbar(&width, &height, PL_COLORBAR_IMAGE | PL_COLORBAR_CAP_LOW | PL_COLORBAR_CAP_HIGH,
             PL_POSITION_LEFT | PL_POSITION_INSIDE | PL_POSITION_VIEWPORT, 0.0, 0.0, 1.0, 1.0,
             kPaper, kInk, 1, 0.0, 1.0, 0, 0.0, 1, labelOptions, label, 1, axisOptions, ticks,
             subTicks, valueCounts, values);
  textSize(0.65);
  plmtex("t", 3.0, 0.5, 0.5, "more banding");
  plmtex("b", 3.6, 0.5, 0.5, "less banding");
}

// Resets the viewport and window to the whole page. A negative displacement with "t" or "b" puts
// text inside the page's top or bottom edge. Notes step 1.7 character heights down from the title.
void drawTitle(const HeatMapTitle& title) {
  plvpor(0.0, 1.0, 0.0, 1.0);
  plwind(0.0, 1.0, 0.0, 1.0);
  plcol0(kInk);
  textSize(0.9);
  plmtex("t", -2.0, 0.5, 0.5, title.title.c_str());
  textSize(0.65);
  double line = -4.6;
  for (const std::string& note : title.notes) {
    plmtex("t", line, 0.5, 0.5, note.c_str());
    line -= 1.7;
  }
  plmtex("b", -3.2, 0.5, 0.5,
         "each cell: change_db = banding with the library's gains - banding before, in dB "
         "(negative: less banding), and the verdict on the library's detection");
  plmtex("b", -1.5, 0.5, 0.5,
         "locked: peak within one bin of the true banding, right label;  wrong: another peak or "
         "label;  no-flicker: nothing reaches the sensor;  colours saturate beyond 20 dB");
}

}  // namespace

// Draws one panel per supply and exposure, then the colour bar and the title. useChangeScale is
// set before any cell is filled, because fillCell picks colours from it with plcol1.
std::string matrixHeatMapPng(const HeatMapLayout& layout, const std::vector<HeatMapCell>& cells,
                             const HeatMapTitle& title) {
  const PageGeometry page = pageGeometry(layout);
  PlotPage plot(page.width, page.height);
  pladv(0);
  useChangeScale();
  for (size_t supply = 0; supply < page.rows; ++supply) {
    for (size_t exposure = 0; exposure < page.columns; ++exposure) {
      // The edge flags tell labelPanel which headers and axis names this panel carries.
      drawPanel(page, layout, cells,
                PanelPlace{supply, exposure, exposure == 0, supply == 0, supply + 1 == page.rows});
    }
  }
  drawColourBar(page);
  drawTitle(title);
  return plot.finishPng();
}

}  // namespace flicker
