// Fuzz target of sensor_lt7911uxc: its only function fills any host table, whatever bytes the
// host left in it, with the header words and two null exposure slots, and touches nothing else.
#include "fuzz_input.h"
#include "host_records.h"
#include "sensor_lt7911uxc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  fuzz::checkApiTableFill(&GetSensorLibraryAPIs, {{16, nullptr}, {24, nullptr}}, input);
  return 0;
}
