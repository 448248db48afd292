/*
 * Public interface of the LT7911UXC module's plug-in: its one entry point, which the camera host
 * finds by name. The module offers no exposure control. Usable from C and C++.
 */
#ifndef SENSOR_LT7911UXC_H
#define SENSOR_LT7911UXC_H

#include "sensor_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Marks the plug-in's export: the only symbol its library makes visible. */
#define SENSOR_LT7911UXC_EXPORT __attribute__((visibility("default")))

/* Sets the host table's header and leaves both exposure slots null. */
SENSOR_LT7911UXC_EXPORT void GetSensorLibraryAPIs(SensorLibraryAPITable* table);

#ifdef __cplusplus
}
#endif

#endif /* SENSOR_LT7911UXC_H */
