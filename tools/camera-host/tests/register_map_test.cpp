// Register maps: the shipped defaults, the user file format and its faults.
#include "register_map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>

#include "default_maps.h"
#include "tool_common/exit_status.h"

namespace camera_host {
namespace {

// One row per shipped module, holding the addresses its default map must carry; the ov2685 row
// expects a zero digital-gain address, as the ov2685 map below names none.
struct ShippedAddresses {
  const char* module;
  uint32_t frameLength;
  uint32_t exposure;
  uint32_t analogGain;
  uint32_t digitalGain;
};

// Besides checking each shipped map, the test checks a module with no shipped map: defaultMapText
// gives no text, and defaultRegisterMap refuses it with BadInput.
TEST(DefaultRegisterMap, ShipsTheAddressesOfEachExposureModule) {
  const ShippedAddresses cases[] = {
      {"imx586", 0x0340, 0x0202, 0x0204, 0x020E},
      {"imx219", 0x0160, 0x015A, 0x0157, 0x0158},
      {"ov2685", 0x380E, 0x3501, 0x350A, 0x0000},
  };
  for (const ShippedAddresses& c : cases) {
    // Labels any failed expectation in this pass with the module name, so a wrong address points
    // at its row.
    SCOPED_TRACE(c.module);
    const RegisterMap map = defaultRegisterMap(c.module);
    const ExposureRegisterInfo& info = map.registers.info;
    EXPECT_EQ(map.module, c.module);
    EXPECT_EQ(info.frameLengthLinesAddress, c.frameLength);
    EXPECT_EQ(info.exposureAddress, c.exposure);
    EXPECT_EQ(info.analogGainAddress, c.analogGain);
    EXPECT_EQ(info.digitalGainAddress, c.digitalGain);
    // Shipped defaults carry no pre- or post-settings entries.
    EXPECT_EQ(info.preSettings.count, 0u);
    EXPECT_EQ(info.postSettings.count, 0u);
  }
  EXPECT_FALSE(defaultMapText("lt7911uxc").has_value());
  EXPECT_THROW(defaultRegisterMap("lt7911uxc"), tools::BadInput);
}

// A complete ov2685 map (the module reads three addresses) with `changes` merged in; a null
// value removes its key.
std::string ov2685Map(const char* changes = "{}") {
  // The base map leaves out digitalGainAddress, because a map naming it for ov2685 is refused (see
  // the fault cases).
  nlohmann::json map = {{"module", "ov2685"},
                        {"frameLengthLinesAddress", "0x380E"},
                        {"exposureAddress", "0x3501"},
                        {"analogGainAddress", "0x350A"}};
  // merge_patch follows JSON Merge Patch: objects merge key by key, other values replace, and null
  // deletes. So {"analogGainAddress": null} yields a map without that key.
  map.merge_patch(nlohmann::json::parse(changes));
  return map.dump();
}

TEST(ParseRegisterMap, ReadsEntriesWithTheirDefaultsAndExplicitFields) {
  // The decimal integer 514 replaces the hex exposure address. The first entry gives only address
  // and data, so its other fields must take defaults. postSettingsCount sets a count without
  // listing entries.
  const RegisterMap map = parseRegisterMap(ov2685Map(R"({
    "exposureAddress": 514,
    "preSettings": [{"address": "0x0104", "data": 1},
                    {"address": "0x3000", "data": 5, "addressType": 1, "dataType": 2,
                     "auxWord": 9}],
    "postSettingsCount": 12
  })"),
                                           "test", "ov2685");
  const ExposureRegisterInfo& info = map.registers.info;
  EXPECT_EQ(info.exposureAddress, 514u);
  EXPECT_EQ(info.frameLengthLinesAddress, 0x380Eu);
  // ASSERT stops the test here, so the entries below are never indexed when the count is wrong.
  ASSERT_EQ(info.preSettings.count, 2u);
  const RegSetting& first = info.preSettings.entries[0];
  EXPECT_EQ(first.registerAddress, 0x0104u);
  EXPECT_EQ(first.registerData, 1u);
  // The expected defaults for an entry that omits them are addressType 2, dataType 1 and auxWord
  // 0.
  EXPECT_EQ(first.addressType, 2u);
  EXPECT_EQ(first.dataType, 1u);
  EXPECT_EQ(first.auxWord, 0u);
  const RegSetting& second = info.preSettings.entries[1];
  EXPECT_EQ(second.addressType, 1u);
  EXPECT_EQ(second.dataType, 2u);
  EXPECT_EQ(second.auxWord, 9u);
  EXPECT_EQ(info.postSettings.count, 12u);
}

struct FaultCase {
  std::string json;
  const char* message;
};

TEST(ParseRegisterMap, NamesTheSourceAndTheFault) {
  // Builds eleven entries, one more than the ten the list holds, joined with commas after the
  // first.
  const std::string elevenEntries = [] {
    std::string items;
    for (int i = 0; i < 11; ++i) items += std::string(i ? "," : "") + R"({"address":1,"data":1})";
    return ov2685Map(("{\"preSettings\": [" + items + "]}").c_str());
  }();
  // Each message is a fragment that must appear in the error text, so only its distinctive part is
  // fixed. Several cases test integer-or-hex parsing: "0", "0202", "zz", 1.5 and an overflowing
  // 0x100000000 are each refused with their own reason.
  const FaultCase cases[] = {
      {"[1, 2]", "register map m.json: the map must be a JSON object"},
      {"{}", "register map m.json: names no module"},
      {ov2685Map(R"({"module": "imx219"})"), "is for module \"imx219\", not \"ov2685\""},
      {ov2685Map(R"({"module": 5})"), "module must be a string"},
      {ov2685Map(R"({"analogGainAddress": null})"), "lacks analogGainAddress; the ov2685 plug-in"},
      {ov2685Map(R"({"digitalGainAddress": "0x0000"})"),
       "digitalGainAddress is not read by the ov2685 plug-in"},
      {ov2685Map(R"({"exposureAddress": -1})"), "exposureAddress is negative"},
      {ov2685Map(R"({"exposureAddress": 4294967296})"), "exposureAddress does not fit in 32 bits"},
      {ov2685Map(R"({"exposureAddress": "0x100000000"})"), "does not fit in 32 bits"},
      {ov2685Map(R"({"exposureAddress": 1.5})"),
       "exposureAddress must be a JSON integer or a \"0x\" hex string"},
      {ov2685Map(R"({"exposureAddress": "0x"})"),
       "exposureAddress \"0x\" is not a JSON integer or a \"0x\" hex string"},
      {ov2685Map(R"({"exposureAddress": "zz"})"), "\"zz\" is not a JSON integer"},
      {ov2685Map(R"({"exposureAddress": "0"})"), "exposureAddress \"0\" is a decimal string"},
      {ov2685Map(R"({"exposureAddress": "0202"})"),
       "\"0202\" is ambiguous (a leading zero): write \"0x0202\" for hex"},
      {ov2685Map(R"({"preSettings": [{"address": 1, "data": "1"}]})"),
       "preSettings[0].data \"1\" is a decimal string"},
      {ov2685Map(R"({"preSettings": {}})"), "preSettings must be an array"},
      {ov2685Map(R"({"preSettings": [{"address": 1}]})"), "preSettings[0] needs both"},
      {ov2685Map(R"({"postSettings": [{"address": 1, "data": 1, "value": 2}]})"),
       "unknown key \"value\" in postSettings[0]"},
      {elevenEntries, "preSettings has 11 entries; the list holds at most 10"},
      {ov2685Map(R"({"preSettingsCount": 21})"), "preSettingsCount 21 is above the largest count"},
      {R"({"module": "ov2685", "module": "ov2685"})", "duplicate key \"module\" in the map"},
      {ov2685Map().insert(1, R"("postSettings": [{"address": 1, "data": 2}, {"address": 1,
         "data": 2, "data": 3}],)"),
       "duplicate key \"data\" in postSettings[1]"},
  };
  // A case that parses without throwing is recorded as a failure. An exception other than BadInput
  // escapes and fails the test.
  for (const FaultCase& c : cases) {
    try {
      parseRegisterMap(c.json, "m.json", "ov2685");
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const tools::BadInput& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
          << error.what() << "\nexpected: " << c.message;
    }
  }
}

TEST(RegisterMapToJson, WritesAMapThatReadsBackTheSame) {
  RegisterMap map = defaultRegisterMap("imx586");
  map.registers.info.postSettings.count = 1;
  // Fields written as {} are zero-initialised. Every other field gets a value, so a field that is
  // dropped on writing shows up on reading back.
  map.registers.info.postSettings.entries[0] = RegSetting{0x0104, 2, 1, {}, 3, {}, 0x01, {}};
  const RegisterMap again = parseRegisterMap(registerMapToJson(map), "again", "imx586");
  // memcmp compares every byte of the registers block, including entries beyond the counts, so the
  // round trip must reproduce all of them.
  EXPECT_EQ(std::memcmp(&again.registers, &map.registers, sizeof map.registers), 0);
}

}  // namespace
}  // namespace camera_host
