/*
 * Public interface of the IMX586 camera-module plug-in: the statistics records that the host
 * shares with StatsParse and the eight entry points the plug-in exports. Usable from C and C++.
 */
#ifndef SENSOR_IMX586_H
#define SENSOR_IMX586_H

#include <stddef.h>
#include <stdint.h>

#include "sensor_records.h"

#ifdef __cplusplus
extern "C" {
#define IMX586_RECORD_ASSERT(cond, text) static_assert(cond, text)
#else
#define IMX586_RECORD_ASSERT(cond, text) _Static_assert(cond, text)
#endif

/* Marks the plug-in's exports: the only symbols its library makes visible. */
#define SENSOR_IMX586_EXPORT __attribute__((visibility("default")))

/* Number of values in the arrays that StatsParse fills. */
#define IMX586_HISTOGRAM_BINS 128
#define IMX586_TABLE_VALUES 16
/* Size of the statistics block that StatsParse reads: 144 groups of 5 bytes. */
#define IMX586_STATS_BLOCK_BYTES 720

/*
 * One block of parsed statistics. The host owns the record and the arrays behind `buffers`;
 * StatsParse fills the array of buffers[0] and the header fields. Fields named reserved* are the
 * host's bytes and are never touched.
 */
typedef struct StatsBlock {
  uint32_t* buffers[4];
  uint32_t bufferKinds[4];
  uint32_t entryCount;
  uint32_t fullScale;
  uint16_t activeFlag;
  uint8_t reserved58[2];
  uint32_t clearedWord;
  uint8_t reserved64[16];
  uint32_t blockKind;
  uint8_t reserved84[4];
  uint32_t bufferCount;
  uint8_t reserved92[4];
} StatsBlock;

/* Output of StatsParse: the 128-bin histogram, then the 16-value table. */
typedef struct ParsedStats {
  StatsBlock histogramBlock;
  StatsBlock tableBlock;
} ParsedStats;

IMX586_RECORD_ASSERT(offsetof(StatsBlock, buffers) == 0, "StatsBlock layout");
IMX586_RECORD_ASSERT(offsetof(StatsBlock, bufferKinds) == 32, "StatsBlock layout");
IMX586_RECORD_ASSERT(offsetof(StatsBlock, entryCount) == 48, "StatsBlock layout");
IMX586_RECORD_ASSERT(offsetof(StatsBlock, fullScale) == 52, "StatsBlock layout");
IMX586_RECORD_ASSERT(offsetof(StatsBlock, activeFlag) == 56, "StatsBlock layout");
IMX586_RECORD_ASSERT(offsetof(StatsBlock, clearedWord) == 60, "StatsBlock layout");
IMX586_RECORD_ASSERT(offsetof(StatsBlock, blockKind) == 80, "StatsBlock layout");
IMX586_RECORD_ASSERT(offsetof(StatsBlock, bufferCount) == 88, "StatsBlock layout");
IMX586_RECORD_ASSERT(sizeof(StatsBlock) == 96, "StatsBlock size");
IMX586_RECORD_ASSERT(offsetof(ParsedStats, histogramBlock) == 0, "ParsedStats layout");
IMX586_RECORD_ASSERT(offsetof(ParsedStats, tableBlock) == 96, "ParsedStats layout");
IMX586_RECORD_ASSERT(sizeof(ParsedStats) == 192, "ParsedStats size");

/* Fills the host's table: header words and the five slots of this plug-in. */
SENSOR_IMX586_EXPORT void GetSensorLibraryAPIs(SensorLibraryAPITable* table);

/* Requested gains and line counts of up to three exposures to register codes. 1 done, 0 null. */
SENSOR_IMX586_EXPORT int32_t CalculateExposure(ExposureResult* result,
                                               const ExposureRequest* request);

/* Register-write list of one frame's exposure: 1 done, 0 null or a list of 50+ entries. */
SENSOR_IMX586_EXPORT int32_t FillExposureSettings(RegSettingList* list,
                                                  ExposureFillRequest* request);

/* Eight-entry register list programming the white-balance gains. 1 done, 0 null list. */
SENSOR_IMX586_EXPORT int32_t FillAutoWhiteBalanceSettings(RegSettingList* list, float firstGain,
                                                          float secondGain, float thirdGain);

/* Unpacks a 720-byte statistics block into the host's histogram and table arrays. */
SENSOR_IMX586_EXPORT void StatsParse(const uint8_t* statsData, ParsedStats* parsedStats);

/* Replaces the process-wide ceiling of the gain that analog codes are computed from. */
SENSOR_IMX586_EXPORT void UpdateMaxAnalogGain(double maxAnalogGain);

/* Applies the sensor mode's parity rule to a line count. */
SENSOR_IMX586_EXPORT uint32_t GetLineCount(uint32_t lineCount, uint32_t sensorMode);

/* Applies the mode's limits to an analog gain code and writes the gain that the code gives. */
SENSOR_IMX586_EXPORT void VerifyAnalogGain(uint32_t* analogRegisterGain, float* analogRealGain,
                                           uint32_t sensorMode);

#undef IMX586_RECORD_ASSERT

#ifdef __cplusplus
}
#endif

#endif /* SENSOR_IMX586_H */
