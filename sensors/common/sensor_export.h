// Export marker of the sensor plug-ins: C linkage, plain name, default visibility. Everything
// not marked stays hidden, so each plug-in's symbol table holds just its entry points.
#pragma once

#define SENSOR_EXPORT extern "C" __attribute__((visibility("default")))
