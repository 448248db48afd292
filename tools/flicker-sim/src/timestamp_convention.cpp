// Frame timestamps of the simulated pipeline under each convention.
#include "timestamp_convention.h"

#include <cmath>

namespace flicker {

namespace {

// Pairs each convention with its spelling on the command line; kNames is the one list that both
// naming and parsing walk, so an entry added here is printed and accepted alike.
struct ConventionName {
  TimestampConvention convention;
  const char* name;
};

constexpr ConventionName kNames[] = {
    {TimestampConvention::ReadoutStart, "readout-start"},
    {TimestampConvention::ExposureStart, "exposure-start"},
    {TimestampConvention::MidExposure, "mid-exposure"},
    {TimestampConvention::ReadoutEnd, "readout-end"},
};

}  // namespace

double frameTimestampSeconds(const SensorTiming& timing, uint32_t frame,
                             TimestampConvention convention) {
  const double readoutStart = frameReadoutStart(timing, frame);
  switch (convention) {
    case TimestampConvention::ReadoutStart:
      return readoutStart;
    case TimestampConvention::ExposureStart:
      // The first row's exposure ends where its readout starts, so it began exposure_s earlier: a
      // readout start of 0.100 s with a 0.010 s exposure gives 0.090 s.
      return readoutStart - timing.exposure_s;
    case TimestampConvention::MidExposure:
      return readoutStart - 0.5 * timing.exposure_s;
    case TimestampConvention::ReadoutEnd:
      // The end-of-frame signal comes after every row has been read, readoutDuration after the
      // first row's readout.
      return readoutStart + readoutDuration(timing);
  }
  // Reached only for a value outside the four enumerators, which then falls back to the readout
  // start.
  return readoutStart;
}

uint64_t frameTimestampUs(const SensorTiming& timing, uint32_t frame,
                          TimestampConvention convention) {
  const double seconds = frameTimestampSeconds(timing, frame, convention);
  // Rounds to the nearest microsecond rather than truncating, so 0.0333333 s becomes 33333 us.
  return static_cast<uint64_t>(std::llround(seconds * 1e6));
}

const char* timestampConventionName(TimestampConvention convention) {
  for (const ConventionName& entry : kNames) {
    if (entry.convention == convention) return entry.name;
  }
  // A value missing from kNames prints as "?" instead of failing.
  return "?";
}

bool parseTimestampConvention(std::string_view name, TimestampConvention* convention) {
  for (const ConventionName& entry : kNames) {
    if (name == entry.name) {
      *convention = entry.convention;
      return true;
    }
  }
  return false;
}

const char* timestampConventionRule() {
  return "one of readout-start, exposure-start, mid-exposure, readout-end";
}

}  // namespace flicker
