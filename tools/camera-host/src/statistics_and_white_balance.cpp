// Statistics parsing and white balance through the plug-in's table.
#include "statistics_and_white_balance.h"

#include <cmath>

#include "reg_setting_storage.h"
#include "tool_common/checked_files.h"
#include "tool_common/exit_status.h"
#include "tool_common/shown_text.h"
#include "tool_common/stdout_capture.h"

namespace camera_host {
namespace {

// Every value occupies a 5-byte group. The histogram groups come first, then the table groups.
constexpr std::size_t kGroupBytes = 5;
constexpr std::size_t kHistogramGroups = IMX586_HISTOGRAM_BINS;
constexpr std::size_t kWhiteBalanceCapacity = 16;

// Writes the low 24 bits of value big-endian into the group's first three bytes and drops the top
// 8 bits. The two trailing bytes get the filler 0xA5. For example, 450 becomes 00 01 C2 A5 A5.
void putGroup(std::vector<uint8_t>& block, std::size_t group, uint32_t value) {
  uint8_t* bytes = &block[group * kGroupBytes];
  bytes[0] = static_cast<uint8_t>(value >> 16);
  bytes[1] = static_cast<uint8_t>(value >> 8);
  bytes[2] = static_cast<uint8_t>(value);
  bytes[3] = bytes[4] = 0xA5;
}

}  // namespace

std::vector<uint8_t> readStatisticsFile(const std::string& path) {
  tools::InputFile file(path, "statistics file");
  // The size is checked before any byte is read, so a short file or a one-gigabyte file is refused
  // without reading it.
  file.requireExactly(IMX586_STATS_BLOCK_BYTES, "a statistics block is " +
                                                    std::to_string(IMX586_STATS_BLOCK_BYTES) +
                                                    " bytes (144 groups of 5)");
  const std::string bytes = file.readAll(IMX586_STATS_BLOCK_BYTES);
  // The second check catches a file that shrank between the size check and the read.
  if (bytes.size() != IMX586_STATS_BLOCK_BYTES) {
    throw tools::BadInput("statistics file " + tools::shownPath(path) +
                          ": shrank while it was read");
  }
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::vector<uint8_t> exampleStatisticsBlock() {
  std::vector<uint8_t> block(IMX586_STATS_BLOCK_BYTES, 0);
  constexpr std::size_t kFoldedFrom = 119;
  for (std::size_t k = 0; k < kFoldedFrom; ++k) {
    // A bell curve centred on group 60. Group 60 holds 50000 + 100 = 50100, and group 0 (x ≈
    // -2.73) holds lround(50000 · e^-7.44) + 100 = 29 + 100 = 129.
    const double x = (double(k) - 60.0) / 22.0;
    putGroup(block, k, static_cast<uint32_t>(std::lround(50000.0 * std::exp(-x * x))) + 100u);
  }
  for (std::size_t k = kFoldedFrom; k < kHistogramGroups; ++k) {
    // Groups 119 to 127 hold 10, 20, … 90.
    putGroup(block, k, static_cast<uint32_t>(10 * (k - kFoldedFrom + 1)));
  }
  for (std::size_t i = 0; i < IMX586_TABLE_VALUES; ++i) {
    // The table groups follow the histogram groups and hold 1000, 2000, and so on upward.
    putGroup(block, kHistogramGroups + i, static_cast<uint32_t>(1000 * (i + 1)));
  }
  return block;
}

void writeStatisticsFile(const std::string& path, const std::vector<uint8_t>& block) {
  tools::writeFile(path, "statistics file", std::string(block.begin(), block.end()));
}

ParsedStatistics parseStatistics(const SensorPlugin& plugin, const std::vector<uint8_t>& block) {
  const auto parse = plugin.requireSlot(&SensorLibraryAPITable::StatsParse, "StatsParse");
  ParsedStatistics parsed;
  // StatsParse writes the histogram and table through these pointers into parsed's own arrays.
  // Nulling them afterwards keeps the returned copy from pointing into the arrays of this local
  // object.
  parsed.record.histogramBlock.buffers[0] = parsed.histogram.data();
  parsed.record.tableBlock.buffers[0] = parsed.table.data();
  tools::captureStdout(parsed.libraryOutput, [&] {
    parse(block.data(), &parsed.record);
    return 0;
  });
  parsed.record.histogramBlock.buffers[0] = nullptr;
  parsed.record.tableBlock.buffers[0] = nullptr;
  return parsed;
}

WhiteBalanceOutcome fillWhiteBalance(const SensorPlugin& plugin,
                                     const std::array<float, 3>& gains) {
  const auto fill = plugin.requireSlot(&SensorLibraryAPITable::FillAutoWhiteBalanceSettings,
                                       "FillAutoWhiteBalanceSettings");
  WhiteBalanceOutcome outcome;
  outcome.gains = gains;
  // The list has room for kWhiteBalanceCapacity entries and starts zeroed.
  RegSettingListStorage<kWhiteBalanceCapacity> list{};
  const int32_t result = tools::captureStdout(
      outcome.libraryOutput, [&] { return fill(list.list(), gains[0], gains[1], gains[2]); });
  // Only a result of 1 counts as success; any other value throws.
  if (result != 1) {
    throw tools::Failure(plugin.module() +
                         ": FillAutoWhiteBalanceSettings reported failure (result " +
                         std::to_string(result) + ")");
  }
  outcome.count = list.count;
  // At most the list's capacity is copied, however large a count the library reports.
  // outcome.count keeps the reported value unchanged.
  for (uint32_t i = 0; i < list.count && i < kWhiteBalanceCapacity; ++i) {
    outcome.entries.push_back(list.entries[i]);
  }
  return outcome;
}

}  // namespace camera_host
