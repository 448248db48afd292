// One exposure as a host programs it: CalculateExposure for the request, its result carried
// into an ExposureFillRequest, FillExposureSettings for the register list, and the total gain
// that the frame then gets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "module_catalog.h"
#include "register_map.h"
#include "sensor_plugin.h"
#include "sensor_records.h"

namespace camera_host {

struct RequestedExposure {
  float gain;
  uint32_t lines;
};

struct ExposureInput {
  RequestedExposure first;
  std::optional<RequestedExposure> second;
  std::optional<RequestedExposure> third;  // only with a second exposure
  uint32_t sensorMode;
  uint32_t frameLengthLines;
};

enum class EntrySource { PreSettings, Generated, PostSettings };

const char* entrySourceName(EntrySource source);

struct ListEntry {
  uint32_t index;
  RegSetting setting;
  EntrySource source;
};

struct TotalGain {
  double requested;
  // analogRealGain x digitalRealGain x ISPDigitalGain as CalculateExposure reports them.
  double reported;
  // Sensor gain that the generated writes program, decoded with the module's gain encoding;
  // absent when the list lacks a gain register of the encoding.
  std::optional<double> programmedSensor;
  // programmedSensor x ISPDigitalGain: what the frame actually gets.
  std::optional<double> programmed;
  // Set where the decoding is the host's model of the codes alone, which the plug-in does not
  // confirm by reporting the gain of its code: the model it rests on.
  std::optional<std::string> modelledBy;
  double achieved() const { return programmed.value_or(reported); }
};

struct ExposureOutcome {
  ExposureResult result;
  ExposureFillRequest fillRequestBefore;
  ExposureFillRequest fillRequestAfter;
  uint32_t count;
  uint32_t preCount;
  uint32_t postCount;
  std::vector<ListEntry> entries;
  TotalGain total;
  // The analog code FillExposureSettings programmed and wrote back into the request where it is
  // one below the code the request carried and the sensor gets that code's gain alone: the
  // plug-in derived the code again from the code's real gain rounded to single precision, which
  // lowers some codes by one.
  std::optional<uint32_t> lowerCodeProgrammed;
  std::vector<std::string> libraryOutput;
};

// Runs both calls. Throws tools::Failure when a slot is null or a call reports 0.
ExposureOutcome runExposure(const SensorPlugin& plugin, const ModuleInfo& module,
                            const RegisterMap& map, const ExposureInput& input);

// Relative error of the achieved gain against the requested one; NaN for a request of 0.
double relativeError(double achieved, double requested);

}  // namespace camera_host
