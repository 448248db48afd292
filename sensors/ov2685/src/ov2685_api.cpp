// Table entry of the OV2685 module's plug-in: the two exposure slots, nothing else.
#include "sensor_ov2685.h"

SENSOR_OV2685_EXPORT void GetSensorLibraryAPIs(SensorLibraryAPITable* table) {
  // Deliberate: every plug-in writes 1 and 0 into these two header words, as hosts expect of the
  // table, and the committed behaviour baseline records them; words 0 and 3 stay the host's.
  table->headerWords[1] = 1;
  table->headerWords[2] = 0;
  table->CalculateExposure = &CalculateExposure;
  table->FillExposureSettings = &FillExposureSettings;
}
