// Unpacks the sensor's statistics block into the host's record: a 128-bin histogram whose top
// bins are folded into bin 119, and a 16-value table, each with the header values the host
// expects.
#include "sensor_imx586.h"

namespace {

// Each group carries a 24-bit value, most significant byte first, then two ignored bytes.
constexpr uint32_t kGroupBytes = 5;
constexpr uint32_t kTableFirstGroup = IMX586_HISTOGRAM_BINS;
// Bins above this one are summed into it.
constexpr uint32_t kHistogramTopBin = 119;

constexpr uint32_t kBufferKind = 5;
constexpr uint32_t kFullScale = 12000000;
constexpr uint32_t kHistogramBlockKind = 0;
constexpr uint32_t kTableBlockKind = 3;

uint32_t groupValue(const uint8_t* statsData, uint32_t group) {
  const uint8_t* bytes = statsData + group * kGroupBytes;
  return uint32_t{bytes[0]} << 16 | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]};
}

void copyGroups(uint32_t* values, const uint8_t* statsData, uint32_t firstGroup, uint32_t count) {
  for (uint32_t k = 0; k < count; ++k) values[k] = groupValue(statsData, firstGroup + k);
}

// Moves the counts of the bins above the top bin into it, from the highest bin down.
void foldHistogramTop(uint32_t* bins) {
  for (uint32_t k = IMX586_HISTOGRAM_BINS - 2; k >= kHistogramTopBin; --k) {
    bins[k] += bins[k + 1];
    bins[k + 1] = 0;
  }
}

void writeHeader(StatsBlock& block, uint32_t entryCount, uint32_t blockKind) {
  block.bufferKinds[0] = kBufferKind;
  block.entryCount = entryCount;
  block.fullScale = kFullScale;
  block.activeFlag = 1;
  block.clearedWord = 0;
  block.blockKind = blockKind;
}

}  // namespace

SENSOR_IMX586_EXPORT void StatsParse(const uint8_t* statsData, ParsedStats* parsedStats) {
  StatsBlock& histogram = parsedStats->histogramBlock;
  histogram.bufferCount = 1;
  copyGroups(histogram.buffers[0], statsData, 0, IMX586_HISTOGRAM_BINS);
  foldHistogramTop(histogram.buffers[0]);
  writeHeader(histogram, IMX586_HISTOGRAM_BINS, kHistogramBlockKind);

  StatsBlock& table = parsedStats->tableBlock;
  table.bufferCount = 1;
  copyGroups(table.buffers[0], statsData, kTableFirstGroup, IMX586_TABLE_VALUES);
  writeHeader(table, IMX586_TABLE_VALUES, kTableBlockKind);
}
