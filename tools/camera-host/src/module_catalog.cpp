// The camera modules this host knows.
#include "module_catalog.h"

#include "tool_common/exit_status.h"
#include "tool_common/shown_text.h"

namespace camera_host {
namespace {

constexpr std::string_view kImx586Addresses[] = {
    "frameLengthLinesAddress", "exposureAddress",         "secondExposureAddress",
    "analogGainAddress",       "secondAnalogGainAddress", "digitalGainAddress",
};
constexpr std::string_view kImx219Addresses[] = {
    "frameLengthLinesAddress",
    "exposureAddress",
    "analogGainAddress",
    "digitalGainAddress",
};
constexpr std::string_view kOv2685Addresses[] = {
    "frameLengthLinesAddress",
    "exposureAddress",
    "analogGainAddress",
};

constexpr ModuleInfo kModules[] = {
    {"imx219", GainEncoding::Imx219, false, false, kImx219Addresses},
    {"imx586", GainEncoding::Imx586, true, true, kImx586Addresses},
    {"lt7911uxc", GainEncoding::None, false, false, {}},
    {"ov2685", GainEncoding::Ov2685, false, false, kOv2685Addresses},
};

}  // namespace

std::span<const ModuleInfo> knownModules() {
  return kModules;
}

const ModuleInfo& requireModule(std::string_view name) {
  for (const ModuleInfo& module : kModules) {
    if (module.name == name) return module;
  }
  std::string known;
  for (const ModuleInfo& module : kModules) {
    known += std::string(known.empty() ? "" : ", ") + std::string(module.name);
  }
  throw tools::BadInput("unknown module " + tools::quotedValue(name) + "; known modules: " + known);
}

}  // namespace camera_host
