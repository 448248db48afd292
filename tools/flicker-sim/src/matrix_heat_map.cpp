// The matrix heat map, drawn with PLplot. The page is laid out in pixels from the grid: a header
// band for the title and notes, panels of cells of one size (larger when there are few), wrapped
// to more rows when there are many exposures, a colour bar of fixed height, and a footer band for
// the key. Text has one size on pages of any size.
#include "matrix_heat_map.h"

#include <plplot.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "formatted.h"
#include "plot_page.h"

namespace flicker {

namespace {

constexpr double kScaleDb = 20.0;  // the colour scale runs from -20 to +20 dB; beyond, the caps

// Text heights, in pixels.
constexpr double kTitleText = 18.0;
constexpr double kNoteText = 13.0;
constexpr double kPanelTitleText = 15.0;
constexpr double kLabelText = 14.0;
constexpr double kSupplyText = 16.0;
constexpr double kFigureText = 16.0;
constexpr double kVerdictText = 11.5;
// A line of text takes this many times its height; a character is about this share of its
// height wide on average (for laying out the page around the longest line).
constexpr double kLineSpacing = 1.75;
constexpr double kCharacterWidth = 0.7;

// The page, in pixels.
constexpr double kMarginPx = 20.0;
constexpr double kLeastCellWidthPx = 120.0;
constexpr double kMostCellWidthPx = 200.0;
constexpr double kCellAspect = 0.54;         // height / width
constexpr double kCellsTargetWidthPx = 900;  // cells grow towards this width when there are few
constexpr double kMostGridWidthPx = 1500.0;  // panels wrap beyond this width
constexpr double kRowHeaderPx = 150.0;       // supply, banding, frame-rate axis
constexpr double kPanelTitlePx = 34.0;       // above each panel: its exposure
constexpr double kPanelAxisPx = 68.0;        // below each panel: readout shares and axis name
constexpr double kPanelGapPx = 36.0;         // between panels
constexpr double kBarBandPx = 190.0;         // the colour bar with its labels
constexpr double kBarWidthPx = 28.0;
constexpr double kBarHeightPx = 340.0;
constexpr double kBarEndsPx = 70.0;  // above and below the bar: its caps and their labels

constexpr const char* kReadoutAxis = "readout time / frame period";

const std::vector<std::string>& footerLines() {
  static const std::vector<std::string> lines = {
      "each cell: change_db = banding with the stream's gains - banding before, in dB "
      "(negative: less banding); colours saturate beyond 20 dB",
      "and the verdict on the library's detection: locked = peak within one bin of the true "
      "banding, right label;",
      "wrong = another peak or label;  none = no result published;  no-flicker = no banding "
      "reaches the sensor",
  };
  return lines;
}

double textWidthPx(const std::string& text, double height) {
  return static_cast<double>(text.size()) * kCharacterWidth * height;
}

size_t divideUp(size_t count, size_t by) {
  return (count + by - 1) / by;
}

// Where everything goes, in pixels from the page's top left corner.
struct PageLayout {
  double width = 0.0;
  double height = 0.0;
  double cell_width = 0.0;
  double cell_height = 0.0;
  size_t panels_across = 1;    // exposures side by side
  size_t rows_per_supply = 1;  // rows of panels for one supply
  double panel_width = 0.0;
  double panel_height = 0.0;
  double slot_width = 0.0;   // a panel with its gap
  double slot_height = 0.0;  // a panel with its title and axis
  double grid_left = 0.0;    // the first panel slot
  double grid_top = 0.0;
  double bar_left = 0.0;
  double bar_top = 0.0;
  double footer_top = 0.0;
};

// A panel is at least as wide as its least cells and the texts above and below it.
double leastPanelWidth(const HeatMapLayout& layout, double readouts) {
  double width = std::max(readouts * kLeastCellWidthPx, textWidthPx(kReadoutAxis, kLabelText));
  for (const std::string& exposure : layout.exposures) {
    width = std::max(width, textWidthPx("exposure " + exposure, kPanelTitleText));
  }
  return width;
}

double widestLine(const HeatMapTitle& title) {
  double width = textWidthPx(title.title, kTitleText);
  for (const std::string& note : title.notes) width = std::max(width, textWidthPx(note, kNoteText));
  for (const std::string& line : footerLines()) {
    width = std::max(width, textWidthPx(line, kNoteText));
  }
  return width;
}

// The panels: how many side by side (as many as fit the widest grid, spread evenly over the
// rows) and their cells (growing towards a target width of the grid when there are few).
void placePanels(const HeatMapLayout& layout, PageLayout* page) {
  const size_t exposures = std::max<size_t>(layout.exposures.size(), 1);
  const auto readouts = static_cast<double>(std::max<size_t>(layout.readouts.size(), 1));
  const auto rates = static_cast<double>(std::max<size_t>(layout.rates.size(), 1));
  const double leastWidth = leastPanelWidth(layout, readouts);
  const double fit = std::floor(kMostGridWidthPx / (leastWidth + kPanelGapPx));
  page->rows_per_supply = divideUp(exposures, static_cast<size_t>(std::max(1.0, fit)));
  page->panels_across = divideUp(exposures, page->rows_per_supply);
  const double cellsAcross = static_cast<double>(page->panels_across) * readouts;
  page->cell_width = std::max(std::min(kCellsTargetWidthPx / cellsAcross, kMostCellWidthPx),
                              leastWidth / readouts);
  page->cell_height = std::round(page->cell_width * kCellAspect);
  page->panel_width = readouts * page->cell_width;
  page->panel_height = rates * page->cell_height;
  page->slot_width = page->panel_width + kPanelGapPx;
  page->slot_height = kPanelTitlePx + page->panel_height + kPanelAxisPx;
}

// From the top: the header band, the panels beside the colour bar, the footer band; the page is
// as wide as the panels or the longest line of text, whichever is wider.
PageLayout pageLayout(const HeatMapLayout& layout, const HeatMapTitle& title) {
  PageLayout page;
  placePanels(layout, &page);
  const double headerHeight = kMarginPx + kLineSpacing * kTitleText +
                              kLineSpacing * kNoteText * static_cast<double>(title.notes.size()) +
                              kMarginPx;
  const double footerHeight =
      kLineSpacing * kNoteText * static_cast<double>(footerLines().size()) + kMarginPx;
  const double gridWidth = static_cast<double>(page.panels_across) * page.slot_width;
  const double gridHeight =
      static_cast<double>(std::max<size_t>(layout.supplies.size(), 1) * page.rows_per_supply) *
      page.slot_height;
  const double bodyHeight = std::max(gridHeight, kBarHeightPx + 2.0 * kBarEndsPx) + kMarginPx;
  const double contentWidth = kRowHeaderPx + gridWidth + kBarBandPx;
  page.width = std::ceil(std::max(contentWidth, widestLine(title)) + 2.0 * kMarginPx);
  page.height = std::ceil(headerHeight + bodyHeight + footerHeight);
  page.grid_left = (page.width - contentWidth) / 2.0 + kRowHeaderPx;
  page.grid_top = headerHeight + (bodyHeight - kMarginPx - gridHeight) / 2.0;
  page.bar_left = page.grid_left + gridWidth + 60.0;
  page.bar_top = headerHeight + (bodyHeight - kMarginPx - kBarHeightPx) / 2.0;
  page.footer_top = headerHeight + bodyHeight;
  return page;
}

// A pixel rectangle of the page as a PLplot viewport (normalised, y upwards).
void setViewport(const PageLayout& page, double left, double right, double top, double bottom) {
  plvpor(left / page.width, right / page.width, 1.0 - bottom / page.height,
         1.0 - top / page.height);
}

double scalePosition(double changeDb) {
  return std::clamp(0.5 + 0.5 * changeDb / kScaleDb, 0.0, 1.0);
}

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

// The figure just above the cell's centre and the verdict below it, a fixed distance apart on
// the page.
void writeCell(const HeatMapCell& cell, double cellHeightPx) {
  const double x = static_cast<double>(cell.readout);
  const double y = static_cast<double>(cell.rate);
  const bool dark = !std::isnan(cell.change_db) && std::fabs(cell.change_db) > 0.7 * kScaleDb;
  plcol0(dark ? kPaper : kInk);
  const std::string figure =
      std::isnan(cell.change_db) ? "no result" : formatted("%+.1f", cell.change_db + 0.0);
  textHeight(kFigureText);
  plptex(x, y + 4.0 / cellHeightPx, 1.0, 0.0, 0.5, figure.c_str());
  textHeight(kVerdictText);
  plptex(x, y - 19.0 / cellHeightPx, 1.0, 0.0, 0.5, detectionName(cell.detection));
}

struct PanelPlace {
  size_t supply;
  size_t exposure;
  size_t row;     // of panels on the page
  size_t column;  // of panels on the page
};

// The exposure above, the readout shares and their axis below, and on the first panel of a row
// the supply and the frame rates beside it.
void labelPanel(const HeatMapLayout& layout, const PanelPlace& place) {
  plcol0(kInk);
  textHeight(kPanelTitleText);
  plmtex("t", 0.8, 0.5, 0.5, ("exposure " + layout.exposures[place.exposure]).c_str());
  textHeight(kLabelText);
  const auto across = static_cast<double>(layout.readouts.size());
  for (size_t i = 0; i < layout.readouts.size(); ++i) {
    plmtex("b", 1.5, (static_cast<double>(i) + 0.5) / across, 0.5, layout.readouts[i].c_str());
  }
  plmtex("b", 3.3, 0.5, 0.5, kReadoutAxis);
  if (place.column != 0) return;
  const auto up = static_cast<double>(layout.rates.size());
  for (size_t i = 0; i < layout.rates.size(); ++i) {
    plmtex("lv", 0.7, (static_cast<double>(i) + 0.5) / up, 1.0, layout.rates[i].c_str());
  }
  plmtex("l", 3.8, 0.5, 0.5, "frames per second");
  plmtex("l", 5.7, 0.5, 0.5, layout.banding[place.supply].c_str());
  textHeight(kSupplyText);
  plmtex("l", 6.9, 0.5, 0.5, layout.supplies[place.supply].c_str());
}

void drawPanel(const PageLayout& page, const HeatMapLayout& layout,
               const std::vector<HeatMapCell>& cells, const PanelPlace& place) {
  const double left =
      page.grid_left + static_cast<double>(place.column) * page.slot_width + kPanelGapPx / 2.0;
  const double top =
      page.grid_top + static_cast<double>(place.row) * page.slot_height + kPanelTitlePx;
  setViewport(page, left, left + page.panel_width, top, top + page.panel_height);
  plwind(-0.5, static_cast<double>(layout.readouts.size()) - 0.5, -0.5,
         static_cast<double>(layout.rates.size()) - 0.5);
  for (const HeatMapCell& cell : cells) {
    if (cell.supply == place.supply && cell.exposure == place.exposure) fillCell(cell);
  }
  for (const HeatMapCell& cell : cells) {
    if (cell.supply == place.supply && cell.exposure == place.exposure) {
      writeCell(cell, page.cell_height);
    }
  }
  plcol0(kInk);
  plwidth(1.0);
  plbox("bc", 0.0, 0, "bc", 0.0, 0);
  labelPanel(layout, place);
}

void drawColourBar(const PageLayout& page) {
  setViewport(page, page.bar_left, page.bar_left + kBarWidthPx, page.bar_top,
              page.bar_top + kBarHeightPx);
  const char* label[] = {"change_db (dB)"};
  const PLINT labelOptions[] = {PL_COLORBAR_LABEL_RIGHT};
  const char* axisOptions[] = {"bcvnst"};
  const PLFLT ticks[] = {5.0};
  const PLINT subTicks[] = {5};
  const PLINT valueCounts[] = {2};
  const PLFLT range[] = {-kScaleDb, kScaleDb};
  const PLFLT* values[] = {range};
  PLFLT width = 0.0, height = 0.0;
  plcol0(kInk);
  textHeight(kLabelText);
  tickLength(8.0);
  plcolorbar(&width, &height, PL_COLORBAR_IMAGE | PL_COLORBAR_CAP_LOW | PL_COLORBAR_CAP_HIGH,
             PL_POSITION_LEFT | PL_POSITION_INSIDE | PL_POSITION_VIEWPORT, 0.0, 0.0, 1.0, 1.0,
             kPaper, kInk, 1, 0.0, 1.0, 0, 0.0, 1, labelOptions, label, 1, axisOptions, ticks,
             subTicks, valueCounts, values);
  textHeight(kNoteText);
  plmtex("t", 3.4, 0.5, 0.5, "more banding");
  plmtex("b", 4.2, 0.5, 0.5, "less banding");
}

// Lines of text centred on the page, the first `top` pixels from its top edge.
void writeLines(const PageLayout& page, const std::vector<std::string>& lines, double top,
                double height) {
  plvpor(0.0, 1.0, 0.0, 1.0);
  plwind(0.0, page.width, page.height, 0.0);
  textHeight(height);
  double centre = top + height / 2.0;
  for (const std::string& line : lines) {
    plptex(page.width / 2.0, centre, 1.0, 0.0, 0.5, line.c_str());
    centre += kLineSpacing * height;
  }
}

void drawTitleAndKey(const PageLayout& page, const HeatMapTitle& title) {
  plcol0(kInk);
  writeLines(page, {title.title}, kMarginPx, kTitleText);
  writeLines(page, title.notes, kMarginPx + kLineSpacing * kTitleText, kNoteText);
  writeLines(page, footerLines(), page.footer_top, kNoteText);
}

}  // namespace

std::string matrixHeatMapPng(const HeatMapLayout& layout, const std::vector<HeatMapCell>& cells,
                             const HeatMapTitle& title) {
  const PageLayout page = pageLayout(layout, title);
  PlotPage plot(static_cast<int>(page.width), static_cast<int>(page.height));
  pladv(0);
  useChangeScale();
  for (size_t supply = 0; supply < layout.supplies.size(); ++supply) {
    for (size_t exposure = 0; exposure < layout.exposures.size(); ++exposure) {
      const size_t row = supply * page.rows_per_supply + exposure / page.panels_across;
      drawPanel(page, layout, cells,
                PanelPlace{supply, exposure, row, exposure % page.panels_across});
    }
  }
  drawColourBar(page);
  drawTitleAndKey(page, title);
  return plot.finishPng();
}

}  // namespace flicker
