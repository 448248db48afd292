// The scene taken out of the statistics.
#include "scene_flattening.h"

#include <math.h>

#include "banding_motion.h"
#include "saturate.h"

namespace deflicker_pipeline {
namespace {

constexpr double kLargestSum = 2147483647.0;

// Solves the 3 x 3 system by Cramer's rule; false when it is singular.
bool solve3(const double a[3][3], const double b[3], double x[3]) {
  const auto det = [](const double m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  };
  const double d = det(a);
  if (!(fabs(d) > 1e-12)) return false;
  for (int k = 0; k < 3; ++k) {
    double m[3][3];
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) m[i][j] = j == k ? b[i] : a[i][j];
    }
    x[k] = det(m) / d;
  }
  return true;
}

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
    if (scene->frames == 0 || !(scene->average[region] > 0.0f)) {
      scene->average[region] = static_cast<float>(mean);
    }
    level += scene->average[region];
  }
  level /= static_cast<double>(regions);
  for (size_t region = 0; region < regions; ++region) {
    const double mean = region_mean(stats, region);
    const double average = scene->average[region];
    const double sum = average > 0.0 ? stats.counts[region] * level * (mean / average)
                                     : static_cast<double>(stats.sums[region]);
    flattened[region] = static_cast<int32_t>(round_to<uint32_t>(fmin(sum, kLargestSum)));
    scene->average[region] = static_cast<float>(average + kSceneWeight * (mean - average));
  }
  ++scene->frames;
}

void flatten_trend(const DeflickerFrameStats& stats, int32_t* flattened) {
  const uint32_t rows = stats.row_num;
  const uint32_t columns = stats.regions_per_row;
  // Least squares of log row mean = a + b u + c u^2, u the row's place in -1 .. 1.
  double gram[3][3] = {};
  double rhs[3] = {};
  double logs[DEFLICKER_ROW_NUM_MAX];
  for (uint32_t r = 0; r < rows; ++r) {
    double sums = 0.0;
    double counts = 0.0;
    for (uint32_t c = 0; c < columns; ++c) {
      sums += stats.sums[r * columns + c];
      counts += stats.counts[r * columns + c];
    }
    logs[r] = sums > 0.0 && counts > 0.0 ? log(sums / counts) : NAN;
    if (isnan(logs[r])) continue;
    const double u = rows > 1 ? 2.0 * r / (rows - 1) - 1.0 : 0.0;
    const double basis[3] = {1.0, u, u * u};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) gram[i][j] += basis[i] * basis[j];
      rhs[i] += basis[i] * logs[r];
    }
  }
  double fit[3] = {0.0, 0.0, 0.0};
  if (!solve3(gram, rhs, fit)) {
    for (size_t region = 0; region < size_t{rows} * columns; ++region) {
      flattened[region] = stats.sums[region];
    }
    return;
  }
  for (uint32_t r = 0; r < rows; ++r) {
    const double u = rows > 1 ? 2.0 * r / (rows - 1) - 1.0 : 0.0;
    const double trend = exp(fit[1] * u + fit[2] * u * u);  // the level a, kept
    for (uint32_t c = 0; c < columns; ++c) {
      const size_t region = size_t{r} * columns + c;
      flattened[region] =
          static_cast<int32_t>(round_to<uint32_t>(fmin(stats.sums[region] / trend, kLargestSum)));
    }
  }
}

}  // namespace deflicker_pipeline
