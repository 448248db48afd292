// The cases of each library, driven through the entry points a caller finds by name.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "library_entry.h"
#include "recorder.h"
#include "tool_common/shared_library.h"

namespace behaviour {

struct DriveSettings {
  // How long to wait for libdeflicker's worker to publish a handed-over window.
  std::chrono::milliseconds workerTimeout{60000};
};

using RecordCases = void (*)(const tools::SharedLibrary&, Recorder&, const DriveSettings&);

void recordDeflicker(const tools::SharedLibrary& library, Recorder& recorder,
                     const DriveSettings& settings);
void recordImx586(const tools::SharedLibrary& library, Recorder& recorder,
                  const DriveSettings& settings);
void recordImx219(const tools::SharedLibrary& library, Recorder& recorder,
                  const DriveSettings& settings);
void recordOv2685(const tools::SharedLibrary& library, Recorder& recorder,
                  const DriveSettings& settings);
void recordLt7911uxc(const tools::SharedLibrary& library, Recorder& recorder,
                     const DriveSettings& settings);

struct LibraryDriver {
  std::string name;                  // as in the transcript and the baseline's file name
  std::string fileName;              // as the caller loads it
  bool plugin;                       // a sensor plug-in (installed under camera-sensors/)
  std::vector<std::string> exports;  // the entry points a caller looks up
  RecordCases record;
};

// libdeflicker, then every sensor plug-in of the build's list of sensors, in its order.
const std::vector<LibraryDriver>& libraryDrivers();

}  // namespace behaviour
