// What a frame's timestamp stands for. This is the one place where the simulated pipeline
// decides it; everything else asks frameTimestampUs. The option's default is the start of readout
// of the frame's first row, which is also the end of that row's exposure.
#pragma once

#include <cstdint>
#include <string_view>

#include "rolling_shutter.h"

namespace flicker {

enum class TimestampConvention {
  ReadoutStart,   // first row read out (end of its exposure): the start-of-frame signal
  ExposureStart,  // first row starts its exposure
  MidExposure,    // middle of the first row's exposure
  ReadoutEnd,     // last row read out: the end-of-frame signal
};

// Simulation time, in seconds, that the frame's timestamp stands for.
double frameTimestampSeconds(const SensorTiming& timing, uint32_t frame,
                             TimestampConvention convention);

// The frame's timestamp as the pipeline hands it over: whole microseconds, rounded.
uint64_t frameTimestampUs(const SensorTiming& timing, uint32_t frame,
                          TimestampConvention convention);

const char* timestampConventionName(TimestampConvention convention);
bool parseTimestampConvention(std::string_view name, TimestampConvention* convention);

// What a value of --timestamp must be: the names parseTimestampConvention accepts.
const char* timestampConventionRule();

}  // namespace flicker
