// Table entry of the LT7911UXC module's plug-in. The module offers no exposure control, so
// both exposure slots are null and the host skips those operations.
#include "sensor_lt7911uxc.h"

SENSOR_LT7911UXC_EXPORT void GetSensorLibraryAPIs(SensorLibraryAPITable* table) {
  table->headerWords[1] = 1;
  table->headerWords[2] = 0;
  table->CalculateExposure = nullptr;
  table->FillExposureSettings = nullptr;
}
