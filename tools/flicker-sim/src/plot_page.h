// One picture drawn with PLplot: its cairo memory device renders the page into an RGBA buffer,
// which is encoded as PNG in memory, so that the file itself is written and checked by the
// caller. PLplot keeps one global plotting state, so one page is open at a time. A plotting
// library that cannot draw is a failure of the system: tools::Failure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace flicker {

// Entries of the page's first colour map (plcol0).
enum PlotColour : int {
  kPaper = 0,
  kInk = 1,
  kBeforeColour = 2,
  kLibraryColour = 3,
  kIdealColour = 4,
  kGuideColour = 5,
  kGridColour = 6,
};

class PlotPage {
 public:
  // Starts the page; throws tools::Failure when PLplot or its cairo memory device is missing.
  PlotPage(int width, int height);
  ~PlotPage();
  PlotPage(const PlotPage&) = delete;
  PlotPage& operator=(const PlotPage&) = delete;

  // Ends the page and returns it as PNG bytes; throws tools::Failure when PLplot reported a
  // problem while drawing or the encoding failed.
  std::string finishPng();

 private:
  int width_;
  int height_;
  std::vector<uint8_t> rgba_;
  bool open_ = false;
  std::string problem_;  // the first problem PLplot reported while drawing
};

// Sizes in pixels of the page. PLplot's own character height and tick length are shares of the
// page's size; these keep text and ticks the same size on pages of any size.
void textHeight(double pixels);
void tickLength(double pixels);

// A grey map from black to white for images (plcol1 / plimage).
void useGreyScale();

// A curve of one value per row (x: the row) in the current window.
void drawRowCurve(const std::vector<double>& values, int colour, double width);

// The steady-light level 1.0 across rows 0 to lastRow, dashed.
void drawSteadyLevel(double lastRow);

// An image of width x height values in the current viewport, row 0 at the top, on the grey
// scale from 0 (black) to `white` (white). `values` holds the columns one after the other
// (x-major: value (x, y) at x * height + y), as plimage takes them.
void drawGreyImage(int width, int height, std::vector<double>& values, double white);

// An image panel in the current viewport: the image (as drawGreyImage draws it) in a box with
// the column numbers below it; the first panel of a row also has the row numbers, which the
// panels share. Text at the current text height.
void drawImagePanel(int width, int height, std::vector<double>& values, double white, bool first);

// A diverging map for changes of banding: blue (less banding) through white to red (more).
void useChangeScale();

}  // namespace flicker
