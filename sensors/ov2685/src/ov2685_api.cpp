// Table entry of the OV2685 module's plug-in: the two exposure slots, nothing else.
#include "sensor_ov2685.h"

SENSOR_OV2685_EXPORT void GetSensorLibraryAPIs(SensorLibraryAPITable* table) {
  table->headerWords[1] = 1;
  table->headerWords[2] = 0;
  table->CalculateExposure = &CalculateExposure;
  table->FillExposureSettings = &FillExposureSettings;
}
