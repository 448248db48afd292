// The camera modules this host knows.
#include "module_catalog.h"

namespace camera_host {
namespace {

constexpr ModuleInfo kModules[] = {
    {"imx219", GainEncoding::Imx219, false, false},
    {"imx586", GainEncoding::Imx586, true, true},
    {"lt7911uxc", GainEncoding::None, false, false},
    {"ov2685", GainEncoding::Ov2685, false, false},
};

}  // namespace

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
