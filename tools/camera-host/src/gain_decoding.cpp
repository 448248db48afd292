// Decoding the programmed sensor gain of each module from its register writes.
#include "gain_decoding.h"

#include <algorithm>

namespace camera_host {
namespace {

class GeneratedRegisters {
 public:
  explicit GeneratedRegisters(const std::vector<ListEntry>& entries) : entries_(entries) {}

  std::optional<uint32_t> byte(uint32_t address) const {
    for (const ListEntry& entry : entries_) {
      if (entry.source == EntrySource::Generated && entry.setting.registerAddress == address) {
        return entry.setting.registerData & 0xFFu;
      }
    }
    return std::nullopt;
  }

  // A register pair, high byte at `address`.
  std::optional<uint32_t> pair(uint32_t address) const {
    const std::optional<uint32_t> high = byte(address);
    const std::optional<uint32_t> low = byte(address + 1u);
    if (!high || !low) return std::nullopt;
    return (*high << 8) | *low;
  }

 private:
  const std::vector<ListEntry>& entries_;
};

// 8 fraction bits: the integer part in the high byte, 1/256 steps in the low byte.
double fixedPoint8(uint32_t code) {
  return double(code >> 8) + double(code & 0xFFu) / 256.0;
}

std::optional<double> imx586Gain(const ExposureRegisterInfo& info, const GeneratedRegisters& regs) {
  const std::optional<uint32_t> analog = regs.pair(info.analogGainAddress);
  const std::optional<uint32_t> digital = regs.pair(info.digitalGainAddress);
  if (!analog || !digital) return std::nullopt;
  // Codes beyond 1008 act as 1008 (64x); the analog gain is 1024 / (1024 - code).
  const double analogGain = 1024.0 / (1024.0 - double(std::min<uint32_t>(*analog, 1008u)));
  return analogGain * fixedPoint8(*digital);
}

std::optional<double> imx219Gain(const ExposureRegisterInfo& info, const GeneratedRegisters& regs) {
  const std::optional<uint32_t> analog = regs.byte(info.analogGainAddress);
  const std::optional<uint32_t> digital = regs.pair(info.digitalGainAddress);
  if (!analog || !digital) return std::nullopt;
  return 256.0 / (256.0 - double(*analog)) * fixedPoint8(*digital);
}

std::optional<double> ov2685Gain(const ExposureRegisterInfo& info, const GeneratedRegisters& regs) {
  const std::optional<uint32_t> code = regs.pair(info.analogGainAddress);
  if (!code) return std::nullopt;
  return double(*code) / 16.0;
}

}  // namespace

std::optional<double> programmedSensorGain(GainEncoding encoding, const ExposureRegisterInfo& info,
                                           const std::vector<ListEntry>& entries) {
  const GeneratedRegisters regs(entries);
  switch (encoding) {
    case GainEncoding::Imx586:
      return imx586Gain(info, regs);
    case GainEncoding::Imx219:
      return imx219Gain(info, regs);
    case GainEncoding::Ov2685:
      return ov2685Gain(info, regs);
    case GainEncoding::None:
      break;
  }
  return std::nullopt;
}

}  // namespace camera_host
