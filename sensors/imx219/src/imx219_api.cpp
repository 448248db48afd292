// Table entry of the IMX219 module's plug-in: the two exposure slots, nothing else.
#include "sensor_imx219.h"

SENSOR_IMX219_EXPORT void GetSensorLibraryAPIs(SensorLibraryAPITable* table) {
  table->headerWords[1] = 1;
  table->headerWords[2] = 0;
  table->CalculateExposure = &CalculateExposure;
  table->FillExposureSettings = &FillExposureSettings;
}
