// Host records of the sensor cases and their text.
#include "host_records.h"

#include <cstddef>
#include <cstring>

#include "host_setting.h"
#include "record_text.h"
#include "tool_common/shared_library.h"

namespace behaviour {
namespace {

// Each preset register entry's reserved byte is 0x5C. A fill request starts with every byte 0x66,
// so fields and padding that makeFillRequest does not set have a known value that requestChanges
// can compare against.
constexpr uint8_t kHostReservedByte = 0x5C;
constexpr uint8_t kFillRequestHostByte = 0x66;
// sizeof / 4 truncates, so any bytes of a RegSetting past its last whole 4-byte word are never
// rendered.
constexpr std::size_t kEntryWords = sizeof(RegSetting) / 4;

// Each 4-byte word of the entry is rendered in hex by renderWords, and the words are joined by ':'
// (three words give "w0:w1:w2").
std::string entryText(const RegSetting& entry) {
  std::string text;
  for (std::size_t w = 0; w < kEntryWords; ++w) {
    if (w != 0) text += ':';
    text += renderWords(reinterpret_cast<const uint8_t*>(&entry) + 4 * w, "x");
  }
  return text;
}

// True only when every byte of the entry still equals kPatternByte, as fillPattern left it.
bool allPattern(const RegSetting& entry) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&entry);
  for (std::size_t i = 0; i < sizeof entry; ++i) {
    if (bytes[i] != kPatternByte) return false;
  }
  return true;
}

struct NamedField {
  std::size_t offset;
  const char* name;
};

// requestChanges walks the request in 4-byte steps. A changed word is named only when its offset
// is listed here; any other offset, such as the registerInfo pointer's words, shows as
// "byte<offset>".
constexpr NamedField kFillRequestFields[] = {
    {offsetof(ExposureFillRequest, analogRegisterGain), "analogRegisterGain"},
    {offsetof(ExposureFillRequest, digitalRegisterGain), "digitalRegisterGain"},
    {offsetof(ExposureFillRequest, lineCount), "lineCount"},
    {offsetof(ExposureFillRequest, frameLengthLines), "frameLengthLines"},
    {offsetof(ExposureFillRequest, secondAnalogRegisterGain), "secondAnalogRegisterGain"},
    {offsetof(ExposureFillRequest, secondDigitalRegisterGain), "secondDigitalRegisterGain"},
    {offsetof(ExposureFillRequest, thirdAnalogRegisterGain), "thirdAnalogRegisterGain"},
    {offsetof(ExposureFillRequest, thirdDigitalRegisterGain), "thirdDigitalRegisterGain"},
    {offsetof(ExposureFillRequest, secondLineCount), "secondLineCount"},
    {offsetof(ExposureFillRequest, thirdLineCount), "thirdLineCount"},
    {offsetof(ExposureFillRequest, secondExposureEnabled), "secondExposureEnabled"},
    {offsetof(ExposureFillRequest, thirdExposureEnabled), "thirdExposureEnabled"},
    {offsetof(ExposureFillRequest, sensorMode), "sensorMode"},
};

// Linear search of the named offsets; an unlisted offset such as 4 gives "byte4".
std::string fillFieldName(std::size_t offset) {
  for (const NamedField& field : kFillRequestFields) {
    if (field.offset == offset) return field.name;
  }
  return "byte" + std::to_string(offset);
}

// The names slotText checks each API table slot against; a slot equal to one of these symbols'
// addresses is printed by name instead of as an address.
constexpr const char* kSensorExports[] = {"GetSensorLibraryAPIs", "CalculateExposure",
                                          "FillExposureSettings", "FillAutoWhiteBalanceSettings",
                                          "StatsParse",           "UpdateMaxAnalogGain",
                                          "GetLineCount",         "VerifyAnalogGain"};

// A pointer slot after the call: the export it points to, "null", "kept" when it still holds the
// host's bytes, and "other" for any other value (an address, which would differ from run to run).
std::string slotText(const uint8_t* slot, const uint8_t* before,
                     const tools::SharedLibrary& library) {
  // memcpy reads the slot without relying on its alignment. The checks run in order: null, then
  // each export, then comparison with the host's bytes from before the call.
  void* value;
  std::memcpy(&value, slot, sizeof value);
  if (value == nullptr) return "null";
  for (const char* name : kSensorExports) {
    if (library.findSymbol(name) == value) return name;
  }
  return std::memcmp(slot, before, sizeof value) == 0 ? "kept" : "other";
}

}  // namespace

// Both lists are filled to their full inner capacity with distinct entries (pre 0x1000+i, post
// 0x2000+i), whatever the counts say, and the entries beyond the lists get 0x3000+i. A library
// reading past count or past capacity therefore picks up recognisable values. Every other byte of
// host starts as the pattern.
HostRegisterInfo makeRegisterInfo(uint32_t pre, uint32_t post) {
  HostRegisterInfo host;
  fillPattern(host);
  host.info.preSettings.count = pre;
  host.info.postSettings.count = post;
  for (uint32_t i = 0; i < REG_SETTING_LIST_INNER_CAPACITY; ++i) {
    host.info.preSettings.entries[i] = hostSetting(0x1000 + i, 0x10 + i, kHostReservedByte);
    host.info.postSettings.entries[i] = hostSetting(0x2000 + i, 0x20 + i, kHostReservedByte);
  }
  for (uint32_t i = 0; i < sizeof host.beyond / sizeof host.beyond[0]; ++i) {
    host.beyond[i] = hostSetting(0x3000 + i, 0x30 + i, kHostReservedByte);
  }
  host.info.frameLengthLinesAddress = 0x0340;
  host.info.exposureAddress = 0x0202;
  host.info.secondExposureAddress = 0x0224;
  host.info.analogGainAddress = 0x0204;
  host.info.secondAnalogGainAddress = 0x0216;
  host.info.digitalGainAddress = 0x020E;
  return host;
}

// registerInfo points into info, so info must outlive the request. Padding and any field not
// assigned here keep 0x66.
ExposureFillRequest makeFillRequest(const HostRegisterInfo& info, const FillValues& values) {
  ExposureFillRequest request;
  std::memset(&request, kFillRequestHostByte, sizeof request);
  request.registerInfo = &info.info;
  request.analogRegisterGain = values.analog;
  request.digitalRegisterGain = values.digital;
  request.lineCount = values.lines;
  request.frameLengthLines = values.frameLength;
  request.secondAnalogRegisterGain = values.secondAnalog;
  request.secondDigitalRegisterGain = values.secondDigital;
  request.secondLineCount = values.secondLines;
  request.thirdAnalogRegisterGain = values.thirdAnalog;
  request.thirdDigitalRegisterGain = values.thirdDigital;
  request.thirdLineCount = values.thirdLines;
  request.secondExposureEnabled = values.secondEnabled;
  request.thirdExposureEnabled = values.thirdEnabled;
  request.sensorMode = values.mode;
  return request;
}

HostList::HostList() {
  fillPattern(storage_);
}

std::string HostList::text() const {
  // Trailing entries still holding the pattern are dropped, so the list is shown up to the last
  // entry anything wrote, and an untouched list renders as "[]". Untouched entries before a
  // written one are still shown.
  std::size_t shown = kHostListCapacity;
  while (shown > 0 && allPattern(storage_.entries[shown - 1])) --shown;
  std::string text = "count=" + renderWords(&storage_.count, "u") +
                     " r=" + renderWords(storage_.reserved4, "x") + " [";
  for (std::size_t i = 0; i < shown; ++i) {
    if (i != 0) text += ' ';
    text += entryText(storage_.entries[i]);
  }
  return text + "]";
}

std::string requestText(const ExposureRequest& r) {
  return "gain=" + floatText(r.realGain) + " lines=" + std::to_string(r.lineCount) +
         " third=" + floatText(r.thirdRealGain) + "/" + std::to_string(r.thirdLineCount) +
         " second=" + floatText(r.secondRealGain) + "/" + std::to_string(r.secondLineCount) +
         " mode=" + std::to_string(r.sensorMode);
}

std::string fillRequestText(const ExposureFillRequest& r) {
  const auto u = [](uint32_t value) { return std::to_string(value); };
  // registerInfo is dereferenced unchecked, so it must point at a live ExposureRegisterInfo, as
  // makeFillRequest sets it.
  const ExposureRegisterInfo& info = *r.registerInfo;
  return "analog=" + u(r.analogRegisterGain) + " digital=" + u(r.digitalRegisterGain) +
         " lines=" + u(r.lineCount) + " frame=" + u(r.frameLengthLines) +
         " second=" + u(r.secondAnalogRegisterGain) + "/" + u(r.secondDigitalRegisterGain) + "/" +
         u(r.secondLineCount) + " third=" + u(r.thirdAnalogRegisterGain) + "/" +
         u(r.thirdDigitalRegisterGain) + "/" + u(r.thirdLineCount) +
         " enabled=" + u(r.secondExposureEnabled) + "/" + u(r.thirdExposureEnabled) +
         " mode=" + u(r.sensorMode) + " pre=" + u(info.preSettings.count) +
         " post=" + u(info.postSettings.count);
}

std::string resultText(const ExposureResult& result) {
  // The format holds one letter per 4-byte word of the result, 18 in all, in field order.
  return renderWords(&result, "fufufufufufufxxuuu");
}

// Compares every 4-byte word of the request, including the pointer and padding, and appends each
// changed word as name=new value in decimal. If lineCount became 500 the text is "request
// lineCount=500"; with no differences it is "request unchanged".
std::string requestChanges(const ExposureFillRequest& before, const ExposureFillRequest& after) {
  std::string changes = "request";
  for (std::size_t offset = 0; offset < sizeof before; offset += 4) {
    const uint32_t is = wordAt(&after, offset / 4);
    if (wordAt(&before, offset / 4) == is) continue;
    changes.append(" ").append(fillFieldName(offset)).append("=").append(std::to_string(is));
  }
  return changes == "request" ? "request unchanged" : changes;
}

// The first 16 bytes are rendered as four hex words, then every 8-byte slot up to the end of
// SensorLibraryAPITable. The bytes from there up to size are compared as a whole, so size must be
// at least the size of the record.
std::string apiTableText(const uint8_t* table, const uint8_t* before, std::size_t size,
                         const tools::SharedLibrary& library) {
  constexpr std::size_t kSlotsBegin = 16;
  constexpr std::size_t kRecordEnd = sizeof(SensorLibraryAPITable);
  std::string text = "header=" + renderWords(table, "xxxx") + " slots=";
  for (std::size_t offset = kSlotsBegin; offset < kRecordEnd; offset += 8) {
    if (offset != kSlotsBegin) text += ',';
    text += slotText(table + offset, before + offset, library);
  }
  // Only the whole tail is compared, so the text says whether it changed, not which bytes changed.
  const bool tailKept =
      std::memcmp(table + kRecordEnd, before + kRecordEnd, size - kRecordEnd) == 0;
  return text + " after-record=" + (tailKept ? "kept" : "changed");
}

}  // namespace behaviour
