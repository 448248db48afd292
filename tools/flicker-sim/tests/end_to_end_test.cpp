// flicker-sim end to end against the built libdeflicker: the default scene (a 50 Hz lamp, 30
// frames per second) must be detected as 100 Hz flicker, and the ideal 128-band gains must cut
// the measured banding by at least 15 dB, a check of the measurement itself. The library's own
// before/after figures are printed, not asserted.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

struct ToolRun {
  int status = -1;
  std::string output;  // standard output and standard error
};

ToolRun runTool(const std::string& arguments) {
  const std::string command = std::string(FLICKER_SIM_PROGRAM) + " " + arguments + " 2>&1";
  ToolRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
  const int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

// The "result: key=value ..." line of a single run.
std::map<std::string, double> resultFields(const std::string& output) {
  std::map<std::string, double> fields;
  const size_t start = output.find("\nresult: ");
  if (start == std::string::npos) return fields;
  std::istringstream line(output.substr(start + 9, output.find('\n', start + 1) - start - 9));
  std::string pair;
  while (line >> pair) {
    const size_t equals = pair.find('=');
    if (equals != std::string::npos)
      fields[pair.substr(0, equals)] = std::stod(pair.substr(equals + 1));
  }
  return fields;
}

std::filesystem::path freshDirectory(const char* name) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / name;
  std::filesystem::remove_all(dir);
  return dir;
}

TEST(FlickerSimEndToEnd, DefaultSceneIsDetectedAndIdealGainsCutTheBanding) {
  const std::filesystem::path out = freshDirectory("flicker-sim-e2e");
  const ToolRun run = runTool("--out " + out.string());
  std::printf("%s", run.output.c_str());
  ASSERT_EQ(run.status, 0);
  const std::map<std::string, double> result = resultFields(run.output);
  ASSERT_TRUE(result.count("detected_hz") && result.count("before_db") && result.count("ideal_db"));
  EXPECT_EQ(result.at("detected_hz"), 100.0);
  EXPECT_GE(result.at("before_db") - result.at("ideal_db"), 15.0);
  for (const char* file : {"comparison.png", "profile.png", "frames.csv"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(out / file)) << file;
  }
}

TEST(FlickerSimEndToEnd, MatrixPrintsOneRowPerCase) {
  const std::filesystem::path csv = freshDirectory("flicker-sim-matrix.csv");
  const ToolRun run = runTool(
      "--matrix --matrix-mains 50,60 --matrix-fps 30 --matrix-exposures-us 1000 "
      "--matrix-readout 0.5 --measured-frames 5 --matrix-csv " +
      csv.string());
  std::printf("%s", run.output.c_str());
  ASSERT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("mains_hz"), std::string::npos);
  std::ifstream file(csv);
  std::string line;
  int lines = 0;
  while (std::getline(file, line)) ++lines;
  EXPECT_EQ(lines, 3);  // header and two cases
}

TEST(FlickerSimEndToEnd, BadInputFailsWithAMessage) {
  struct Case {
    const char* arguments;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"--library /nonexistent/libdeflicker.so", 2, "cannot load /nonexistent/libdeflicker.so"},
      {"--frobnicate", 1, "unknown option --frobnicate"},
      {"--grid 50x16", 1, "divide evenly"},
      {"--scene /nonexistent.png", 1, "cannot read PNG"},
  };
  for (const Case& c : cases) {
    const ToolRun run = runTool(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
}

}  // namespace
