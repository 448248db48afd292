// PNG images of the kept frame.
#include "png_output.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "banding.h"
#include "sensor_frame.h"

namespace flicker {

namespace {

// Layout in pixels: the grey gap between comparison panels, the plot canvas, and the blank border
// kept around the plotted area.
constexpr int kPanelGap = 4;
constexpr int kPlotWidth = 512;
constexpr int kPlotHeight = 200;
constexpr int kPlotMargin = 8;

using Rgb = std::array<uint8_t, 3>;

// Curve colours: before compensation, library's table, ideal table, and the guide line at 1.0.
constexpr Rgb kBefore{200, 40, 40};
constexpr Rgb kLibrary{30, 150, 40};
constexpr Rgb kIdeal{40, 70, 220};
constexpr Rgb kGuide{160, 160, 160};

// Uses libpng's simplified write; a row stride of 0 means rows are packed back to back at width
// times channels bytes, so pixels must hold exactly that layout. On failure libpng's own message
// goes into *error.
bool writePng(const std::string& path, int width, int height, uint32_t format,
              const std::vector<uint8_t>& pixels, std::string* error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format;
  if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr)) {
    *error = "cannot write " + path + ": " + image.message;
    return false;
  }
  return true;
}

// Digital numbers to display values: the scene's white under the mean light sits at 80 %.
uint8_t displayValue(double dn) {
  // A value of kExposureLevelDn maps to 255 * 0.8 = 204; after rounding, anything above 1.25 times
  // that level clamps to 255 and anything negative to 0.
  const double value = dn * 255.0 * 0.8 / kExposureLevelDn;
  return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// Writes one grey panel into the shared buffer starting at column left, where stride is the full
// image width; each row is scaled by its gain, so rowGains needs at least raw.height entries.
void drawPanel(const FrameSnapshot& snapshot, const std::vector<double>& rowGains, int left,
               int stride, std::vector<uint8_t>* pixels) {
  for (int y = 0; y < snapshot.raw.height; ++y) {
    const double gain = rowGains[static_cast<size_t>(y)];
    for (int x = 0; x < snapshot.raw.width; ++x) {
      (*pixels)[static_cast<size_t>(y) * stride + left + x] =
          displayValue(snapshot.raw.at(x, y) * gain);
    }
  }
}

// An RGB canvas that starts white (every byte 255); values are mapped to y so that high_ is at the
// top and low_ is at the bottom.
class Plot {
 public:
  Plot(double low, double high)
      : low_(low), high_(high), pixels_(static_cast<size_t>(kPlotWidth) * kPlotHeight * 3, 255) {}

  // Takes one sample per pixel of horizontal plus vertical travel, so samples are never more than
  // about a pixel apart and the line has no gaps; the minimum of 1 still plots both ends of a
  // zero-length segment.
  void line(double x0, double v0, double x1, double v1, const Rgb& colour) {
    const int steps =
        std::max(1, static_cast<int>(std::fabs(x1 - x0) + std::fabs(row(v1) - row(v0))));
    for (int step = 0; step <= steps; ++step) {
      const double t = static_cast<double>(step) / steps;
      put(x0 + (x1 - x0) * t, row(v0 + (v1 - v0) * t), colour);
    }
  }

  void curve(const std::vector<double>& values, const Rgb& colour) {
    // Spreads the values evenly between the margins: for example, 129 values over 512 - 16 = 496
    // pixels give 3.875 pixels per step. With fewer than two values the loop draws nothing.
    const double xScale = static_cast<double>(kPlotWidth - 2 * kPlotMargin) /
                          static_cast<double>(std::max<size_t>(values.size() - 1, 1));
    for (size_t i = 1; i < values.size(); ++i) {
      line(kPlotMargin + xScale * static_cast<double>(i - 1), values[i - 1],
           kPlotMargin + xScale * static_cast<double>(i), values[i], colour);
    }
  }

  const std::vector<uint8_t>& pixels() const { return pixels_; }

 private:
  // high_ lands on y = kPlotMargin (8) and low_ on kPlotHeight - kPlotMargin (192).
  double row(double value) const {
    const double span = kPlotHeight - 2 * kPlotMargin;
    return kPlotMargin + span * (high_ - value) / (high_ - low_);
  }

  void put(double x, double y, const Rgb& colour) {
    const long px = std::lround(x);
    const long py = std::lround(y);
    // Points that round to outside the canvas are dropped, not moved onto the edge.
    if (px < 0 || px >= kPlotWidth || py < 0 || py >= kPlotHeight) return;
    uint8_t* pixel = &pixels_[(static_cast<size_t>(py) * kPlotWidth + static_cast<size_t>(px)) * 3];
    std::copy(colour.begin(), colour.end(), pixel);
  }

  double low_;
  double high_;
  std::vector<uint8_t> pixels_;
};

}  // namespace

bool writeComparisonPng(const std::string& path, const FrameSnapshot& snapshot,
                        std::string* error) {
  const int panel = snapshot.raw.width;
  // Three panels as wide as the frame, plus two gaps: a 640-pixel frame gives 3 * 640 + 8 = 1928.
  // The buffer starts at mid-grey 128, so the gaps show grey.
  const int width = 3 * panel + 2 * kPanelGap;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * snapshot.raw.height, 128);
  // Gains of 1 leave the first panel as the sensor delivered it.
  const std::vector<double> ones(static_cast<size_t>(snapshot.raw.height), 1.0);
  drawPanel(snapshot, ones, 0, width, &pixels);
  drawPanel(snapshot, snapshot.library_row_gains, panel + kPanelGap, width, &pixels);
  drawPanel(snapshot, snapshot.ideal_row_gains, 2 * (panel + kPanelGap), width, &pixels);
  return writePng(path, width, snapshot.raw.height, PNG_FORMAT_GRAY, pixels, error);
}

bool writeProfilePng(const std::string& path, const FrameSnapshot& snapshot, std::string* error) {
  const std::vector<double> library = multiplied(snapshot.profile, snapshot.library_row_gains);
  const std::vector<double> ideal = multiplied(snapshot.profile, snapshot.ideal_row_gains);
  // The range starts at 1.0, so the guide line always fits; the pad adds 5 % plus a tiny constant,
  // so a perfectly flat profile still gives row() a nonzero span.
  double low = 1.0, high = 1.0;
  for (const std::vector<double>* values : {&snapshot.profile, &library, &ideal}) {
    for (double value : *values) {
      low = std::min(low, value);
      high = std::max(high, value);
    }
  }
  const double pad = 0.05 * (high - low) + 1e-6;
  Plot plot(low - pad, high + pad);
  // The guide is drawn first and each later curve is painted over the earlier ones, so the ideal
  // curve ends up on top.
  plot.line(kPlotMargin, 1.0, kPlotWidth - kPlotMargin, 1.0, kGuide);
  plot.curve(snapshot.profile, kBefore);
  plot.curve(library, kLibrary);
  plot.curve(ideal, kIdeal);
  return writePng(path, kPlotWidth, kPlotHeight, PNG_FORMAT_RGB, plot.pixels(), error);
}

}  // namespace flicker
