/*
 * Records shared byte for byte between the camera host and the sensor plug-ins.
 *
 * The host owns every record; a plug-in reads or fills one only during a call. Fields named
 * reserved* are the host's bytes: no plug-in reads or writes them. Little-endian, natural
 * alignment, 64-bit pointers. Usable from C and C++.
 */
#ifndef SENSOR_RECORDS_H
#define SENSOR_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
/* Compile-time checks are spelled static_assert in C++ and with the C11 keyword in C, so the
   layout checks below stop the build in either language; the macro is undefined again after the
   last check. */
#define SENSOR_RECORD_ASSERT(cond, text) static_assert(cond, text)
#else
#define SENSOR_RECORD_ASSERT(cond, text) _Static_assert(cond, text)
#endif

/* Capacity of the pre- and post-settings lists inside ExposureRegisterInfo. */
#define REG_SETTING_LIST_INNER_CAPACITY 10

/* Values a plug-in puts into every register write it generates. */
#define REG_SETTING_ADDRESS_TYPE_16BIT 2u
/* Host entries use address type 7 and data type 9, so generated entries, which carry these two
   values, can be told apart from host entries in a finished list. */
#define REG_SETTING_DATA_TYPE_BYTE 1u

/* One register write. */
typedef struct RegSetting {
  /* A 16-bit register address widened to a word; a generated pair writes its high byte here and
     its low byte at this address plus one. */
  uint32_t registerAddress;
  uint32_t addressType;
  uint32_t dataType;
  /* Bytes 12..15: the register-list assembly leaves these untouched, so whatever the host put into
     the output list stays there. */
  uint8_t reserved12[4];
  /* Pre-settings copy the host's value, generated entries write 0, and post-settings leave the
     value already in the output slot. */
  uint32_t auxWord;
  uint8_t reserved20[4];
  /* For generated entries this is always one byte, because GeneratedWrites masks the data with
     0xFF. */
  uint32_t registerData;
  /* Twelve bytes that bring the record to 40 (28 + 12), which is the stride of every entry array. */
  uint8_t reserved28[12];
} RegSetting;

/*
 * A counted list of register writes. This declaration has the capacity of the inner lists of
 * ExposureRegisterInfo (10 entries); a list that the host passes for filling has the host's
 * capacity, with the same header and entries laid out without gaps.
 */
typedef struct RegSettingList {
  /* Number of valid entries. For the inner lists it must be at most 10; the assembly refuses a
     larger count before it writes anything. */
  uint32_t count;
  /* Without these bytes the entries would start at offset 4, since RegSetting only needs 4-byte
     alignment; they pin the entries at 8. */
  uint8_t reserved4[4];
  /* The declared capacity is 10. A list the host passes for filling is longer, so plug-ins index
     it through a plain pointer rather than this array bound. */
  RegSetting entries[REG_SETTING_LIST_INNER_CAPACITY];
} RegSettingList;

/* Per-sensor register map of the host; plug-ins only read it. */
typedef struct ExposureRegisterInfo {
  /* Copied to the front of every list FillExposureSettings returns, bytes 0..407. */
  RegSettingList preSettings;
  /* Copied after the generated writes, bytes 408..815. */
  RegSettingList postSettings;
  uint32_t frameLengthLinesAddress;
  /* Fills 820..823, so exposureAddress lands at 824. */
  uint8_t reserved820[4];
  uint32_t exposureAddress;
  uint32_t secondExposureAddress;
  uint32_t analogGainAddress;
  uint32_t secondAnalogGainAddress;
  uint32_t digitalGainAddress;
} ExposureRegisterInfo;

/* Input of CalculateExposure. The third exposure's pair lies before the second's. */
typedef struct ExposureRequest {
  /* First exposure pair at 0..7. The third exposure's pair follows at 8..15 and the second's at
     16..23, not in numeric order. */
  float realGain;
  uint32_t lineCount;
  float thirdRealGain;
  uint32_t thirdLineCount;
  float secondRealGain;
  uint32_t secondLineCount;
  uint32_t sensorMode;
} ExposureRequest;

/* Output of CalculateExposure. */
typedef struct ExposureResult {
  float analogRealGain;
  uint32_t analogRegisterGain;
  float digitalRealGain;
  uint32_t digitalRegisterGain;
  float secondAnalogRealGain;
  uint32_t secondAnalogRegisterGain;
  float secondDigitalRealGain;
  uint32_t secondDigitalRegisterGain;
  float thirdAnalogRealGain;
  uint32_t thirdAnalogRegisterGain;
  float thirdDigitalRealGain;
  uint32_t thirdDigitalRegisterGain;
  float ISPDigitalGain;
  /* Bytes 52..59, placing lineCount at 60 (48 + 4 + 8). */
  uint8_t reserved52[8];
  uint32_t lineCount;
  uint32_t secondLineCount;
  uint32_t thirdLineCount;
} ExposureResult;

/* Input of FillExposureSettings (IMX219 also writes analogRegisterGain back). */
typedef struct ExposureFillRequest {
  /* The one pointer member; it gives the record 8-byte alignment and a size that is a multiple of
     8. */
  const ExposureRegisterInfo* registerInfo;
  /* Not const: IMX219 writes the analog register gain it actually used back here. */
  uint32_t analogRegisterGain;
  uint32_t digitalRegisterGain;
  uint32_t lineCount;
  uint32_t frameLengthLines;
  uint8_t reserved24[4];
  uint32_t secondAnalogRegisterGain;
  uint32_t secondDigitalRegisterGain;
  uint32_t thirdAnalogRegisterGain;
  uint32_t thirdDigitalRegisterGain;
  uint32_t secondLineCount;
  uint32_t thirdLineCount;
  /* 128 bytes from 52, placing secondExposureEnabled at 180. */
  uint8_t reserved52[128];
  uint32_t secondExposureEnabled;
  uint32_t thirdExposureEnabled;
  /* Bytes 188..203; sensorMode follows at 204 and the record ends at 208. */
  uint8_t reserved188[16];
  uint32_t sensorMode;
} ExposureFillRequest;

/* Only pointers to it cross the interface; its layout is not part of this header. */
struct ParsedStats;

typedef int32_t (*CalculateExposureFn)(ExposureResult* result, const ExposureRequest* request);
/* The list has the host's capacity. The shared assembly returns 1 for a finished list of at most
   49 entries and 0 otherwise. */
typedef int32_t (*FillExposureSettingsFn)(RegSettingList* list, ExposureFillRequest* request);
typedef int32_t (*FillAutoWhiteBalanceSettingsFn)(RegSettingList* list, float firstGain,
                                                  float secondGain, float thirdGain);
typedef void (*StatsParseFn)(const uint8_t* statsData, struct ParsedStats* parsedStats);
typedef void (*UpdateMaxAnalogGainFn)(double maxAnalogGain);

/* The host's table of plug-in functions, filled by GetSensorLibraryAPIs. */
typedef struct SensorLibraryAPITable {
  /* The C consumer host fills every byte with 0xA5 first, and counts the table as filled only when
     word 1 reads 1 and word 2 reads 0 afterwards. */
  uint32_t headerWords[4];
  CalculateExposureFn CalculateExposure;
  FillExposureSettingsFn FillExposureSettings;
  /* One pointer-sized slot at 32..39 that plug-ins leave alone. */
  uint8_t reserved32[8];
  FillAutoWhiteBalanceSettingsFn FillAutoWhiteBalanceSettings;
  /* Four pointer-sized slots at 48..79 that plug-ins leave alone. */
  uint8_t reserved48[32];
  StatsParseFn StatsParse;
  uint8_t reserved88[8];
  UpdateMaxAnalogGainFn UpdateMaxAnalogGain;
} SensorLibraryAPITable;

/* The type of the single lookup a host resolves by name with dlsym before anything else is called. */
typedef void (*GetSensorLibraryAPIsFn)(SensorLibraryAPITable* table);

/* Every pointer member and function slot offset below assumes 8-byte pointers; a 32-bit build
   fails here first. */
SENSOR_RECORD_ASSERT(sizeof(void*) == 8, "the records assume 64-bit pointers");

SENSOR_RECORD_ASSERT(offsetof(RegSetting, registerAddress) == 0, "RegSetting layout");
SENSOR_RECORD_ASSERT(offsetof(RegSetting, addressType) == 4, "RegSetting layout");
SENSOR_RECORD_ASSERT(offsetof(RegSetting, dataType) == 8, "RegSetting layout");
SENSOR_RECORD_ASSERT(offsetof(RegSetting, auxWord) == 16, "RegSetting layout");
SENSOR_RECORD_ASSERT(offsetof(RegSetting, registerData) == 24, "RegSetting layout");
/* Last field at 24 + 4 = 28, plus 12 reserved bytes, gives 40. */
SENSOR_RECORD_ASSERT(sizeof(RegSetting) == 40, "RegSetting size");

SENSOR_RECORD_ASSERT(offsetof(RegSettingList, count) == 0, "RegSettingList layout");
SENSOR_RECORD_ASSERT(offsetof(RegSettingList, entries) == 8, "RegSettingList layout");
/* 8-byte header plus 10 × 40 bytes of entries gives 408. */
SENSOR_RECORD_ASSERT(sizeof(RegSettingList) == 408, "RegSettingList size");

SENSOR_RECORD_ASSERT(offsetof(ExposureRegisterInfo, preSettings) == 0, "ExposureRegisterInfo");
SENSOR_RECORD_ASSERT(offsetof(ExposureRegisterInfo, postSettings) == 408, "ExposureRegisterInfo");
/* Two lists of 408 bytes end at 816. */
SENSOR_RECORD_ASSERT(offsetof(ExposureRegisterInfo, frameLengthLinesAddress) == 816,
                     "ExposureRegisterInfo layout");
SENSOR_RECORD_ASSERT(offsetof(ExposureRegisterInfo, exposureAddress) == 824,
                     "ExposureRegisterInfo layout");
SENSOR_RECORD_ASSERT(offsetof(ExposureRegisterInfo, secondExposureAddress) == 828,
                     "ExposureRegisterInfo layout");
SENSOR_RECORD_ASSERT(offsetof(ExposureRegisterInfo, analogGainAddress) == 832,
                     "ExposureRegisterInfo layout");
SENSOR_RECORD_ASSERT(offsetof(ExposureRegisterInfo, secondAnalogGainAddress) == 836,
                     "ExposureRegisterInfo layout");
SENSOR_RECORD_ASSERT(offsetof(ExposureRegisterInfo, digitalGainAddress) == 840,
                     "ExposureRegisterInfo layout");
/* Last field at 840 + 4 = 844; every member has 4-byte alignment, so there is no trailing padding. */
SENSOR_RECORD_ASSERT(sizeof(ExposureRegisterInfo) == 844, "ExposureRegisterInfo size");

SENSOR_RECORD_ASSERT(offsetof(ExposureRequest, realGain) == 0, "ExposureRequest layout");
SENSOR_RECORD_ASSERT(offsetof(ExposureRequest, lineCount) == 4, "ExposureRequest layout");
SENSOR_RECORD_ASSERT(offsetof(ExposureRequest, thirdRealGain) == 8, "ExposureRequest layout");
SENSOR_RECORD_ASSERT(offsetof(ExposureRequest, thirdLineCount) == 12, "ExposureRequest layout");
SENSOR_RECORD_ASSERT(offsetof(ExposureRequest, secondRealGain) == 16, "ExposureRequest layout");
SENSOR_RECORD_ASSERT(offsetof(ExposureRequest, secondLineCount) == 20, "ExposureRequest layout");
SENSOR_RECORD_ASSERT(offsetof(ExposureRequest, sensorMode) == 24, "ExposureRequest layout");
/* Seven 4-byte words and no padding. */
SENSOR_RECORD_ASSERT(sizeof(ExposureRequest) == 28, "ExposureRequest size");

SENSOR_RECORD_ASSERT(offsetof(ExposureResult, analogRealGain) == 0, "ExposureResult layout");
SENSOR_RECORD_ASSERT(offsetof(ExposureResult, analogRegisterGain) == 4, "ExposureResult layout");
SENSOR_RECORD_ASSERT(offsetof(ExposureResult, digitalRealGain) == 8, "ExposureResult layout");
SENSOR_RECORD_ASSERT(offsetof(ExposureResult, digitalRegisterGain) == 12, "ExposureResult");
SENSOR_RECORD_ASSERT(offsetof(ExposureResult, secondAnalogRealGain) == 16, "ExposureResult");
SENSOR_RECORD_ASSERT(offsetof(ExposureResult, secondAnalogRegisterGain) == 20, "ExposureResult");
SENSOR_RECORD_ASSERT(offsetof(ExposureResult, secondDigitalRealGain) == 24, "ExposureResult");
SENSOR_RECORD_ASSERT(offsetof(ExposureResult, secondDigitalRegisterGain) == 28, "ExposureResult");
SENSOR_RECORD_ASSERT(offsetof(ExposureResult, thirdAnalogRealGain) == 32, "ExposureResult");
SENSOR_RECORD_ASSERT(offsetof(ExposureResult, thirdAnalogRegisterGain) == 36, "ExposureResult");
SENSOR_RECORD_ASSERT(offsetof(ExposureResult, thirdDigitalRealGain) == 40, "ExposureResult");
SENSOR_RECORD_ASSERT(offsetof(ExposureResult, thirdDigitalRegisterGain) == 44, "ExposureResult");
SENSOR_RECORD_ASSERT(offsetof(ExposureResult, ISPDigitalGain) == 48, "ExposureResult layout");
/* 48 + 4 for ISPDigitalGain, plus 8 reserved bytes, gives 60. */
SENSOR_RECORD_ASSERT(offsetof(ExposureResult, lineCount) == 60, "ExposureResult layout");
SENSOR_RECORD_ASSERT(offsetof(ExposureResult, secondLineCount) == 64, "ExposureResult layout");
SENSOR_RECORD_ASSERT(offsetof(ExposureResult, thirdLineCount) == 68, "ExposureResult layout");
SENSOR_RECORD_ASSERT(sizeof(ExposureResult) == 72, "ExposureResult size");

SENSOR_RECORD_ASSERT(offsetof(ExposureFillRequest, registerInfo) == 0, "ExposureFillRequest");
SENSOR_RECORD_ASSERT(offsetof(ExposureFillRequest, analogRegisterGain) == 8, "ExposureFillRequest");
SENSOR_RECORD_ASSERT(offsetof(ExposureFillRequest, digitalRegisterGain) == 12,
                     "ExposureFillRequest layout");
SENSOR_RECORD_ASSERT(offsetof(ExposureFillRequest, lineCount) == 16, "ExposureFillRequest");
SENSOR_RECORD_ASSERT(offsetof(ExposureFillRequest, frameLengthLines) == 20, "ExposureFillRequest");
SENSOR_RECORD_ASSERT(offsetof(ExposureFillRequest, secondAnalogRegisterGain) == 28,
                     "ExposureFillRequest layout");
SENSOR_RECORD_ASSERT(offsetof(ExposureFillRequest, secondDigitalRegisterGain) == 32,
                     "ExposureFillRequest layout");
SENSOR_RECORD_ASSERT(offsetof(ExposureFillRequest, thirdAnalogRegisterGain) == 36,
                     "ExposureFillRequest layout");
SENSOR_RECORD_ASSERT(offsetof(ExposureFillRequest, thirdDigitalRegisterGain) == 40,
                     "ExposureFillRequest layout");
SENSOR_RECORD_ASSERT(offsetof(ExposureFillRequest, secondLineCount) == 44, "ExposureFillRequest");
SENSOR_RECORD_ASSERT(offsetof(ExposureFillRequest, thirdLineCount) == 48, "ExposureFillRequest");
/* 52 + 128 reserved bytes gives 180. */
SENSOR_RECORD_ASSERT(offsetof(ExposureFillRequest, secondExposureEnabled) == 180,
                     "ExposureFillRequest layout");
SENSOR_RECORD_ASSERT(offsetof(ExposureFillRequest, thirdExposureEnabled) == 184,
                     "ExposureFillRequest layout");
SENSOR_RECORD_ASSERT(offsetof(ExposureFillRequest, sensorMode) == 204, "ExposureFillRequest");
/* 204 + 4 = 208, already a multiple of the pointer's 8-byte alignment. */
SENSOR_RECORD_ASSERT(sizeof(ExposureFillRequest) == 208, "ExposureFillRequest size");

SENSOR_RECORD_ASSERT(offsetof(SensorLibraryAPITable, headerWords) == 0, "API table layout");
/* Four 32-bit header words fill 0..15, so the first function slot is at 16. */
SENSOR_RECORD_ASSERT(offsetof(SensorLibraryAPITable, CalculateExposure) == 16, "API table");
SENSOR_RECORD_ASSERT(offsetof(SensorLibraryAPITable, FillExposureSettings) == 24, "API table");
/* 24 + 8 for FillExposureSettings, plus 8 reserved bytes, gives 40. */
SENSOR_RECORD_ASSERT(offsetof(SensorLibraryAPITable, FillAutoWhiteBalanceSettings) == 40,
                     "API table layout");
/* 48 + 32 reserved bytes gives 80. */
SENSOR_RECORD_ASSERT(offsetof(SensorLibraryAPITable, StatsParse) == 80, "API table layout");
SENSOR_RECORD_ASSERT(offsetof(SensorLibraryAPITable, UpdateMaxAnalogGain) == 96, "API table");
/* 96 + 8 for the last slot gives 104. */
SENSOR_RECORD_ASSERT(sizeof(SensorLibraryAPITable) == 104, "API table size");

#undef SENSOR_RECORD_ASSERT

#ifdef __cplusplus
}
#endif

#endif /* SENSOR_RECORDS_H */
