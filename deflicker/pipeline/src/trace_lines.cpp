// The library's trace lines read back, with the formats the worker prints them with.
#include <stdio.h>

#include "deflicker_pipeline.h"
#include "deflicker_trace_lines.h"

// All four fields must convert, or the result is -1 and plan is left untouched: the values are
// read into a local first.
extern "C" int deflicker_trace_parse_plan(const char* line, DeflickerTracePlan* plan) {
  if (line == nullptr || plan == nullptr) return -1;
  DeflickerTracePlan read{};
  if (sscanf(line, DEFLICKER_TRACE_PLAN_SCAN, &read.df_hz, &read.dt_in_sec, &read.require_frames,
             &read.fft_n) != 4) {
    return -1;
  }
  *plan = read;
  return 0;
}

// Needs all five fields of the result format; a partial match gives -1 and leaves result as it
// was.
extern "C" int deflicker_trace_parse_result(const char* line, DeflickerTraceResult* result) {
  if (line == nullptr || result == nullptr) return -1;
  DeflickerTraceResult read{};
  if (sscanf(line, DEFLICKER_TRACE_RESULT_SCAN, &read.fft_n, &read.df_hz, &read.bin,
             &read.flicker_hz, &read.phase_rad) != 5) {
    return -1;
  }
  *result = read;
  return 0;
}
