// Entry points of the IMX219 module's plug-in, as the camera host finds them by name.
#pragma once

#include <stdint.h>

#include "sensor_export.h"
#include "sensor_records.h"

// Puts CalculateExposure and FillExposureSettings into the host's table and sets its header.
SENSOR_EXPORT void GetSensorLibraryAPIs(SensorLibraryAPITable* table);

// Splits a requested total gain into the analog gain code, a sensor digital gain of 1.0 and the
// gain left for the image processor. Returns 1, or 0 for a null pointer.
SENSOR_EXPORT int32_t CalculateExposure(ExposureResult* result, const ExposureRequest* request);

// Builds the frame-length, line-count, analog and digital gain writes between the host's pre- and
// post-settings, and writes the analog code it programs back into the request. Returns 1 for a
// finished list of at most 49 entries, else 0.
SENSOR_EXPORT int32_t FillExposureSettings(RegSettingList* list, ExposureFillRequest* request);
