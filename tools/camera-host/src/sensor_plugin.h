// Loading a sensor plug-in as the camera host does: by file name from a directory, finding
// GetSensorLibraryAPIs by name and letting it fill a table of the host's own.
#pragma once

#include <string>
#include <vector>

#include "sensor_records.h"
#include "tool_common/shared_library.h"

namespace camera_host {

// File name of a module's plug-in: libsensor_<module>.so.
std::string pluginFileName(const std::string& module);

// Module names of every libsensor_<name>.so in `directory`, sorted, whatever kind of file it
// is (the load says what is wrong with one that is not a regular file). Nothing is opened.
// Throws tools::BadInput when the directory cannot be read.
std::vector<std::string> findPluginModules(const std::string& directory);

class SensorPlugin {
 public:
  // Loads libsensor_<module>.so from `directory` and fills the table; what the library prints
  // meanwhile is kept in loadOutput(). Throws tools::Failure when the file is not a regular
  // file, does not load or lacks GetSensorLibraryAPIs.
  SensorPlugin(const std::string& directory, const std::string& module);

  const std::string& module() const { return module_; }
  const std::string& path() const { return path_; }
  // The table as the library left it; the host zero-fills it first, so a slot that the library
  // leaves alone reads null like a slot that it clears.
  const SensorLibraryAPITable& table() const { return table_; }
  // Lines the library printed while it was loaded and filled the table.
  const std::vector<std::string>& loadOutput() const { return loadOutput_; }

  // The function in `slot` of the table, e.g. requireSlot(&SensorLibraryAPITable::StatsParse,
  // "StatsParse"), called under the deadline of calls into a library and named `operation` in
  // its message. Throws tools::Failure naming `operation` when the slot is null.
  template <class Fn>
  tools::LibraryEntry<Fn> requireSlot(Fn SensorLibraryAPITable::*slot,
                                      const char* operation) const {
    if (!(table_.*slot)) refuseNullSlot(operation);
    return library_.guarded(table_.*slot, operation);
  }

 private:
  [[noreturn]] void refuseNullSlot(const char* operation) const;

  std::string module_;
  std::string path_;
  std::vector<std::string> loadOutput_;
  tools::SharedLibrary library_;
  SensorLibraryAPITable table_{};
};

// One slot of the table as a listing shows it.
struct SlotState {
  const char* operation;
  bool offered;
};

std::vector<SlotState> slotStates(const SensorLibraryAPITable& table);

}  // namespace camera_host
