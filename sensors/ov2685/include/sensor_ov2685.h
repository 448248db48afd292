// Entry points of the OV2685 module's plug-in, as the camera host finds them by name.
#pragma once

#include <stdint.h>

#include "sensor_export.h"
#include "sensor_records.h"

// Puts CalculateExposure and FillExposureSettings into the host's table and sets its header.
SENSOR_EXPORT void GetSensorLibraryAPIs(SensorLibraryAPITable* table);

// Turns a requested total gain into the gain code in 1/16 steps, a sensor part of 1.0, 2.0 or
// 3.0 and the gain left for the image processor. Returns 1, or 0 for a null pointer.
SENSOR_EXPORT int32_t CalculateExposure(ExposureResult* result, const ExposureRequest* request);

// Builds the frame-length, three-register exposure and gain writes between the host's pre- and
// post-settings. Returns 1 for a finished list of at most 49 entries, else 0.
SENSOR_EXPORT int32_t FillExposureSettings(RegSettingList* list, ExposureFillRequest* request);
