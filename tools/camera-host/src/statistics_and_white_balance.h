// The statistics and white-balance operations that a plug-in may offer (the IMX586 does):
// unpacking a statistics block into the host's histogram and table, and the white-balance
// register list for three gains.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sensor_imx586.h"
#include "sensor_plugin.h"

namespace camera_host {

struct ParsedStatistics {
  std::array<uint32_t, IMX586_HISTOGRAM_BINS> histogram{};
  std::array<uint32_t, IMX586_TABLE_VALUES> table{};
  ParsedStats record{};  // header fields as StatsParse wrote them; buffers point nowhere now
  std::vector<std::string> libraryOutput;
};

// Reads a statistics block of exactly IMX586_STATS_BLOCK_BYTES bytes from a regular file; the
// size is checked before reading. Throws tools::BadInput naming the file.
std::vector<uint8_t> readStatisticsFile(const std::string& path);

// A made-up block for trying the parser: a bell-shaped histogram whose top nine groups hold
// 10, 20, ... 90 (so the folded bin 119 reads 450), table values 1000 to 16000, and the two
// ignored bytes of every group set to 0xA5.
std::vector<uint8_t> exampleStatisticsBlock();

// Writes `block` to `path`, checked through the close. Throws tools::BadInput when the file
// cannot be opened, tools::Failure when the write fails (a full disk).
void writeStatisticsFile(const std::string& path, const std::vector<uint8_t>& block);

// Calls StatsParse through the table. Throws tools::Failure when the slot is null.
ParsedStatistics parseStatistics(const SensorPlugin& plugin, const std::vector<uint8_t>& block);

struct WhiteBalanceOutcome {
  std::array<float, 3> gains{};
  uint32_t count = 0;
  std::vector<RegSetting> entries;
  std::vector<std::string> libraryOutput;
};

// Calls FillAutoWhiteBalanceSettings through the table. Throws tools::Failure when the slot is
// null or the call reports 0.
WhiteBalanceOutcome fillWhiteBalance(const SensorPlugin& plugin, const std::array<float, 3>& gains);

}  // namespace camera_host
