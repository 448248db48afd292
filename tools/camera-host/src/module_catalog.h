// The camera modules this host knows: how each encodes its sensor gain in the register list and
// whether a default register map ships for it.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace camera_host {

// How the generated register writes of a module encode the sensor gain.
enum class GainEncoding {
  None,    // no exposure control
  Imx586,  // analog pair, real gain 1024 / (1024 - code); digital pair in 4.8 fixed point
  Imx219,  // analog single register, real gain 256 / (256 - code); digital pair in 8.8
  Ov2685,  // gain pair in steps of 1/16; no digital gain
};

struct ModuleInfo {
  std::string_view name;
  GainEncoding gainEncoding;
  // The module's plug-in reads the second and third exposure of a request.
  bool multiExposure;
  // The module's plug-in offers statistics parsing and white balance.
  bool statisticsAndWhiteBalance;
  // The ExposureRegisterInfo addresses that the module's FillExposureSettings reads, by field
  // name: a register map for the module gives exactly these.
  std::span<const std::string_view> registerAddresses;
};

// Every module this host knows, by name.
std::span<const ModuleInfo> knownModules();

// The module named `name`. Throws tools::BadInput naming the known modules for a module this
// host does not know.
const ModuleInfo& requireModule(std::string_view name);

}  // namespace camera_host
