// The cases of each library, driven through the entry points a caller finds by name.
#pragma once

#include <chrono>

#include "library_entry.h"
#include "recorder.h"
#include "tool_common/shared_library.h"

namespace behaviour {

struct DriveSettings {
  // How long to wait for libdeflicker's worker to publish a handed-over window.
  std::chrono::milliseconds workerTimeout{60000};
};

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
  const char* name;      // as in the transcript and the baseline's file name
  const char* fileName;  // as the caller loads it
  bool plugin;           // a sensor plug-in (installed under camera-sensors/)
  const char* exports;   // the entry points a caller looks up, space-separated
  void (*record)(const tools::SharedLibrary&, Recorder&, const DriveSettings&);
};

inline constexpr const char* kExposurePluginExports =
    "GetSensorLibraryAPIs CalculateExposure FillExposureSettings";

inline constexpr LibraryDriver kLibraryDrivers[] = {
    {"libdeflicker", "libdeflicker.so", false,
     "deflicker_init deflicker_process deflicker_deinit get_bit_rev_table get_twiddle fun_fft",
     recordDeflicker},
    {"sensor_imx586", "libsensor_imx586.so", true,
     "GetSensorLibraryAPIs CalculateExposure FillExposureSettings FillAutoWhiteBalanceSettings "
     "StatsParse UpdateMaxAnalogGain GetLineCount VerifyAnalogGain",
     recordImx586},
    {"sensor_imx219", "libsensor_imx219.so", true, kExposurePluginExports, recordImx219},
    {"sensor_ov2685", "libsensor_ov2685.so", true, kExposurePluginExports, recordOv2685},
    {"sensor_lt7911uxc", "libsensor_lt7911uxc.so", true, "GetSensorLibraryAPIs", recordLt7911uxc},
};

}  // namespace behaviour
