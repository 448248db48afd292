// Table entry of the LT7911UXC module's plug-in. The module offers no exposure control, so
// both exposure slots are null and the host skips those operations.
#include "sensor_lt7911uxc.h"

SENSOR_LT7911UXC_EXPORT void GetSensorLibraryAPIs(SensorLibraryAPITable* table) {
  // Deliberate: every plug-in writes 1 and 0 into these two header words, as hosts expect of the
  // table, and the committed behaviour baseline records them; words 0 and 3 stay the host's.
  table->headerWords[1] = 1;
  table->headerWords[2] = 0;
  table->CalculateExposure = nullptr;
  table->FillExposureSettings = nullptr;
}
