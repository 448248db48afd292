// The camera modules this host knows.
#include "module_catalog.h"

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

const ModuleInfo* findModule(std::string_view name) {
  for (const ModuleInfo& module : kModules) {
    if (module.name == name) return &module;
  }
  return nullptr;
}

std::string knownModuleNames() {
  std::string names;
  for (const ModuleInfo& module : kModules) {
    if (!names.empty()) names += ", ";
    names += module.name;
  }
  return names;
}

}  // namespace camera_host
