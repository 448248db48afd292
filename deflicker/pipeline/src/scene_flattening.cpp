// The scene taken out of the statistics.
#include "scene_flattening.h"

#include <math.h>

#include "banding_motion.h"
#include "saturate.h"

namespace deflicker_pipeline {
namespace {

// This is the largest int32_t, so a capped sum still converts exactly.
constexpr double kLargestSum = 2147483647.0;

// A region with no counted samples reads as mean 0.
double region_mean(const DeflickerFrameStats& stats, size_t region) {
  const int32_t count = stats.counts[region];
  return count > 0 ? static_cast<double>(stats.sums[region]) / count : 0.0;
}

}  // namespace

void flatten_scene(SceneFlattening* scene, const DeflickerFrameStats& stats, int32_t* flattened) {
  const size_t regions = static_cast<size_t>(stats.row_num) * stats.regions_per_row;
  double level = 0.0;
  for (size_t region = 0; region < regions; ++region) {
    const double mean = region_mean(stats, region);
    // The first frame, or a region whose average is not positive, seeds the average with this
    // frame's mean.
    if (scene->frames == 0 || !(scene->average[region] > 0.0f)) {
      scene->average[region] = static_cast<float>(mean);
    }
    level += scene->average[region];
  }
  // Level is the average over all regions of the averaged means, so the flattened sums keep the
  // frame's scale.
  level /= static_cast<double>(regions);
  for (size_t region = 0; region < regions; ++region) {
    const double mean = region_mean(stats, region);
    const double average = scene->average[region];
    // For example, count 100, level 50, mean 60 and average 40 give 100 * 50 * 1.5 = 7500. A
    // region without an average keeps its raw sum.
    const double sum = average > 0.0 ? stats.counts[region] * level * (mean / average)
                                     : static_cast<double>(stats.sums[region]);
    flattened[region] = static_cast<int32_t>(round_to<uint32_t>(fmin(sum, kLargestSum)));
    // The average moves only after the sum above has used the previous average.
    scene->average[region] = static_cast<float>(average + kSceneWeight * (mean - average));
  }
  ++scene->frames;
}

}  // namespace deflicker_pipeline
