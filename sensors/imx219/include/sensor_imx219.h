/*
 * Public interface of the IMX219 camera-module plug-in: the entry points the camera host finds by
 * name. Usable from C and C++.
 */
#ifndef SENSOR_IMX219_H
#define SENSOR_IMX219_H

#include <stdint.h>

#include "sensor_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Marks the plug-in's exports: the only symbols its library makes visible. */
#define SENSOR_IMX219_EXPORT __attribute__((visibility("default")))

/* Puts CalculateExposure and FillExposureSettings into the host's table and sets its header. */
SENSOR_IMX219_EXPORT void GetSensorLibraryAPIs(SensorLibraryAPITable* table);

/*
 * Splits a requested total gain into the analog gain code, a sensor digital gain of 1.0 and the
 * gain left for the image processor. Returns 1, or 0 for a null pointer.
 */
SENSOR_IMX219_EXPORT int32_t CalculateExposure(ExposureResult* result,
                                               const ExposureRequest* request);

/*
 * Builds the frame-length, line-count, analog and digital gain writes between the host's pre- and
 * post-settings, and writes the analog code it programs back into the request. Returns 1 for a
 * finished list of at most 49 entries, else 0.
 */
SENSOR_IMX219_EXPORT int32_t FillExposureSettings(RegSettingList* list,
                                                  ExposureFillRequest* request);

#ifdef __cplusplus
}
#endif

#endif /* SENSOR_IMX219_H */
