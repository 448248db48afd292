// Table entry of the IMX586 module's plug-in: the host calls it once after loading the library
// and from then on reaches the exposure, white-balance, statistics and gain-ceiling functions
// through the slots it fills.
#include "sensor_imx586.h"

SENSOR_IMX586_EXPORT void GetSensorLibraryAPIs(SensorLibraryAPITable* table) {
  table->headerWords[1] = 1;
  table->headerWords[2] = 0;
  table->CalculateExposure = &CalculateExposure;
  table->FillExposureSettings = &FillExposureSettings;
  table->FillAutoWhiteBalanceSettings = &FillAutoWhiteBalanceSettings;
  table->StatsParse = &StatsParse;
  table->UpdateMaxAnalogGain = &UpdateMaxAnalogGain;
}
