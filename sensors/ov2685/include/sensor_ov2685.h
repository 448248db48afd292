/*
 * Public interface of the OV2685 camera-module plug-in: the entry points the camera host finds by
 * name. Usable from C and C++.
 */
#ifndef SENSOR_OV2685_H
#define SENSOR_OV2685_H

#include <stdint.h>

#include "sensor_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Marks the plug-in's exports: the only symbols its library makes visible. */
#define SENSOR_OV2685_EXPORT __attribute__((visibility("default")))

/* Puts CalculateExposure and FillExposureSettings into the host's table and sets its header. */
SENSOR_OV2685_EXPORT void GetSensorLibraryAPIs(SensorLibraryAPITable* table);

/*
 * Turns a requested total gain into the gain code in 1/16 steps, a sensor part of 1.0, 2.0 or
 * 3.0 and the gain left for the image processor. Returns 1, or 0 for a null pointer.
 */
SENSOR_OV2685_EXPORT int32_t CalculateExposure(ExposureResult* result,
                                               const ExposureRequest* request);

/*
 * Builds the frame-length, three-register exposure and gain writes between the host's pre- and
 * post-settings. Returns 1 for a finished list of at most 49 entries, else 0.
 */
SENSOR_OV2685_EXPORT int32_t FillExposureSettings(RegSettingList* list,
                                                  ExposureFillRequest* request);

#ifdef __cplusplus
}
#endif

#endif /* SENSOR_OV2685_H */
