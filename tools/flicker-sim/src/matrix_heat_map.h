// matrix.png: change_db of every matrix condition as a heat map drawn with PLplot. One panel per
// supply frequency and exposure; in each, frame rates up and readout shares across; a diverging
// colour scale (blue: less banding, red: more) and the figure and detection written in each cell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "detection_verdict.h"

namespace flicker {

struct HeatMapCell {
  size_t supply = 0;  // indices into the layout's labels
  size_t rate = 0;
  size_t exposure = 0;
  size_t readout = 0;
  double change_db = 0.0;  // NaN: no result
  Detection detection = Detection::None;
};

struct HeatMapLayout {
  std::vector<std::string> supplies;  // "50 Hz mains"
  std::vector<std::string> banding;   // "100 Hz banding", one per supply
  std::vector<std::string> rates;
  std::vector<std::string> exposures;
  std::vector<std::string> readouts;
};

struct HeatMapTitle {
  std::string title;
  std::vector<std::string> notes;  // lines under the title: the configuration and settings
};

std::string matrixHeatMapPng(const HeatMapLayout& layout, const std::vector<HeatMapCell>& cells,
                             const HeatMapTitle& title);

}  // namespace flicker
