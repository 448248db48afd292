// Decoding the programmed sensor gain of each module from its register writes.
#include "gain_decoding.h"

#include <cstdio>

namespace camera_host {
namespace {

// Looks only at entries tagged Generated, so a pre- or post-setting at a gain address never
// counts. It holds a reference, so the vector must outlive it.
class GeneratedRegisters {
 public:
  explicit GeneratedRegisters(const std::vector<ListEntry>& entries) : entries_(entries) {}

  std::optional<uint32_t> byte(uint32_t address) const {
    // The first generated write to an address wins, and only its low 8 bits count.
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
    // Example: 0x01 at the address and 0x80 at the next gives code 0x0180. If either byte is
    // absent, there is no value.
    return (*high << 8) | *low;
  }

 private:
  const std::vector<ListEntry>& entries_;
};

// Fixed point: the integer part above `fractionBits`, the fraction below.
double fixedPoint(uint32_t code, uint32_t fractionBits) {
  // Example: code 0x0180 with 8 fraction bits is 1 + 128/256 = 1.5.
  return double(code >> fractionBits) +
         double(code & ((1u << fractionBits) - 1u)) / double(1u << fractionBits);
}

std::optional<uint32_t> registerValue(const GeneratedRegisters& regs, uint32_t address,
                                      uint32_t bytes) {
  // A width of 1 reads one register; any other width reads a pair.
  return bytes == 1 ? regs.byte(address) : regs.pair(address);
}

}  // namespace

std::optional<double> programmedSensorGain(const ModuleInfo& module,
                                           const ExposureRegisterInfo& info,
                                           const std::vector<ListEntry>& entries) {
  const camera_sensors::AnalogGainEncoding& analog = module.analogGain;
  if (analog.model == camera_sensors::AnalogGainModel::None) return std::nullopt;
  const GeneratedRegisters regs(entries);
  const std::optional<uint32_t> analogCode =
      registerValue(regs, info.analogGainAddress, analog.registerBytes);
  if (!analogCode) return std::nullopt;
  double gain = analog.gainOfCode(*analogCode);
  // Digital gain enters only for modules with fraction bits set. It is always read as a register
  // pair, and an absent pair makes the whole gain absent rather than analog alone.
  if (module.digitalGainFractionBits != 0) {
    const std::optional<uint32_t> digitalCode = regs.pair(info.digitalGainAddress);
    if (!digitalCode) return std::nullopt;
    gain *= fixedPoint(*digitalCode, module.digitalGainFractionBits);
  }
  return gain;
}

std::optional<std::string> unconfirmedGainModel(const ModuleInfo& module) {
  const camera_sensors::AnalogGainEncoding& analog = module.analogGain;
  // A plug-in that reports the real gain of its code confirms the decoding, so no model is named.
  if (analog.reported) return std::nullopt;
  char text[96];
  switch (analog.model) {
    case camera_sensors::AnalogGainModel::Linear:
      // %g prints the base without trailing zeros, so a base of 16 gives "gain = code / 16".
      std::snprintf(text, sizeof text, "the linear code model, gain = code / %g", analog.base);
      return text;
    case camera_sensors::AnalogGainModel::Reciprocal:
      std::snprintf(text, sizeof text, "the code model, gain = %g / (%g - code)", analog.base,
                    analog.base);
      return text;
    case camera_sensors::AnalogGainModel::None:
      break;
  }
  return std::nullopt;
}

}  // namespace camera_host
