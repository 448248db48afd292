// The camera host's side of the sensor cases: the register map with recognisable host entries,
// a pattern-filled output list larger than any call may fill, and the text of every record.
#pragma once

#include <cstdint>
#include <string>

#include "camera_sensors.h"
#include "reg_setting_storage.h"
#include "sensor_records.h"
#include "tool_common/shared_library.h"

namespace behaviour {

// Largest pre- and post-settings count the cases pass: beyond the ten entries of the host's lists,
// which a plug-in refuses.
constexpr uint32_t kLargestSettingsCount = 30;

// Entries of the output lists: all a plug-in writes with counts of up to kLargestSettingsCount in
// both host lists, so that a plug-in that did not refuse them still writes within the block.
constexpr uint32_t kHostListCapacity =
    static_cast<uint32_t>(camera_sensors::registerListCapacity(kLargestSettingsCount));

// The host's register map, followed by host entries that a plug-in reading past the ten-entry
// lists (counts above 10) reads instead of foreign memory.
struct HostRegisterInfo {
  ExposureRegisterInfo info;
  RegSetting beyond[24];
};

// A register map with `pre` and `post` as list counts; every entry of both lists (and the room
// after them) holds a host entry whose words all differ from what a plug-in generates.
HostRegisterInfo makeRegisterInfo(uint32_t pre, uint32_t post);

// The exposure fields of a fill request.
struct FillValues {
  uint32_t analog = 0;
  uint32_t digital = 0;
  uint32_t lines = 0;
  uint32_t frameLength = 0;
  uint32_t secondAnalog = 0;
  uint32_t secondDigital = 0;
  uint32_t secondLines = 0;
  uint32_t thirdAnalog = 0;
  uint32_t thirdDigital = 0;
  uint32_t thirdLines = 0;
  uint32_t secondEnabled = 0;
  uint32_t thirdEnabled = 0;
  uint32_t mode = 0;
};

// A fill request pointing at `info` with `values`, its host bytes filled with a byte of their own.
ExposureFillRequest makeFillRequest(const HostRegisterInfo& info, const FillValues& values);

// An output list of kHostListCapacity entries, every byte the fill pattern.
class HostList {
 public:
  HostList();
  RegSettingList* list() { return storage_.list(); }
  // "count=N r=W [e0 e1 ...]": the header and every entry up to the last one that is not all
  // pattern; each entry as its ten words "address:addressType:dataType:r12:aux:r20:data:r28.."
  std::string text() const;

 private:
  RegSettingListStorage<kHostListCapacity> storage_;
};

std::string requestText(const ExposureRequest& request);
std::string fillRequestText(const ExposureFillRequest& request);
std::string resultText(const ExposureResult& result);
// "request unchanged", or the fields a call wrote into its request ("request
// analogRegisterGain=231").
std::string requestChanges(const ExposureFillRequest& before, const ExposureFillRequest& after);

// A host table of `size` bytes (more than the record's 104) after GetSensorLibraryAPIs, given
// its bytes before the call: the header words, each slot as the export it points to ("null",
// "kept" for the host's bytes), and whether the bytes after the record were kept.
std::string apiTableText(const uint8_t* table, const uint8_t* before, std::size_t size,
                         const tools::SharedLibrary& library);

}  // namespace behaviour
