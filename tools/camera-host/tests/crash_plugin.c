/* A plug-in whose CalculateExposure aborts: what the host printed before the call must still
 * reach its reader. */
#include <stdlib.h>

#include "sensor_records.h"

static int32_t AbortingCalculateExposure(ExposureResult* result, const ExposureRequest* request) {
  (void)result;
  (void)request;
  abort();
}

static int32_t UnusedFillExposureSettings(RegSettingList* list, ExposureFillRequest* request) {
  (void)list;
  (void)request;
  return 0;
}

void GetSensorLibraryAPIs(SensorLibraryAPITable* table) {
  table->headerWords[1] = 1;
  table->headerWords[2] = 0;
  table->CalculateExposure = AbortingCalculateExposure;
  table->FillExposureSettings = UnusedFillExposureSettings;
}
