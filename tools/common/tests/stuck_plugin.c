/* A library named like a sensor plug-in that never returns from one of its entry points, as a
 * plug-in waiting on a device that never answers or caught in a loop: the table entry
 * (STUCK_IN_TABLE_ENTRY), CalculateExposure (STUCK_IN_CALCULATE) or its constructor, while it is
 * loaded (STUCK_WHILE_LOADED). A host must give up on the call at its deadline and name the
 * library and the entry point. */
#include <unistd.h>

#include "sensor_records.h"

static void stayForever(void) {
  for (;;) pause();
}

#if defined(STUCK_WHILE_LOADED)
__attribute__((constructor)) static void stuckWhileLoaded(void) {
  stayForever();
}
#endif

static int32_t CalculateExposureOnce(ExposureResult* result, const ExposureRequest* request) {
  (void)result;
  (void)request;
#if defined(STUCK_IN_CALCULATE)
  stayForever();
#endif
  return 0;
}

static int32_t FillExposureSettingsOnce(RegSettingList* list, ExposureFillRequest* request) {
  (void)list;
  (void)request;
  return 0;
}

void GetSensorLibraryAPIs(SensorLibraryAPITable* table) {
#if defined(STUCK_IN_TABLE_ENTRY)
  stayForever();
#endif
  table->headerWords[1] = 1;
  table->headerWords[2] = 0;
  table->CalculateExposure = CalculateExposureOnce;
  table->FillExposureSettings = FillExposureSettingsOnce;
}
