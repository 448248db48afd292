// Table entry of the IMX586 module's plug-in: the host calls it once after loading the library
// and from then on reaches the exposure, white-balance, statistics and gain-ceiling functions
// through the slots it fills.
#include "sensor_imx586.h"

SENSOR_IMX586_EXPORT void GetSensorLibraryAPIs(SensorLibraryAPITable* table) {
  // Deliberate: every plug-in writes 1 and 0 into these two header words, as hosts expect of the
  // table, and the committed behaviour baseline records them; words 0 and 3 stay the host's.
  table->headerWords[1] = 1;
  table->headerWords[2] = 0;
  table->CalculateExposure = &CalculateExposure;
  table->FillExposureSettings = &FillExposureSettings;
  table->FillAutoWhiteBalanceSettings = &FillAutoWhiteBalanceSettings;
  table->StatsParse = &StatsParse;
  table->UpdateMaxAnalogGain = &UpdateMaxAnalogGain;
}
