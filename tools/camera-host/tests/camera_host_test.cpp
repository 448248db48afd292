// camera-host end to end: the tool runs as its own process, loads the built plug-ins by file
// name, and its JSON report is checked against values that the sensors' gain and register rules
// fix. Bad input must give a clear message on standard error and a non-zero exit status, within
// a deadline: every run is killed if it outlives it, so input that would hang fails instead.
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "camera_sensors.h"
#include "tool_common/child_process.h"
#include "tool_common/elf_header.h"
#include "tool_common/exit_status.h"

namespace {

using nlohmann::json;
using tools::kExitBadInput;
using tools::kExitFailure;
using tools::kExitSuccess;

// Far beyond what any run here takes, even under the sanitizers; a run that reaches it hangs.
constexpr std::chrono::milliseconds kDeadline(30000);

tools::ChildRun runCameraHost(const std::vector<std::string>& args) {
  tools::ChildRun run = tools::runChild(CAMERA_HOST_EXE, args, kDeadline);
  EXPECT_FALSE(run.timedOut) << "camera-host did not finish within the deadline";
  return run;
}

// A register address or data value of a report: "0x" hex strings, as every report writes them.
double numberAt(const json& report, const json::json_pointer& pointer) {
  const json& value = report[pointer];
  if (value.is_string()) return double(std::stoul(value.get<std::string>(), nullptr, 16));
  return value.get<double>();
}

// The plug-ins whose table offers exposure control, from the build's list of sensors.
std::vector<std::string> exposureModules() {
  std::vector<std::string> modules;
  for (const camera_sensors::CameraSensor& sensor : camera_sensors::kCameraSensors) {
    if (sensor.exposureControl()) modules.emplace_back(sensor.name);
  }
  return modules;
}

// A scratch directory per test, removed afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    // The process id keeps two builds that run the same test at once apart.
    path_ = std::filesystem::path(testing::TempDir()) /
            ("camera_host_" + name + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() { std::filesystem::remove_all(path_); }

  std::string file(const std::string& name, const std::string& content) const {
    const std::string filePath = (path_ / name).string();
    std::ofstream(filePath, std::ios::binary) << content;
    return filePath;
  }
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

json runJson(const std::vector<std::string>& args) {
  const tools::ChildRun run = runCameraHost(args);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  return json::parse(run.out);
}

// The map that `camera-host map` prints for `module`, with some keys changed: a complete map
// that a user starts from.
json shippedMapWith(const std::string& module, const json& changes) {
  json map = runJson({"map", module});
  map.merge_patch(changes);
  return map;
}

// ---------------------------------------------------------------------------------------------
// list

// Every plug-in of the build's list, with the slots the list gives it.
TEST(CameraHostList, SaysWhichOperationsEachBuiltPluginOffers) {
  const json report = runJson({"list", "--json"});
  EXPECT_EQ(report["plugins"].size(), std::size(camera_sensors::kCameraSensors));
  for (const camera_sensors::CameraSensor& sensor : camera_sensors::kCameraSensors) {
    SCOPED_TRACE(sensor.name);
    const auto plugin =
        std::find_if(report["plugins"].begin(), report["plugins"].end(),
                     [&](const json& p) { return p["module"] == std::string(sensor.name); });
    ASSERT_NE(plugin, report["plugins"].end());
    EXPECT_EQ((*plugin)["headerWords"], json({1, 0}));
    const json& offers = (*plugin)["offers"];
    for (const char* slot : {"CalculateExposure", "FillExposureSettings",
                             "FillAutoWhiteBalanceSettings", "StatsParse", "UpdateMaxAnalogGain"}) {
      EXPECT_EQ(offers[slot], sensor.fillsSlot(slot)) << slot;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// expose: one request per case, a few values of the JSON report checked by JSON pointer.

struct Expected {
  const char* pointer;
  double value;
};

struct ExposeCase {
  const char* name;
  const char* module;
  std::vector<std::string> args;
  std::vector<Expected> values;
};

std::vector<ExposeCase> exposeCases() {
  return {
      {"imx586_gain_20_mode_0",
       "imx586",
       {"--gain", "20", "--lines", "1000", "--frame-length", "4660"},
       {{"/calculateExposure/exposures/0/analogRegisterGain", 960},
        {"/calculateExposure/exposures/0/digitalRegisterGain", 320},
        {"/calculateExposure/exposures/0/digitalRealGain", 1.25},
        {"/calculateExposure/ISPDigitalGain", 1.0},
        {"/totalGain/achieved", 20.0},
        {"/fillExposureSettings/count", 9},
        {"/fillExposureSettings/entries/0/address", 0x0340},
        {"/fillExposureSettings/entries/0/data", 0x12},
        {"/fillExposureSettings/entries/1/data", 0x34},
        {"/fillExposureSettings/entries/2/address", 0x3100},
        {"/fillExposureSettings/entries/2/data", 0},
        {"/fillExposureSettings/entries/3/address", 0x0202},
        {"/fillExposureSettings/entries/4/data", 0xE8},
        {"/fillExposureSettings/entries/5/address", 0x0204},
        {"/fillExposureSettings/entries/5/data", 0x03},
        {"/fillExposureSettings/entries/6/data", 0xC0},
        {"/fillExposureSettings/entries/7/address", 0x020E},
        {"/fillExposureSettings/entries/8/data", 0x40}}},
      {"imx586_three_exposures_mode_3",
       "imx586",
       {"--gain", "64", "--mode", "3", "--second-gain", "0.5", "--second-lines", "1000",
        "--third-gain", "4", "--third-lines", "500"},
       {{"/calculateExposure/exposures/1/lineCount", 1000},
        {"/calculateExposure/exposures/1/analogRegisterGain", 0},
        {"/calculateExposure/exposures/2/analogRegisterGain", 768},
        {"/calculateExposure/ISPDigitalGain", 1.0},
        {"/fillExposureSettings/count", 21},
        {"/fillExposureSettings/entries/9/address", 0x0224},
        {"/fillExposureSettings/entries/11/address", 0x0216},
        {"/fillExposureSettings/entries/13/address", 0x0218},
        {"/fillExposureSettings/entries/20/address", 0x3FE5}}},
      {"imx586_raised_ceiling",
       "imx586",
       {"--gain", "200", "--mode", "3", "--max-analog-gain", "128"},
       {{"/calculateExposure/exposures/0/analogRegisterGain", 1016},
        {"/calculateExposure/exposures/0/digitalRegisterGain", 800}}},
      {"imx219_gain_10",
       "imx219",
       {"--gain", "10", "--lines", "2748", "--frame-length", "4660"},
       {{"/calculateExposure/exposures/0/analogRegisterGain", 230},
        {"/calculateExposure/exposures/0/analogRealGain", 9.846154},
        {"/calculateExposure/ISPDigitalGain", 1.015625},
        {"/fillExposureSettings/count", 7},
        {"/fillExposureSettings/entries/0/address", 0x0160},
        {"/fillExposureSettings/entries/0/data", 0x12},
        {"/fillExposureSettings/entries/1/data", 0x34},
        {"/fillExposureSettings/entries/2/address", 0x015A},
        {"/fillExposureSettings/entries/2/data", 0x0A},
        {"/fillExposureSettings/entries/3/data", 0xBC},
        {"/fillExposureSettings/entries/4/address", 0x0157},
        {"/fillExposureSettings/entries/5/address", 0x0158},
        {"/fillExposureSettings/entries/5/data", 0x01},
        {"/fillExposureSettings/entries/6/address", 0x0159},
        {"/fillExposureSettings/entries/6/data", 0x00}}},
      {"ov2685_gain_4",
       "ov2685",
       {"--gain", "4", "--lines", "4660", "--frame-length", "2748"},
       {{"/calculateExposure/exposures/0/analogRegisterGain", 64},
        {"/calculateExposure/exposures/0/analogRealGain", 3.0},
        {"/calculateExposure/ISPDigitalGain", 1.3333334},
        {"/fillExposureSettings/count", 7},
        {"/fillExposureSettings/entries/0/address", 0x380E},
        {"/fillExposureSettings/entries/0/data", 0x0A},
        {"/fillExposureSettings/entries/1/data", 0xBC},
        {"/fillExposureSettings/entries/2/address", 0x3500},
        {"/fillExposureSettings/entries/2/data", 0x01},
        {"/fillExposureSettings/entries/3/data", 0x23},
        {"/fillExposureSettings/entries/4/address", 0x3502},
        {"/fillExposureSettings/entries/4/data", 0x40},
        {"/fillExposureSettings/entries/5/address", 0x350A},
        {"/fillExposureSettings/entries/6/data", 0x40}}},
  };
}

class CameraHostExpose : public testing::TestWithParam<ExposeCase> {};

TEST_P(CameraHostExpose, ReportsTheLibrarysCodesAndRegisterList) {
  const ExposeCase& c = GetParam();
  std::vector<std::string> args = {"expose", c.module, "--json"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const json report = runJson(args);
  EXPECT_EQ(report["calculateExposure"]["result"], 1);
  EXPECT_EQ(report["fillExposureSettings"]["result"], 1);
  for (const Expected& expected : c.values) {
    const json::json_pointer pointer(expected.pointer);
    ASSERT_TRUE(report.contains(pointer)) << expected.pointer;
    EXPECT_NEAR(numberAt(report, pointer), expected.value, 1e-6 * std::abs(expected.value))
        << expected.pointer;
  }
  for (const json& entry : report["fillExposureSettings"]["entries"]) {
    EXPECT_EQ(entry["source"], "generated");
    EXPECT_EQ(entry["addressType"], 2);
    EXPECT_EQ(entry["dataType"], 1);
  }
}

INSTANTIATE_TEST_SUITE_P(BuiltPlugins, CameraHostExpose, testing::ValuesIn(exposeCases()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(CameraHostExposeText, PrintsTheRegisterTableAndTheLibrarysOwnLines) {
  const tools::ChildRun run = runCameraHost({"expose", "imx219", "--gain", "10"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("  index  address  data  source"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("      4  0x0157   0xE6  generated"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("library output (3 lines)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  vemlo-3 realgain:10.000000"), std::string::npos) << run.out;
}

// The pre-settings come first with their own auxWord, the post-settings last, each tagged, every
// value as the map gives it.
TEST(CameraHostExposeUserMap, PlacesPreAndPostSettingsAroundTheGeneratedWrites) {
  for (const std::string& module : exposureModules()) {
    SCOPED_TRACE(module);
    ScratchDir dir;
    const std::string map = dir.file("map.json", shippedMapWith(module, json::parse(R"({
      "frameLengthLinesAddress": "0x0340",
      "preSettings": [{"address": "0x0104", "data": 1, "auxWord": 7},
                      {"address": 4096, "data": "0x2A"}],
      "postSettings": [{"address": "0xFFFF", "data": "0x1FF", "dataType": 3}]
    })"))
                                                     .dump());
    const json report = runJson({"expose", module, "--gain", "2", "--map", map, "--json"});
    const json& list = report["fillExposureSettings"];
    const json& entries = list["entries"];
    const std::size_t count = list["count"].get<std::size_t>();
    ASSERT_EQ(entries.size(), count);
    ASSERT_GE(count, 4u);
    EXPECT_EQ(entries[0]["source"], "pre-settings");
    EXPECT_EQ(entries[0]["address"], "0x0104");
    EXPECT_EQ(entries[0]["auxWord"], 7);
    EXPECT_EQ(entries[1]["address"], "0x1000");
    EXPECT_EQ(entries[1]["data"], "0x2A");
    EXPECT_EQ(entries[2]["source"], "generated");
    EXPECT_EQ(entries[2]["address"], "0x0340");
    EXPECT_EQ(entries[count - 2]["source"], "generated");
    EXPECT_EQ(entries[count - 1]["source"], "post-settings");
    EXPECT_EQ(entries[count - 1]["dataType"], 3);
    // The highest 2-byte address, and a datum of a type the records do not define, as given.
    EXPECT_EQ(entries[count - 1]["address"], "0xFFFF");
    EXPECT_EQ(entries[count - 1]["data"], "0x1FF");
  }
}

// ---------------------------------------------------------------------------------------------
// sweep

TEST(CameraHostSweep, RunsOverTheRangeForEveryExposurePlugin) {
  for (const std::string& module : exposureModules()) {
    SCOPED_TRACE(module);
    const json report =
        runJson({"sweep", module, "--from", "1", "--to", "4", "--step", "0.5", "--json"});
    const json& rows = report["rows"];
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0]["requested"], 1.0);
    EXPECT_EQ(rows[6]["requested"], 4.0);
    for (const json& row : rows) {
      EXPECT_TRUE(row["achieved"].is_number());
      EXPECT_FALSE(row["achievedFalls"].is_null());
    }
  }
}

// The IMX586 leaves to the ISP whatever its codes miss, so what the frame gets is the request.
TEST(CameraHostSweep, Imx586AchievesTheRequestedGain) {
  const json report =
      runJson({"sweep", "imx586", "--from", "1", "--to", "300", "--step", "0.75", "--json"});
  for (const json& row : report["rows"]) {
    EXPECT_NEAR(row["relativeError"].get<double>(), 0.0, 1e-6) << row.dump();
  }
  EXPECT_TRUE(report["achievedFallsAt"].empty());
}

// Above 10.66 the IMX219 programs analog code 231 and a digital gain that carries the rest: the
// achieved gain never falls as the request rises and falls short of it by less than 1/256. Below,
// the plug-in programs the code one lower wherever it derives it again from a rounded-down gain,
// and the sweep flags exactly those rows (the code 231 it programs above 10.66 is no such row).
TEST(CameraHostSweep, Imx219AchievesTheRequestAboveTheDigitalSplitAndFlagsLowerCodes) {
  const json report =
      runJson({"sweep", "imx219", "--from", "1", "--to", "32", "--step", "0.25", "--json"});
  // Below 10.66 a lower code may make the achieved gain fall; above it, it never does.
  for (const json& falls : report["achievedFallsAt"]) EXPECT_LE(falls.get<double>(), 10.66);
  EXPECT_TRUE(report["achievedModelledBy"].is_null());
  std::size_t flagged = 0;
  for (const json& row : report["rows"]) {
    SCOPED_TRACE(row.dump());
    const uint32_t reported = row["analogRegisterGain"].get<uint32_t>();
    const uint32_t programmed = row["programmedAnalogRegisterGain"].get<uint32_t>();
    const double error = row["relativeError"].get<double>();
    if (row["requested"].get<double>() > 10.66 && reported > 231) {
      EXPECT_EQ(programmed, 231u);
      EXPECT_FALSE(row["programmedCodeOneBelow"].get<bool>());
      EXPECT_LE(error, 0.0);
      EXPECT_GT(error, -1.0 / 256.0);
    } else {
      EXPECT_EQ(row["programmedCodeOneBelow"].get<bool>(), programmed + 1 == reported);
      EXPECT_TRUE(programmed == reported || programmed + 1 == reported);
      if (programmed == reported) {
        EXPECT_NEAR(error, 0.0, 1e-6);
      }
    }
    flagged += row["programmedCodeOneBelow"].get<bool>() ? 1 : 0;
  }
  EXPECT_GT(flagged, 0u);
}

// What the achieved gain rests on: the OV2685 reports no gain of its code, so its achieved gain
// is the linear code model's; the others report the gain of the code they chose.
TEST(CameraHostExpose, NamesTheModelOfAnAchievedGainThePluginDoesNotReport) {
  const json ov2685 = runJson({"expose", "ov2685", "--gain", "4", "--json"});
  EXPECT_EQ(ov2685["totalGain"]["achievedModelledBy"], "the linear code model, gain = code / 16");
  for (const char* module : {"imx586", "imx219"}) {
    EXPECT_TRUE(
        runJson({"expose", module, "--gain", "4", "--json"})["totalGain"]["achievedModelledBy"]
            .is_null())
        << module;
  }
  const tools::ChildRun text = runCameraHost({"expose", "ov2685", "--gain", "4"});
  EXPECT_NE(text.out.find("computed from the linear code model, gain = code / 16"),
            std::string::npos)
      << text.out;
  const tools::ChildRun sweep = runCameraHost({"sweep", "ov2685", "--from", "1", "--to", "4"});
  EXPECT_NE(sweep.out.find("achieved gains are computed from the linear code model"),
            std::string::npos)
      << sweep.out;
}

// An IMX219 request of 10.5 carries code 231, and the plug-in programs 230: the report says so
// where it shows the error.
TEST(CameraHostExposeText, SaysWhereThePluginProgrammedTheCodeBelow) {
  const tools::ChildRun run = runCameraHost({"expose", "imx219", "--gain", "10.5"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("the plug-in programmed analog code 230, one below the 231 it was given"),
            std::string::npos)
      << run.out;
  const json report = runJson({"expose", "imx219", "--gain", "10.5", "--json"});
  EXPECT_TRUE(report["fillExposureSettings"]["programmedCodeOneBelow"].get<bool>());
  EXPECT_FALSE(runJson({"expose", "imx219", "--gain", "12",
                        "--json"})["fillExposureSettings"]["programmedCodeOneBelow"]
                   .get<bool>());
}

// Where the achieved gain matches every request, the largest error still names a requested gain.
TEST(CameraHostSweepText, NamesARequestedGainForTheLargestError) {
  const tools::ChildRun run = runCameraHost({"sweep", "imx586", "--from", "2", "--to", "3"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("\nlargest error +0.0000 % at requested gain 2\n"), std::string::npos)
      << run.out;
}

// ---------------------------------------------------------------------------------------------
// statistics and white balance

TEST(CameraHostStats, PrintsTheFoldedHistogramOfABlockFromAFile) {
  ScratchDir dir;
  const std::string file = dir.path() + "/stats.bin";
  const tools::ChildRun written = runCameraHost({"stats", "imx586", "--write-example", file});
  ASSERT_EQ(written.exitStatus, 0) << written.err;
  EXPECT_EQ(written.out, "wrote a made-up 720-byte statistics block to " + file + "\n");
  const json report = runJson({"stats", "imx586", file, "--json"});
  const json& histogram = report["histogram"];
  EXPECT_EQ(histogram["entryCount"], 128);
  EXPECT_EQ(histogram["fullScale"], 12000000);
  EXPECT_EQ(histogram["blockKind"], 0);
  EXPECT_EQ(histogram["values"][119], 10 + 20 + 30 + 40 + 50 + 60 + 70 + 80 + 90);
  for (int k = 120; k < 128; ++k) EXPECT_EQ(histogram["values"][k], 0) << k;
  EXPECT_EQ(report["table"]["blockKind"], 3);
  EXPECT_EQ(report["table"]["values"][0], 1000);
  EXPECT_EQ(report["table"]["values"][15], 16000);
}

TEST(CameraHostWhiteBalance, PrintsTheEightEntryList) {
  const json report = runJson({"white-balance", "imx586", "1.0", "1.5", "0.5", "--json"});
  const json& list = report["fillAutoWhiteBalanceSettings"];
  EXPECT_EQ(list["count"], 8);
  const char* const addresses[] = {"0x0B8E", "0x0B8F", "0x0B90", "0x0B91",
                                   "0x0B92", "0x0B93", "0x0B94", "0x0B95"};
  const char* const data[] = {"0x01", "0x80", "0x01", "0x00", "0x00", "0x80", "0x01", "0x80"};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(list["entries"][i]["address"], addresses[i]) << i;
    EXPECT_EQ(list["entries"][i]["data"], data[i]) << i;
  }
}

// ---------------------------------------------------------------------------------------------
// bad input and failures: one table. A refusal of bad input prints its message on standard
// error and nothing on standard output; "@name" in an argument or in the expected words stands
// for a file, directory or FIFO that the test makes.

struct BadInputCase {
  std::string name;
  std::vector<std::string> args;
  int exitStatus;                    // minus a signal for a run that a plug-in ends
  std::string message;               // words on standard error; empty: none expected
  const char* out = nullptr;         // words on standard output, besides a refusal's empty one
  tools::ChildStreams streams = {};  // standard output and error closed or full, as a user's
                                     // shell may hand them over
};

// expose imx586 refusing the register map `file`.
BadInputCase refusedMap(const char* name, const char* file, const char* words) {
  return {name, {"expose", "imx586", "--gain", "2", "--map", file}, kExitBadInput, words};
}

// stats imx586 refusing the statistics file `file`.
BadInputCase refusedStatistics(const char* name, const char* file, const char* words) {
  return {name, {"stats", "imx586", file}, kExitBadInput, words};
}

// A value of 100000 characters, as a script gone wrong may pass one.
const std::string kLongValue(100000, '7');

std::vector<BadInputCase> badInputCases() {
  const char* const kGainRule = "a requested total gain must be above 0";
  const tools::ChildStreams kStdoutClosed{tools::ChildStream::Closed, tools::ChildStream::Captured};
  const tools::ChildStreams kBothClosed{tools::ChildStream::Closed, tools::ChildStream::Closed};
  const tools::ChildStreams kStdoutFull{tools::ChildStream::Full, tools::ChildStream::Captured};
  std::vector<BadInputCase> cases = {
      // The command line.
      {"unknown_command", {"program"}, kExitBadInput, "unknown command \"program\""},
      {"operand_of_a_command_without_module",
       {"list", "imx586"},
       kExitBadInput,
       "list takes 0 argument(s), not 1"},
      {"operand_after_the_module",
       {"white-balance", "imx586", "1", "1"},
       kExitBadInput,
       "white-balance takes 3 argument(s) after the module, not 2"},
      {"unknown_option_before_the_command",
       {"--frob", "list"},
       kExitBadInput,
       "unknown option \"--frob\""},
      {"unknown_option_after_the_command",
       {"list", "--frob"},
       kExitBadInput,
       "unknown option \"--frob\""},
      {"unknown_option_after_a_flag",
       {"expose", "imx586", "--json", "--frob=1"},
       kExitBadInput,
       "unknown option \"--frob\""},
      {"version", {"--version"}, kExitSuccess, "", "camera-host " CAMERA_HOST_VERSION "\n"},
      // --help and --version win over anything else; no command is a usage error.
      {"help_beside_an_unknown_option", {"--bogus", "--help"}, kExitSuccess, "", "USAGE\n"},
      {"help_as_a_missing_value",
       {"expose", "imx586", "--gain", "-h"},
       kExitSuccess,
       "",
       "USAGE\n"},
      {"version_beside_an_unknown_option",
       {"list", "--version", "--bogus=1"},
       kExitSuccess,
       "",
       "camera-host " CAMERA_HOST_VERSION "\n"},
      {"no_command", {}, kExitBadInput, "no command given\nUSAGE\n  camera-host --help"},
      {"no_command_but_an_option", {"--json"}, kExitBadInput, "no command given\nUSAGE\n"},
      {"empty_command", {""}, kExitBadInput, "argument 1 is empty"},
      {"empty_plugin_directory",
       {"list", "--plugin-dir", ""},
       kExitBadInput,
       "--plugin-dir needs a value, not \"\""},
      {"empty_map_name", {"map", "imx586", "--map="}, kExitBadInput, "--map needs a value"},
      // Standard output closed or full: nothing may be lost silently.
      {"help_to_a_full_device",
       {"--help"},
       kExitFailure,
       "cannot write standard output: No space left on device",
       nullptr,
       kStdoutFull},
      {"list_to_a_full_device",
       {"list", "--json"},
       kExitFailure,
       "cannot write standard output: No space left on device",
       nullptr,
       kStdoutFull},
      {"help_with_standard_output_closed",
       {"--help"},
       kExitFailure,
       "standard output is closed",
       nullptr,
       kStdoutClosed},
      {"expose_with_standard_output_closed",
       {"expose", "imx219", "--gain", "2", "--json"},
       kExitFailure,
       "standard output is closed",
       nullptr,
       kStdoutClosed},
      {"expose_with_both_streams_closed",
       {"expose", "imx219", "--gain", "2"},
       kExitFailure,
       "",
       nullptr,
       kBothClosed},
      // Values shown escaped and shortened.
      {"long_gain_value",
       {"expose", "imx586", "--gain", kLongValue},
       kExitBadInput,
       "--gain \"" + kLongValue.substr(0, 64) + "\u2026\" (100000 bytes) is too large"},
      {"long_module_name",
       {"expose", kLongValue, "--gain", "2"},
       kExitBadInput,
       "unknown module \"" + kLongValue.substr(0, 64) + "\u2026\" (100000 bytes); known modules"},
      {"long_plugin_directory_listed",
       {"list", "--plugin-dir", kLongValue},
       kExitBadInput,
       "cannot read plug-in directory " + kLongValue.substr(0, 1024) +
           "\u2026 (100000 bytes): File name too long"},
      {"long_plugin_directory_of_a_command",
       {"expose", "imx586", "--gain", "2", "--plugin-dir", kLongValue},
       kExitFailure,
       "cannot load " + kLongValue.substr(0, 1024) + "\u2026 (100020 bytes): File name too long"},
      {"control_characters_in_a_command",
       {"pro\ngram\x1b[2J"},
       kExitBadInput,
       "unknown command \"pro\\ngram\\x1B[2J\""},
      {"underflowing_gain",
       {"expose", "imx586", "--gain", "1e-400"},
       kExitBadInput,
       "--gain \"1e-400\" is too close to 0 to be represented (it would be 0)"},
      {"gain_zero_in_single_precision",
       {"expose", "imx586", "--gain", "1e-50"},
       kExitBadInput,
       "--gain \"1e-50\" is too close to 0 for single precision"},
      {"overflowing_gain",
       {"expose", "imx586", "--gain", "1e999"},
       kExitBadInput,
       "--gain \"1e999\" is too large"},
      {"option_taken_for_a_value",
       {"expose", "imx586", "--gain", "--lines", "5"},
       kExitBadInput,
       "--gain needs a value, not the option \"--lines\""},
      {"map_option_taken_for_a_value",
       {"map", "imx586", "--map", "--json"},
       kExitBadInput,
       "--map needs a value, not the option \"--json\""},
      {"option_given_twice",
       {"expose", "imx586", "--gain", "2", "--gain", "3"},
       kExitBadInput,
       "--gain is given more than once"},
      {"option_of_another_command",
       {"expose", "imx586", "--gain", "2", "--from", "1"},
       kExitBadInput,
       "\"--from\" is not an option of expose"},
      {"expose_without_gain", {"expose", "imx586"}, kExitBadInput, "expose needs --gain"},
      {"gain_not_a_number",
       {"expose", "imx586", "--gain", "two"},
       kExitBadInput,
       "--gain \"two\" is not a decimal number such as 12, -0.5 or 2e-3"},
      // Forms of a number that are not read say which form is.
      {"gain_in_hexadecimal",
       {"expose", "imx586", "--gain", "0x10"},
       kExitBadInput,
       "--gain \"0x10\" is not a decimal number such as 12, -0.5 or 2e-3 (hexadecimal and a "
       "leading + are not read)"},
      {"gain_with_a_leading_plus",
       {"expose", "imx586", "--gain", "+4"},
       kExitBadInput,
       "--gain \"+4\" is not a decimal number such as 12, -0.5 or 2e-3"},
      {"gain_in_hexadecimal_floating_point",
       {"sweep", "imx586", "--to", "0x1p2"},
       kExitBadInput,
       "--to \"0x1p2\" is not a decimal number such as 12, -0.5 or 2e-3"},
      {"gain_that_is_not_finite",
       {"expose", "imx586", "--gain", "nan"},
       kExitBadInput,
       "--gain \"nan\" is not a finite number"},
      {"ceiling_that_is_infinite",
       {"expose", "imx586", "--gain", "2", "--max-analog-gain", "inf"},
       kExitBadInput,
       "--max-analog-gain \"inf\" is not a finite number"},
      {"third_without_second",
       {"expose", "imx586", "--gain", "2", "--third-gain", "2", "--third-lines", "10"},
       kExitBadInput,
       "a third exposure needs a second one"},
      // One gain rule for expose and sweep, the ceiling included.
      {"expose_negative_gain", {"expose", "imx586", "--gain", "-3"}, kExitBadInput, kGainRule},
      {"expose_zero_gain", {"expose", "imx586", "--gain", "0"}, kExitBadInput, kGainRule},
      {"expose_zero_second_gain",
       {"expose", "imx586", "--gain", "2", "--second-gain", "0", "--second-lines", "9"},
       kExitBadInput,
       kGainRule},
      {"sweep_negative_start", {"sweep", "imx586", "--from", "-5"}, kExitBadInput, kGainRule},
      {"sweep_zero_end", {"sweep", "imx586", "--from", "0", "--to", "0"}, kExitBadInput, kGainRule},
      // A sweep is counted before it runs, whatever the values.
      {"sweep_of_a_vanishing_step_between_equal_ends",
       {"sweep", "imx219", "--from", "1", "--to", "1", "--step", "1e-300"},
       kExitBadInput,
       "--step 1e-300 is finer than single precision tells gains apart at --to 1"},
      {"sweep_of_a_subnormal_step",
       {"sweep", "imx219", "--from", "1", "--to", "1.0000000001", "--step", "4.9e-324"},
       kExitBadInput,
       "is finer than single precision tells gains apart at --to 1"},
      {"sweep_of_a_step_below_the_gains_spacing",
       {"sweep", "imx219", "--from", "1000", "--to", "1001", "--step", "0.00001"},
       kExitBadInput,
       "is finer than single precision tells gains apart at --to 1001"},
      {"sweep_of_too_many_gains",
       {"sweep", "imx219", "--from", "1", "--to", "100000", "--step", "0.5"},
       kExitBadInput,
       "the sweep from 1 to 100000 in steps of 0.5 would have 199999 gains; at most 100000"},
      {"sweep_of_a_step_that_does_not_fit_a_double",
       {"sweep", "imx219", "--step", "1e-400"},
       kExitBadInput,
       "--step \"1e-400\" is too close to 0"},
      {"negative_ceiling",
       {"expose", "imx586", "--gain", "2", "--max-analog-gain", "-1"},
       kExitBadInput,
       "--max-analog-gain \"-1\": an analog-gain ceiling must be above 0"},
      {"zero_ceiling",
       {"sweep", "imx586", "--max-analog-gain", "0"},
       kExitBadInput,
       "--max-analog-gain \"0\": an analog-gain ceiling must be above 0"},
      // The module and its plug-in.
      {"unknown_module",
       {"expose", "imx999", "--gain", "2"},
       kExitBadInput,
       "unknown module \"imx999\"; known modules: imx219, imx586, lt7911uxc, ov2685"},
      {"missing_library",
       {"expose", "imx586", "--gain", "2", "--plugin-dir", "@empty"},
       kExitFailure,
       "cannot load @empty/libsensor_imx586.so"},
      {"not_a_library",
       {"expose", "imx586", "--gain", "2", "--plugin-dir", "@junk"},
       kExitFailure,
       "cannot load @junk/libsensor_imx586.so"},
      {"library_for_another_processor",
       {"expose", "imx586", "--gain", "2", "--plugin-dir", "@foreign"},
       kExitFailure,
#if defined(__aarch64__)
       "libsensor_imx586.so: the file is an x86_64 (EM_X86_64) library; this tool runs on aarch64"},
#else
       "libsensor_imx586.so: the file is an aarch64 (EM_AARCH64) library; this tool runs on "
       "x86_64"},
#endif
      // A plug-in cut short: the loader would map its segments past the end of the file and the
      // process would die of SIGBUS; the file is refused by name first, by every command.
      {"library_cut_inside_its_segments",
       {"expose", "imx586", "--gain", "4", "--plugin-dir", "@cut"},
       kExitFailure,
       "cannot load @cut/libsensor_imx586.so: the file is damaged: its loadable segment"},
      {"library_cut_inside_its_program_headers",
       {"white-balance", "imx586", "1", "1", "1", "--plugin-dir", "@cutheaders"},
       kExitFailure,
       "cannot load @cutheaders/libsensor_imx586.so: the file is damaged: its program header "
       "table"},
      {"library_cut_inside_its_elf_header",
       {"stats", "imx586", "@block720", "--plugin-dir", "@cutelf"},
       kExitFailure,
       "the file is damaged: its ELF header (bytes 0 to 64) ends beyond the file's 40 bytes"},
      {"listing_a_library_cut_short",
       {"list", "--plugin-dir", "@cut"},
       kExitFailure,
       "",
       "imx586  @cut/libsensor_imx586.so\n"
       "  not usable: cannot load @cut/libsensor_imx586.so: the file is damaged: its loadable "
       "segment"},
      {"library_without_entry",
       {"expose", "imx586", "--gain", "2", "--plugin-dir", CAMERA_HOST_NO_ENTRY_DIR},
       kExitFailure,
       "has no entry point GetSensorLibraryAPIs"},
      {"fifo_in_the_plugin_directory",
       {"list", "--plugin-dir", "@fifodir"},
       kExitFailure,
       "",
       "x  @fifodir/libsensor_x.so\n"
       "  not usable: cannot load @fifodir/libsensor_x.so: not a regular file (a FIFO)"},
      {"plugin_aborts_in_a_call",
       {"expose", "imx586", "--gain", "2", "--plugin-dir", CAMERA_HOST_CRASH_DIR},
       -SIGABRT,
       "",
       "camera-host expose imx586\n"},
      // A plug-in that never returns from a call: the host gives up at the deadline, names the
      // library and the entry point, and what it printed before the call stays.
      {"plugin_stuck_in_its_table_entry",
       {"expose", "imx586", "--gain", "4", "--plugin-dir", STUCK_IN_TABLE_ENTRY_DIR,
        "--call-timeout", "1"},
       kExitFailure,
       STUCK_IN_TABLE_ENTRY_DIR "/libsensor_imx586.so: GetSensorLibraryAPIs did not return within "
                                "1 s (--call-timeout sets the deadline)"},
      {"listing_a_plugin_stuck_in_its_table_entry",
       {"list", "--call-timeout=1", "--plugin-dir", STUCK_IN_TABLE_ENTRY_DIR},
       kExitFailure,
       "libsensor_imx586.so: GetSensorLibraryAPIs did not return within 1 s",
       "imx586  " STUCK_IN_TABLE_ENTRY_DIR "/libsensor_imx586.so\n"},
      {"plugin_stuck_in_a_call",
       {"expose", "imx586", "--gain", "4", "--plugin-dir", STUCK_IN_CALCULATE_DIR, "--call-timeout",
        "1"},
       kExitFailure,
       STUCK_IN_CALCULATE_DIR "/libsensor_imx586.so: CalculateExposure did not return within 1 s",
       "camera-host expose imx586\n"},
      {"plugin_stuck_while_it_is_loaded",
       {"stats", "imx586", "@block720", "--plugin-dir", STUCK_WHILE_LOADED_DIR, "--call-timeout",
        "1"},
       kExitFailure,
       STUCK_WHILE_LOADED_DIR "/libsensor_imx586.so: dlopen (its constructors) did not return "
                              "within 1 s"},
      {"call_timeout_of_zero",
       {"list", "--call-timeout", "0"},
       kExitBadInput,
       "--call-timeout \"0\" is not a whole number of seconds from 1 to 3600"},
      {"call_timeout_beyond_an_hour",
       {"expose", "imx586", "--gain", "2", "--call-timeout", "3601"},
       kExitBadInput,
       "--call-timeout \"3601\" is not a whole number of seconds from 1 to 3600"},
      {"no_exposure_control",
       {"expose", "lt7911uxc", "--gain", "2"},
       kExitFailure,
       "lt7911uxc: the library offers no CalculateExposure (null slot"},
      // Register maps.
      refusedMap("malformed_map", "@malformed",
                 "malformed.json: not valid JSON: parse error at line 1, column 30"),
      refusedMap("map_without_module", "@nomodule", "nomodule.json: names no module"),
      refusedMap("partial_map", "@partial",
                 "partial.json: lacks frameLengthLinesAddress, secondExposureAddress, "
                 "analogGainAddress, secondAnalogGainAddress, digitalGainAddress"),
      refusedMap("map_for_another_module", "@other", "is for module \"ov2685\", not \"imx586\""),
      refusedMap("map_with_a_decimal_string", "@decimal",
                 "exposureAddress \"202\" is a decimal string"),
      refusedMap("map_with_a_leading_zero", "@leadingzero",
                 "exposureAddress \"0202\" is ambiguous (a leading zero)"),
      refusedMap("map_with_a_duplicate_key", "@duplicate",
                 "duplicate key \"exposureAddress\" in the map"),
      refusedMap("map_with_unknown_key", "@typo", "unknown key \"exposureAdress\" in the map"),
      // Maps that ask for more work than a map can need, or hold numbers beyond any register.
      refusedMap("map_nested_a_hundred_thousand_levels", "@deeparrays",
                 "deeparrays.json: nested 4 levels deep at line 1, column 4; a register map "
                 "nests at most 3"),
      refusedMap("map_of_objects_nested_four_levels", "@deepobjects",
                 "deepobjects.json: nested 4 levels deep at line 1, column 19"),
      refusedMap("map_with_an_entry_nested_one_level_too_deep", "@deepentry",
                 "deepentry.json: nested 4 levels deep at line 3"),
      refusedMap("map_address_overflowing_a_double", "@overflow",
                 "overflow.json: exposureAddress: a number beyond the range of any register value"),
      refusedMap("map_aux_word_overflowing_a_double", "@auxoverflow",
                 "auxoverflow.json: preSettings[0].auxWord: a number beyond the range of any "
                 "register value"),
      refusedMap("map_with_a_nul_in_a_key", "@nulkey",
                 "nulkey.json: unknown key \"exposure\\0Address\" in the map"),
      refusedMap("map_with_a_long_unknown_key", "@longkey",
                 "longkey.json: unknown key "
                 "\"kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk"
                 "\u2026\" (70000 bytes) in the map"),
      refusedMap(
          "map_with_a_long_decimal_string", "@longdecimal",
          "exposureAddress \"1111111111111111111111111111111111111111111111111111111111111111"
          "\u2026\" (50000 bytes) is a decimal string"),
      // Register addresses and data beyond the type they are written with: 0x10000 as a 2-byte
      // address would be programmed as 0x10000 and 0x10001, registers that a 2-byte address
      // cannot name.
      refusedMap("map_address_beyond_two_bytes", "@wideaddress",
                 "wideaddress.json: exposureAddress 0x10000 does not fit the 2-byte addresses of "
                 "the writes the plug-in generates (at most 0xFFFF)"),
      refusedMap("map_address_far_beyond_two_bytes", "@widestaddress",
                 "widestaddress.json: exposureAddress 0xFFFFFFFF does not fit the 2-byte "
                 "addresses"),
      refusedMap("map_entry_address_beyond_its_type", "@wideentry",
                 "wideentry.json: preSettings[0].address 0x10000 does not fit its 2-byte address "
                 "type (addressType 2) (at most 0xFFFF)"),
      refusedMap("map_entry_datum_beyond_its_type", "@widedatum",
                 "widedatum.json: postSettings[0].data 0x0100 does not fit its one-byte data type "
                 "(dataType 1) (at most 0xFF)"),
      // A map is read to the end of its file: bytes that are no JSON text, a NUL and what follows
      // it included, are refused where they stand.
      refusedMap("map_then_a_nul_then_garbage", "@nulthengarbage",
                 "nulthengarbage.json: not valid JSON: byte 0x00 (NUL) at line 12, column 2 is "
                 "not JSON text"),
      refusedMap("map_then_a_nul_then_a_second_map", "@nulthensecond",
                 "nulthensecond.json: not valid JSON: byte 0x00 (NUL) at line 12, column 2"),
      refusedMap("map_of_random_bytes", "@randombytes",
                 "randombytes.json: not valid JSON: byte 0x"),
      refusedMap("map_with_a_byte_beyond_ascii_between_keys", "@highbyte",
                 "highbyte.json: not valid JSON: byte 0xFF at line 1, column 2 is not JSON text"),
      refusedMap(
          "map_with_a_tab_inside_a_string", "@tabinstring",
          "tabinstring.json: not valid JSON: byte 0x09 at line 1, column 16 is not JSON text "
          "(a control character in a string is written escaped)"),
      {"map_is_a_fifo",
       {"map", "imx586", "--map", "@fifo"},
       kExitBadInput,
       "register map @fifo: not a regular file (a FIFO)"},
      // Statistics files.
      refusedStatistics("statistics_from_dev_zero", "/dev/zero",
                        "statistics file /dev/zero: not a regular file (a character device)"),
      refusedStatistics("statistics_from_a_fifo", "@fifo",
                        "statistics file @fifo: not a regular file (a FIFO)"),
      refusedStatistics("statistics_from_a_directory", "@empty",
                        "statistics file @empty: not a regular file (a directory)"),
      refusedStatistics("statistics_block_too_short", "@short",
                        "holds 10 bytes; a statistics block is 720 bytes"),
      refusedStatistics("statistics_file_of_a_gigabyte", "@huge",
                        "holds 1073741824 bytes; a statistics block is 720 bytes"),
      {"example_statistics_to_a_full_device",
       {"stats", "imx586", "--write-example", "/dev/full"},
       kExitFailure,
       "statistics file /dev/full: cannot write: No space left on device",
       ""},
      // Outputs where the block would be lost: a pseudo file that keeps 15 of its 720 bytes, and
      // the standard output that carries the report.
      {"example_statistics_to_a_pseudo_file",
       {"stats", "imx586", "--write-example", "/proc/self/comm"},
       kExitFailure,
       "statistics file /proc/self/comm: holds 0 bytes after 720 were written (a file that does "
       "not keep what is written to it",
       ""},
      {"example_statistics_to_standard_output",
       {"stats", "imx586", "--write-example", "/dev/stdout"},
       kExitBadInput,
       "--write-example /dev/stdout is standard output, which carries the report"},
      {"example_statistics_to_standard_output_by_descriptor",
       {"stats", "imx586", "--write-example", "/dev/fd/1"},
       kExitBadInput,
       "--write-example /dev/fd/1 is standard output"},
      {"statistics_not_offered",
       {"stats", "ov2685", "@block720"},
       kExitFailure,
       "ov2685: the library offers no StatsParse"},
      {"white_balance_not_offered",
       {"white-balance", "imx219", "1", "1", "1"},
       kExitFailure,
       "imx219: the library offers no FillAutoWhiteBalanceSettings"},
  };
  // A map that passes 11 pre-settings to a list of 10: every exposure plug-in reports failure.
  for (const std::string& module : exposureModules()) {
    cases.push_back({module + "_list_failed",
                     {"expose", module, "--gain", "2", "--map", "@eleven" + module},
                     kExitFailure,
                     module + ": FillExposureSettings reported failure (result 0); the list holds "
                              "0 entries; the register map passes 11 pre-settings and 0 "
                              "post-settings, its lists hold 10"});
  }
  return cases;
}

class CameraHostBadInput : public testing::TestWithParam<BadInputCase> {};

// A complete map of `module` with the first exposure address given as `exposure` (raw JSON) and
// `extra` keys after the rest.
std::string mapText(const std::string& module, const std::string& exposure,
                    const std::string& extra = "") {
  std::string text = shippedMapWith(module, {{"exposureAddress", nullptr}}).dump();
  text.pop_back();
  return text + ", \"exposureAddress\": " + exposure + extra + "}";
}

// Bytes of no format, as a file overwritten by mistake: fixed, so every run sees the same.
std::string randomBytes() {
  std::mt19937 engine(30);
  std::string bytes(4096, '\0');
  for (char& byte : bytes) byte = static_cast<char>(engine() & 0xFF);
  return bytes;
}

// The file behind "@name", made in `dir`.
std::string makeResource(const std::string& name, const ScratchDir& dir) {
  const std::map<std::string, std::function<std::string()>> maps = {
      {"malformed", [] { return R"({"exposureAddress": "0x0202",)"; }},
      {"nomodule", [] { return R"({"exposureAddress":"0202"})"; }},
      {"partial", [] { return R"({"module": "imx586", "exposureAddress": "0x0202"})"; }},
      {"other", [] { return R"({"module": "ov2685"})"; }},
      {"decimal", [] { return mapText("imx586", "\"202\""); }},
      {"leadingzero", [] { return mapText("imx586", "\"0202\""); }},
      {"duplicate", [] { return mapText("imx586", "\"0x0202\"", R"(, "exposureAddress": 514)"); }},
      {"typo", [] { return mapText("imx586", "\"0x0202\"", R"(, "exposureAdress": 1)"); }},
      {"deeparrays", [] { return std::string(100000, '[') + std::string(100000, ']'); }},
      {"deepobjects", [] { return R"({"a": {"b": {"c": {"d": 1}}}})"; }},
      {"deepentry",
       [] {
         return mapText(
             "imx586", "\"0x0202\"",
             ",\n \"description\": \"[[[[{{{{ brackets in a string count for nothing\",\n"
             " \"preSettings\": [{\"address\": [1], \"data\": 1}]");
       }},
      {"overflow", [] { return mapText("imx586", "1e999"); }},
      {"auxoverflow",
       [] {
         return mapText("imx586", "\"0x0202\"",
                        R"(, "preSettings": [{"address": 1, "data": 2, "auxWord": -1e999}])");
       }},
      {"nulkey", [] { return mapText("imx586", "\"0x0202\"", R"(, "exposure\u0000Address": 1)"); }},
      {"longkey",
       [] { return mapText("imx586", "\"0x0202\"", ", \"" + std::string(70000, 'k') + "\": 1"); }},
      // (Built by appending: chains of + on strings trip GCC 12's -Wrestrict at -O3.)
      {"longdecimal",
       [] { return mapText("imx586", std::string("\"").append(50000, '1').append("\"")); }},
      {"nulthengarbage",
       [] {
         std::string text = shippedMapWith("imx586", json::object()).dump(2);
         return text.append("\0garbage \x01\x9C after the map", 25);
       }},
      {"nulthensecond",
       [] {
         const std::string map = shippedMapWith("imx586", json::object()).dump(2);
         std::string text = map;
         return text.append(1, '\0').append(map);
       }},
      {"randombytes", randomBytes},
      {"wideaddress", [] { return mapText("imx586", "65536"); }},
      {"widestaddress", [] { return mapText("imx586", "\"0xFFFFFFFF\""); }},
      {"wideentry",
       [] {
         return shippedMapWith("imx586", json::parse(R"({"preSettings": [
                                   {"address": "0x10000", "data": 1}]})"))
             .dump();
       }},
      {"widedatum",
       [] {
         return shippedMapWith("imx586", json::parse(R"({"postSettings": [
                                   {"address": "0x0104", "data": 256}]})"))
             .dump();
       }},
      {"highbyte", [] { return std::string("{\xFF\"module\": \"imx586\"}"); }},
      {"tabinstring", [] { return std::string("{\"module\": \"imx\t586\"}"); }},
  };
  if (const auto map = maps.find(name); map != maps.end()) {
    return dir.file(name + ".json", map->second());
  }
  if (name.starts_with("eleven")) {  // "eleven<module>"
    const std::string module = name.substr(std::string("eleven").size());
    return dir.file(name + ".json", shippedMapWith(module, {{"preSettingsCount", 11}}).dump());
  }
  if (name == "empty") return dir.path();
  if (name == "foreign") {  // the first 64 bytes of a library for the other processor
    std::filesystem::create_directories(dir.path() + "/foreign");
    dir.file("foreign/libsensor_imx586.so",
             tools::sharedObjectHeader(ELFCLASS64, ELFDATA2LSB, tools::otherProcessor()));
    return dir.path() + "/foreign";
  }
  // The built IMX586 plug-in cut to its first bytes, as a copy that stopped short.
  const std::map<std::string, std::size_t> cuts = {
      {"cut", 4096}, {"cutheaders", 100}, {"cutelf", 40}};
  if (const auto cut = cuts.find(name); cut != cuts.end()) {
    std::filesystem::create_directories(dir.path() + "/" + name);
    std::ifstream plugin(CAMERA_PLUGIN_DIR "/libsensor_imx586.so", std::ios::binary);
    std::string bytes(cut->second, '\0');
    plugin.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    dir.file(name + "/libsensor_imx586.so", bytes);
    return dir.path() + "/" + name;
  }
  if (name == "junk") {
    std::filesystem::create_directories(dir.path() + "/junk");
    dir.file("junk/libsensor_imx586.so", "not a shared library\n");
    return dir.path() + "/junk";
  }
  if (name == "fifo" || name == "fifodir") {
    std::filesystem::create_directories(dir.path() + "/fifodir");
    const std::string fifo = dir.path() + "/fifodir/libsensor_x.so";
    if (!std::filesystem::exists(fifo)) {
      EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    }
    return name == "fifo" ? fifo : dir.path() + "/fifodir";
  }
  if (name == "short") return dir.file("short.bin", "0123456789");
  if (name == "block720") return dir.file("block.bin", std::string(720, '\0'));
  if (name == "huge") {
    const std::string file = dir.file("huge.bin", "");
    std::filesystem::resize_file(file, std::uintmax_t(1) << 30);  // sparse: costs no disk
    return file;
  }
  ADD_FAILURE() << "no test resource @" << name;
  return name;
}

std::string resolve(const std::string& arg, const ScratchDir& dir) {
  std::string resolved = arg;
  for (std::size_t at = resolved.find('@'); at != std::string::npos;
       at = resolved.find('@', at + 1)) {
    std::size_t end = at + 1;
    while (end < resolved.size() && std::isalnum(static_cast<unsigned char>(resolved[end]))) ++end;
    const std::string path = makeResource(resolved.substr(at + 1, end - at - 1), dir);
    resolved.replace(at, end - at, path);
    at += path.size() - 1;
  }
  return resolved;
}

TEST_P(CameraHostBadInput, GivesAClearMessageAndTheRightExitStatusWithoutHanging) {
  const BadInputCase& c = GetParam();
  ScratchDir dir;
  std::vector<std::string> args;
  for (const std::string& arg : c.args) args.push_back(resolve(arg, dir));

  const tools::ChildRun run = tools::runChild(CAMERA_HOST_EXE, args, kDeadline, c.streams);
  EXPECT_FALSE(run.timedOut) << "camera-host did not finish within the deadline";
  EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
  if (!c.message.empty()) {
    EXPECT_EQ(run.err.rfind("camera-host: error: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(resolve(c.message, dir)), std::string::npos) << "stderr: " << run.err;
  } else {
    EXPECT_EQ(run.err.find("error"), std::string::npos) << run.err;
  }
  if (c.exitStatus == kExitBadInput) {
    EXPECT_EQ(run.out, "");
  }
  if (c.out && *c.out) {
    EXPECT_NE(run.out.find(resolve(c.out, dir)), std::string::npos) << "stdout: " << run.out;
  } else if (c.out) {
    EXPECT_EQ(run.out, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CameraHostBadInput, testing::ValuesIn(badInputCases()),
                         [](const auto& param) { return param.param.name; });

TEST(CameraHostHelp, DescribesCommandsOptionsAndExitStatus) {
  const tools::ChildRun run = runCameraHost({"--help"});
  EXPECT_EQ(run.exitStatus, 0);
  for (const char* part : {"USAGE", "COMMANDS", "OPTIONS", "REGISTER MAP FILES", "EXIT STATUS",
                           "--plugin-dir DIR", "--version", "  2  bad input", CAMERA_PLUGIN_DIR}) {
    EXPECT_NE(run.out.find(part), std::string::npos) << part;
  }
}

}  // namespace
