// flicker-sim end to end against the built libdeflicker. The default scene (a 50 Hz lamp, 30
// frames per second) must be detected as 100 Hz flicker, and the ideal 128-band gains must cut
// the measured banding by at least 15 dB, a check of the measurement itself; the library's own
// change of banding is reported, not asserted. Beyond that: without flicker no run is locked, a
// condition's change_db is the same in a single run and in the matrix, the JSON carries its
// fields, and bad input is refused by name with exit status 2.
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tool_common/child_process.h"
#include "tool_common/directories.h"
#include "tool_common/elf_header.h"
#include "tool_common/exit_status.h"

namespace {

using Json = nlohmann::json;

std::filesystem::path scratch(const char* name) {
  const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / name;
  std::filesystem::remove_all(path);
  return path;
}

// A run must end long before this; one that hangs (on a FIFO, say) fails instead of hanging.
constexpr std::chrono::seconds kDeadline{300};

// Runs the tool with the arguments, split at blanks (no test path has one).
tools::ChildRun runTool(const std::string& arguments) {
  std::vector<std::string> args;
  std::istringstream words(arguments);
  for (std::string word; words >> word;) args.push_back(word);
  const tools::ChildRun run = tools::runChild(FLICKER_SIM_PROGRAM, args, kDeadline);
  EXPECT_FALSE(run.timedOut) << arguments;
  return run;
}

Json runJson(const std::string& arguments) {
  const tools::ChildRun run = runTool(arguments + " --json");
  EXPECT_EQ(run.exitStatus, 0) << arguments << "\n" << run.err;
  return Json::parse(run.out, nullptr, false);
}

const char* const kRunFields[] = {
    "mains_hz",       "fps",         "exposure_us",     "readout_share",
    "band_amplitude", "gain_offset", "true_banding_hz", "peak_hz",
    "label_hz",       "detection",   "before_db",       "library_db",
    "ideal_db",       "change_db",   "ideal_change_db", "phase_error_deg"};

TEST(FlickerSimEndToEnd, DefaultSceneIsDetectedAndIdealGainsCutTheBanding) {
  const std::filesystem::path out = scratch("flicker-sim-e2e");
  const Json run = runJson("--out " + out.string());
  ASSERT_TRUE(run.is_object());
  for (const char* field : kRunFields) EXPECT_TRUE(run.contains(field)) << field;
  EXPECT_EQ(run["label_hz"], 100.0);
  EXPECT_EQ(run["detection"], "locked");
  EXPECT_LE(run["ideal_change_db"].get<double>(), -15.0);
  EXPECT_DOUBLE_EQ(run["change_db"].get<double>(),
                   run["library_db"].get<double>() - run["before_db"].get<double>());
  std::printf("default scene: %s\n", run.dump().c_str());
  for (const char* file : {"comparison.png", "profile.png", "frames.csv"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(out / file)) << file;
  }
}

TEST(FlickerSimEndToEnd, WithoutFlickerNoRunIsLocked) {
  const Json single = runJson("--depth 0 --no-images --out " + scratch("flicker-sim-d0").string());
  EXPECT_EQ(single["detection"], "no-flicker");
  const Json matrix = runJson(
      "--matrix --depth 0 --matrix-fps 30 --matrix-exposures-us 1000,6000 --matrix-readout 0.6 "
      "--measured-frames 5 --no-images");
  ASSERT_TRUE(matrix.contains("conditions") && matrix.contains("summary"));
  for (const Json& condition : matrix["conditions"]) {
    EXPECT_EQ(condition["detection"], "no-flicker") << condition.dump();
  }
  EXPECT_EQ(matrix["summary"]["locked"], 0);
  EXPECT_EQ(matrix["summary"]["helped"], 0);
}

TEST(FlickerSimEndToEnd, ChangeIsTheSameInASingleRunAndInTheMatrix) {
  const Json single =
      runJson("--mains 50 --fps 30 --exposure-us 6000 --readout-share 0.6 --no-images --out " +
              scratch("flicker-sim-one").string());
  const Json matrix = runJson(
      "--matrix --matrix-mains 50 --matrix-fps 30 --matrix-exposures-us 6000 "
      "--matrix-readout 0.6 --no-images");
  ASSERT_EQ(matrix["conditions"].size(), 1u);
  const Json& condition = matrix["conditions"][0];
  EXPECT_DOUBLE_EQ(single["change_db"].get<double>(), condition["change_db"].get<double>());
  EXPECT_DOUBLE_EQ(single["band_amplitude"].get<double>(),
                   condition["band_amplitude"].get<double>());
  EXPECT_EQ(single["detection"], condition["detection"]);
  for (const char* field : kRunFields) EXPECT_TRUE(condition.contains(field)) << field;
  for (const char* field :
       {"conditions", "locked", "helped", "harmed", "neutral", "median_change_db"}) {
    EXPECT_TRUE(matrix["summary"].contains(field)) << field;
  }
}

TEST(FlickerSimEndToEnd, MatrixWritesItsTableCsvAndHeatMap) {
  const std::filesystem::path out = scratch("flicker-sim-matrix");
  const std::filesystem::path csv = out / "table.csv";
  std::filesystem::create_directories(out);
  const tools::ChildRun run = runTool(
      "--matrix --matrix-mains 50,60 --matrix-fps 30 --matrix-exposures-us 1000 "
      "--matrix-readout 0.5 --measured-frames 5 --out " +
      out.string() + " --matrix-csv " + csv.string());
  std::printf("%s", run.out.c_str());
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("change_db"), std::string::npos);
  EXPECT_NE(run.out.find("# summary: 2 conditions"), std::string::npos);
  std::ifstream file(csv);
  std::string line;
  int lines = 0;
  while (std::getline(file, line)) ++lines;
  EXPECT_EQ(lines, 3);  // header and two conditions
  EXPECT_TRUE(std::filesystem::is_regular_file(out / "matrix.png"));
}

// The words of `arguments`, split at blanks (no test path has one).
std::vector<std::string> words(const std::string& arguments) {
  std::vector<std::string> args;
  std::istringstream stream(arguments);
  for (std::string word; stream >> word;) args.push_back(word);
  return args;
}

// CRC-32 of PNG chunks (polynomial 0xEDB88320).
uint32_t crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string bigEndian(uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

// (Strings are built by appending: chains of + on strings trip GCC 12's -Wrestrict at -O3.)
std::string pngChunk(const std::string& type, const std::string& data) {
  std::string typed = type;
  typed.append(data);
  std::string chunk = bigEndian(static_cast<uint32_t>(data.size()));
  chunk.append(typed).append(bigEndian(crc32(typed)));
  return chunk;
}

// A small PNG file whose header declares width x height 8-bit grey pixels: a decoder that
// trusted the header would allocate for all of them.
std::string pngDeclaring(uint32_t width, uint32_t height) {
  std::string header = bigEndian(width);
  header.append(bigEndian(height)).append(std::string("\x08\0\0\0\0", 5));
  const std::string emptyDeflate("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  png.append(pngChunk("IHDR", header)).append(pngChunk("IDAT", emptyDeflate));
  png.append(pngChunk("IEND", ""));
  return png;
}

std::string fileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string fileWith(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

// "1,1.5,2,...": `count` distinct frame rates from 1 on.
std::string manyFrameRates(int count) {
  std::string list = "1";
  for (int i = 1; i < count; ++i) list.append(",").append(std::to_string(1.0 + 0.5 * i), 0, 6);
  return list;
}

// "1,2,...,count".
std::string countTo(int count) {
  std::string list = "1";
  for (int i = 2; i <= count; ++i) list.append(",").append(std::to_string(i));
  return list;
}

// "30,30,...": `count` entries of `entry`.
std::string repeated(const std::string& entry, int count) {
  std::string list = entry;
  for (int i = 1; i < count; ++i) list.append(",").append(entry);
  return list;
}

struct RefusedCase {
  std::vector<std::string> args;
  int status;
  std::string message;
  tools::ChildStreams streams = {};
};

// Each must be refused before the run, so a few seconds is plenty even under the sanitizers; a
// refusal that takes longer has started the work it should have refused.
constexpr std::chrono::seconds kRefusalDeadline{60};

TEST(FlickerSimEndToEnd, BadInputIsRefusedByName) {
  const std::filesystem::path dir = scratch("flicker-sim-refused");
  std::filesystem::create_directories(dir);
  const std::filesystem::path fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = fileWith(dir / "huge.png", pngDeclaring(46000, 46000));
  const std::string vast = fileWith(dir / "vast.png", pngDeclaring(100000, 100000));
  const std::string tall = fileWith(dir / "tall.png", pngDeclaring(1, 67108864));
  const std::string wide = fileWith(dir / "wide.png", pngDeclaring(2147483647, 1));
  const std::string empty = fileWith(dir / "empty.png", pngDeclaring(0, 5));
  const std::string justWider = fileWith(dir / "just-wider.png", pngDeclaring(8193, 1));
  const std::string foreign =
      fileWith(dir / "libforeign.so",
               tools::sharedObjectHeader(ELFCLASS64, ELFDATA2LSB, tools::otherProcessor()));
  // The built library cut short, as a copy that stopped early.
  const std::string library = fileBytes(DEFLICKER_LIBRARY);
  const std::string cut = fileWith(dir / "trunc_deflicker.so", library.substr(0, 4096));
  const std::string cutHeaders = fileWith(dir / "cut_headers.so", library.substr(0, 100));
  const tools::ChildStreams stdoutClosed{tools::ChildStream::Closed, tools::ChildStream::Captured};
  const tools::ChildStreams bothClosed{tools::ChildStream::Closed, tools::ChildStream::Closed};
  const tools::ChildStreams stdoutFull{tools::ChildStream::Full, tools::ChildStream::Captured};
  const std::string oneCondition =
      "--matrix --matrix-mains 50 --matrix-fps 30 --matrix-exposures-us 1000 --matrix-readout 0.6 "
      "--measured-frames 5 --no-images ";
  const std::string longValue(100000, '9');
  std::vector<RefusedCase> cases = {
      {words("--library /nonexistent/libdeflicker.so"), 1,
       "cannot load /nonexistent/libdeflicker.so"},
      {words("--library " + foreign), 1,
#if defined(__aarch64__)
       "the file is an x86_64 (EM_X86_64) library; this tool runs on aarch64"},
#else
       "the file is an aarch64 (EM_AARCH64) library; this tool runs on x86_64"},
#endif
      // A library cut short would be mapped past the end of its file and crash the process with
      // SIGBUS: it is refused by name, in either mode.
      {words("--library " + cut), 1,
       "cannot load " + cut + ": the file is damaged: its loadable segment"},
      {words(oneCondition + "--library " + cutHeaders), 1,
       "cannot load " + cutHeaders + ": the file is damaged: its program header table"},
      // A library whose deflicker_init never returns: the run gives up at the deadline and names
      // the library and the entry point, in either mode.
      {words("--json --no-images --call-timeout 1 --library " STUCK_DEFLICKER_LIBRARY), 1,
       STUCK_DEFLICKER_LIBRARY ": deflicker_init did not return within 1 s (--call-timeout sets "
                               "the deadline)"},
      {words(oneCondition + "--json --call-timeout=1 --library " STUCK_DEFLICKER_LIBRARY), 1,
       ": deflicker_init did not return within 1 s"},
      {words("--call-timeout 0"), 2,
       "--call-timeout \"0\": must be a whole number of seconds from 1 to 3600"},
      {words("--call-timeout 1e300"), 2,
       "--call-timeout \"1e300\": must be a whole number of seconds from 1 to 3600"},
      {words("--frobnicate"), 2, "unknown option \"--frobnicate\""},
      {words("--grid 50x16"), 2, "--grid"},
      {words("--scene /nonexistent.png"), 2, "--scene"},
      {words("--scene " + fifo.string()), 2, "--scene"},
      {words("--scene " + huge), 2,
       "declares 46000x46000 pixels (2116000000); a scene has at most 67108864"},
      {words("--scene " + vast), 2, "declares 100000x100000 pixels"},
      // Sides the decoder would refuse with a message of its own ("Invalid IHDR data"): the
      // scene's rule names them first.
      {words("--scene " + tall), 2,
       "declares 1x67108864 pixels (67108864); a scene has at most 67108864 (8192x8192), 1 to "
       "8192 on each side"},
      {words("--scene " + wide), 2, "declares 2147483647x1 pixels (2147483647); a scene has"},
      {words("--scene " + empty), 2, "declares 0x5 pixels (0); a scene has at most"},
      {words("--scene " + justWider), 2, "declares 8193x1 pixels (8193)"},
      {words("--mains-phase nan"), 2, "--mains-phase"},
      {words("--noise nan"), 2, "--noise"},
      {words("--image-frame 1000 --frames 60"), 2, "--image-frame"},
      {words("--line-time-us 0"), 2, "--line-time-us"},
      {words("--matrix --measured-frames 0"), 2, "--measured-frames"},
      {words("--matrix --fps 30"), 2, "--fps"},
      {words("--matrix --matrix-csv " + fifo.string()), 2, "--matrix-csv"},
      {words("--matrix --matrix-csv " + (dir / "none").string() + "/table.csv"), 2, "--matrix-csv"},
      {words("--out " + fifo.string()), 2, "--out"},
      {words("--out /dev/null/flicker-sim-out"), 2,
       "cannot create --out /dev/null/flicker-sim-out"},
      {words("--frames 60 --measured-frames 5 --out /proc/flicker-sim-out"), 2,
       "cannot create --out /proc/flicker-sim-out"},
      // Standard output closed or full, in every mode: exit 1, never a silent success.
      {words("--json --no-images"), 1, "standard output is closed", stdoutClosed},
      {words("--no-images --frames 60 --measured-frames 5"), 1, "standard output is closed",
       stdoutClosed},
      {words(oneCondition), 1, "standard output is closed", stdoutClosed},
      {words(oneCondition + "--library-log"), 1, "standard output is closed", stdoutClosed},
      {words("--json --no-images"), 1, "", bothClosed},
      {words("--help"), 1, "cannot write standard output: No space left on device", stdoutFull},
      {words("--version"), 1, "cannot write standard output: No space left on device", stdoutFull},
      // Two outputs on one stream.
      {words(oneCondition + "--json --matrix-csv /dev/stdout"), 2,
       "--matrix-csv /dev/stdout is standard output, which carries the JSON report (--json)"},
      {words(oneCondition + "--json --matrix-csv /dev/fd/1"), 2, "is standard output"},
      {words("--matrix --matrix-csv " + (dir / "out").string() + "/matrix.png --out " +
             (dir / "out").string()),
       2, "is the heat map the run draws (matrix.png in --out)"},
      // Values the library would refuse, and windows the run cannot hold.
      {words("--fps 4.9e-324"), 2, "--fps \"4.9e-324\": must be a frame rate from 1 to 1000"},
      {words("--fps 1e-400"), 2, "--fps \"1e-400\": must be a frame rate from 1 to 1000"},
      {words("--matrix --matrix-fps 1e-300"), 2, "--matrix-fps \"1e-300\": must be a list"},
      {words("--freq-resolution 1e-300"), 2,
       "--freq-resolution \"1e-300\": must be a number from 0.01 to 10000 Hz"},
      {words("--freq-resolution 0.01"), 2,
       "the library's detection window would take an FFT of 131072 samples, more than the 65536"},
      {words("--freq-resolution 0.05"), 2,
       "--frames 400 is too few: the first table from a result comes with frame 615"},
      {words("--min-frames 1000"), 2, "(a detection window of 1000 frames, --min-frames)"},
      {words("--matrix --freq-resolution 0.05 --no-images"), 2,
       "matrix case 50 Hz mains, 15 fps, exposure 1000 us, readout 0.25: --freq-resolution 0.05 "
       "Hz needs an observation of more than 20 s"},
      {words("--measured-frames 1000 --frames 10"), 2,
       "--frames 10 is too few: the first table from a result comes with frame 20 at the "
       "earliest (a detection window of 20 frames), and --measured-frames 1000 follow it; give "
       "--frames 1021 or more"},
      // Exposures no sensor has: the statistics carry whole microseconds, and below one the
      // light model's fit has nothing to fit (a negative offset, NaN figures).
      {words("--exposure-us 1e-10"), 2,
       "--exposure-us \"1e-10\": must be a time from 1 to 1000000 us"},
      {words("--exposure-us 1e-14"), 2, "--exposure-us \"1e-14\": must be a time from 1"},
      {words("--exposure-us 4.9e-324"), 2, "--exposure-us \"4.9e-324\": must be a time from 1"},
      {words("--exposure-us 0.999"), 2, "--exposure-us \"0.999\": must be a time from 1"},
      {words("--matrix --matrix-exposures-us 1e-10,1000"), 2,
       "--matrix-exposures-us \"1e-10,1000\": must be a list of times from 1 us"},
      {words("--matrix --matrix-exposures-us 1000,4.9e-324"), 2,
       "--matrix-exposures-us \"1000,4.9e-324\": must be a list of times from 1 us"},
      // Rows whose exposure times cannot carry the banding's fit: every figure would be NaN.
      {words("--size 4x4 --grid 1x1"), 2,
       "the banding cannot be measured: the exposure times of the 4 sensor rows (--size, read out "
       "over --readout-share or --line-time-us) take fewer than three distinct phases of the 100 "
       "Hz flicker"},
      {words("--size 4x2 --grid 1x1"), 2, "the 2 sensor rows"},
      {words("--size 4x3 --grid 1x1 --readout-share 0.01"), 2,
       "cover too little of a period of the 100 Hz flicker: its fit would take the rows' noise"},
      {words("--matrix --size 4x4 --grid 1x1 --no-images"), 2,
       "matrix case 50 Hz mains, 15 fps, exposure 1000 us, readout 0.60: the banding cannot be "
       "measured"},
      {words("--mains 55"), 2, "--mains \"55\": must be 50, 60 or 90 Hz"},
      {words("--matrix --matrix-mains 50,55"), 2, "--matrix-mains \"50,55\": must be a list of 50"},
      // Bounded matrices, each condition once.
      {words("--matrix --matrix-fps 30,30"), 2, "\"30\" repeats an entry"},
      {words("--matrix --matrix-readout 0.6,0.60"), 2, "\"0.60\" repeats an entry"},
      {words("--matrix --matrix-exposures-us period,1period"), 2, "\"1period\" repeats an entry"},
      {{"--matrix", "--matrix-fps", repeated("30", 25000)},
       2,
       "(74999 bytes): \"30\" repeats an entry"},
      {{"--matrix", "--matrix-exposures-us", countTo(20000)},
       2,
       "the matrix would run 480000 conditions (2 mains x 4 frame rates x 20000 exposures"},
      {{"--matrix", "--matrix-fps", manyFrameRates(1999)},
       2,
       "the matrix would run 35982 conditions (2 mains x 1999 frame rates x 3 exposures x 3 "
       "readout shares"},
      // The video written and the video read back.
      {words("--video " + fifo.string()), 2, "--video"},
      {words("--video " + (dir / "none").string() + "/video.raw"), 2, "--video"},
      {words("--video-format i420"), 2, "--video-format applies only with --video or --processed"},
      {words("--video v.raw --video-format yuy2"), 2, "--video-format"},
      {words("--matrix --video v.raw"), 2, "--video applies to a single run"},
      {words("--processed " + fifo.string()), 2, "--processed"},
      {words("--processed /nonexistent.raw"), 2, "--processed"},
      {words("--video /dev/stdout"), 2,
       "--video /dev/stdout is standard output, which carries the report"},
      {words("--video " + (dir / "same.raw").string() + " --processed " +
             (dir / "same.raw").string()),
       2, "is the video --processed reads"},
      {words("--video " + (dir / "out").string() + "/frames.csv --out " + (dir / "out").string()),
       2, "is frames.csv, which the run writes into --out"},
      // Values shown escaped and shortened; empty values refused.
      {{"--fps", longValue}, 2, "--fps \"" + longValue.substr(0, 64) + "\u2026\" (100000 bytes)"},
      {{"--timestamp", "noon\n\x1b[2J"}, 2, "--timestamp \"noon\\n\\x1B[2J\""},
      {{"--out", ""}, 2, "--out needs a value, not \"\""},
      {{""}, 2, "argument 1 is empty"},
  };
  // A directory that takes no files, refused before the run (there is one where even root may
  // not write: /sys).
  try {
    tools::requireWritableDirectory("/sys/kernel", "--out");
  } catch (const tools::BadInput&) {
    cases.push_back({words("--out /sys/kernel"), 2, "--out /sys/kernel: cannot write into it"});
  }
  for (const RefusedCase& c : cases) {
    const std::string shown = c.args.empty() ? "" : c.args.front().substr(0, 40);
    const tools::ChildRun run =
        tools::runChild(FLICKER_SIM_PROGRAM, c.args, kRefusalDeadline, c.streams);
    EXPECT_FALSE(run.timedOut) << shown;
    EXPECT_EQ(run.exitStatus, c.status) << shown << "\n" << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << shown << "\n" << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), c.message.empty() ? 0 : 1)
        << run.err;
    // Refused before the run: no report, no frame simulated.
    EXPECT_EQ(run.out, "") << shown;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "out")) << "a refused run made its directory";
}

// The shortest exposure a run takes, and a few rows that carry the banding's fit: every figure is
// a number.
TEST(FlickerSimEndToEnd, EveryFigureOfARunAtTheEdgesIsANumber) {
  for (const char* edge : {"--exposure-us 1", "--exposure-us 1 --mains 90 --fps 1 --frames 100",
                           "--size 4x3 --grid 1x1", "--readout-share 0.05"}) {
    const Json run =
        runJson(std::string(edge) + " --no-images --out " + scratch("flicker-sim-edge").string());
    for (const char* field : {"band_amplitude", "gain_offset", "before_db", "library_db",
                              "ideal_db", "change_db", "ideal_change_db"}) {
      EXPECT_TRUE(run[field].is_number()) << edge << ": " << field << " " << run[field];
    }
    EXPECT_GT(run["gain_offset"].get<double>(), 0.0) << edge;
  }
}

// Progress goes to standard error where a person watches it, a terminal, and is erased when the
// work ends; a run for a script (--json) and standard error into a file show none.
TEST(FlickerSimEndToEnd, ShowsProgressOnATerminalOnly) {
  const std::string out = scratch("flicker-sim-progress").string();
  const std::string matrix =
      "--matrix --matrix-mains 50,60 --matrix-fps 30 --matrix-exposures-us 1000 "
      "--matrix-readout 0.6 --measured-frames 5 --no-images";
  const tools::ChildStreams onTerminal{tools::ChildStream::Captured, tools::ChildStream::Terminal};
  struct Case {
    std::string arguments;
    tools::ChildStreams streams;
    std::vector<std::string> shown;  // empty: nothing on standard error
  };
  const Case cases[] = {
      {"--no-images --quiet-library --out " + out,
       onTerminal,
       {"flicker-sim: frame 1 of 51, about ", " left"}},
      {matrix,
       onTerminal,
       {"flicker-sim: condition 0 of 2, time left unknown",
        "flicker-sim: condition 1 of 2, about "}},
      {"--json --no-images --out " + out, onTerminal, {}},
      {matrix + " --json", onTerminal, {}},
      {"--no-images --quiet-library --out " + out, {}, {}},
  };
  for (const Case& c : cases) {
    const tools::ChildRun run =
        tools::runChild(FLICKER_SIM_PROGRAM, words(c.arguments), kDeadline, c.streams);
    EXPECT_EQ(run.exitStatus, 0) << c.arguments << "\n" << run.err;
    for (const std::string& text : c.shown) {
      EXPECT_NE(run.err.find(text), std::string::npos) << c.arguments << "\n" << run.err;
    }
    if (c.shown.empty()) {
      EXPECT_EQ(run.err, "") << c.arguments;
    } else {  // erased at the end: the line's start, and erased to its end
      EXPECT_TRUE(run.err.ends_with("\r\x1b[K")) << c.arguments << "\n" << run.err;
    }
  }
}

// --help and --version win over anything else on the command line.
TEST(FlickerSimEndToEnd, HelpWinsOverEverythingElse) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--bogus", "--help"}, {"--fps", "-h"}, {"", "--matrix", "--fps", "30", "--help"}}) {
    const tools::ChildRun run = tools::runChild(FLICKER_SIM_PROGRAM, args, kRefusalDeadline);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out.rfind("usage: flicker-sim", 0), 0u) << run.out.substr(0, 100);
    EXPECT_EQ(run.err, "");
  }
  const tools::ChildRun version =
      tools::runChild(FLICKER_SIM_PROGRAM, {"--version", "--bogus"}, kRefusalDeadline);
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.out.rfind("flicker-sim ", 0), 0u) << version.out;
}

// --matrix-csv goes through the checked writer: a device is written like a file, and a write
// that fails or a file that does not keep it is a failure of the system, after the run. (The
// child's standard output is a file here, which the writer opens anew: the table lands at its
// start, over the report.)
TEST(FlickerSimEndToEnd, MatrixCsvIsWrittenToDevicesAndChecked) {
  const std::string matrix =
      "--matrix --matrix-mains 50 --matrix-fps 30 --matrix-exposures-us 1000 "
      "--matrix-readout 0.6 --measured-frames 5 --no-images --matrix-csv ";
  const tools::ChildRun toStdout = runTool(matrix + "/dev/stdout");
  EXPECT_EQ(toStdout.exitStatus, 0) << toStdout.err;
  EXPECT_NE(toStdout.out.find("mains_hz,depth,fps,"), std::string::npos) << toStdout.out;
  EXPECT_EQ(runTool(matrix + "/dev/null").exitStatus, 0);
  const tools::ChildRun toFull = runTool(matrix + "/dev/full");
  EXPECT_EQ(toFull.exitStatus, 1);
  EXPECT_NE(toFull.err.find("--matrix-csv /dev/full: cannot write"), std::string::npos)
      << toFull.err;
  // A pseudo file takes every write and keeps a few bytes of them: the table is lost.
  const tools::ChildRun toPseudoFile = runTool(matrix + "/proc/self/comm");
  EXPECT_EQ(toPseudoFile.exitStatus, 1);
  EXPECT_NE(toPseudoFile.err.find("--matrix-csv /proc/self/comm: holds 0 bytes after"),
            std::string::npos)
      << toPseudoFile.err;
}

// --video holds every frame of the run in the layout GStreamer's rawvideoparse reads, and the
// report gives the line that reads it; a write that fails is a failure of the system.
TEST(FlickerSimEndToEnd, VideoHoldsEveryFrameOfTheRun) {
  const std::filesystem::path out = scratch("flicker-sim-video");
  std::filesystem::create_directories(out);
  struct Case {
    const char* format;
    uint64_t frame_bytes;  // 384 x 256 samples; I420 with two 192 x 128 chroma planes
  };
  for (const Case& c : {Case{"gray16-le", 384 * 256 * 2}, Case{"i420", 384 * 256 * 3 / 2}}) {
    const std::filesystem::path video = out / (std::string(c.format) + ".raw");
    const Json run = runJson("--no-images --video-format " + std::string(c.format) + " --video " +
                             video.string() + " --out " + out.string());
    ASSERT_TRUE(run.contains("video")) << run.dump();
    const Json& written = run["video"];
    EXPECT_EQ(written["frame_bytes"], c.frame_bytes);
    // The run ends with the last measured frame.
    const int frames = run["first_result_frame"].get<int>() + 1 + run["measured_frames"].get<int>();
    EXPECT_EQ(written["frames"], frames);
    EXPECT_EQ(std::filesystem::file_size(video), c.frame_bytes * static_cast<uint64_t>(frames));
    EXPECT_EQ(written["rawvideoparse"],
              "rawvideoparse format=" + std::string(c.format) +
                  " width=384 height=256 framerate=30/1 colorimetry=1:4:1:1");
  }
  const tools::ChildRun text = runTool("--no-images --quiet-library --video " +
                                       (out / "v.raw").string() + " --out " + out.string());
  EXPECT_EQ(text.exitStatus, 0) << text.err;
  EXPECT_NE(text.out.find("gst-launch-1.0 filesrc location=" + (out / "v.raw").string() +
                          " ! rawvideoparse format=gray16-le"),
            std::string::npos)
      << text.out;
  const tools::ChildRun toFull = runTool("--no-images --video /dev/full --out " + out.string());
  EXPECT_EQ(toFull.exitStatus, 1);
  EXPECT_NE(toFull.err.find("--video /dev/full: cannot write"), std::string::npos) << toFull.err;
}

// --processed measures a pipeline's frames with the run's own measure: the video itself, through
// no pipeline at all, has the banding the run measured before compensation; a file that is not
// made of the run's whole frames is refused.
TEST(FlickerSimEndToEnd, ProcessedVideoIsMeasuredLikeTheRun) {
  const std::filesystem::path out = scratch("flicker-sim-processed");
  std::filesystem::create_directories(out);
  const std::filesystem::path video = out / "video.raw";
  const Json written = runJson("--no-images --video " + video.string() + " --out " + out.string());
  const Json same = runJson("--processed " + video.string() + " --out " + out.string());
  ASSERT_TRUE(same.contains("pipeline")) << same.dump();
  EXPECT_DOUBLE_EQ(same["pipeline"]["before_db"].get<double>(), written["before_db"].get<double>());
  EXPECT_NEAR(same["pipeline"]["after_db"].get<double>(), written["before_db"].get<double>(), 1e-9);
  EXPECT_TRUE(std::filesystem::is_regular_file(out / "pipeline.png"));

  const std::filesystem::path cut = out / "cut.raw";
  std::filesystem::copy_file(video, cut);
  std::filesystem::resize_file(cut, std::filesystem::file_size(video) / 2 + 1);
  const tools::ChildRun partial = runTool("--processed " + cut.string() + " --out " + out.string());
  EXPECT_EQ(partial.exitStatus, 2);
  EXPECT_NE(partial.err.find("are not whole frames"), std::string::npos) << partial.err;
  std::filesystem::resize_file(cut, written["video"]["frame_bytes"].get<uint64_t>() * 3);
  const tools::ChildRun shorter = runTool("--processed " + cut.string() + " --out " + out.string());
  EXPECT_EQ(shorter.exitStatus, 2);
  EXPECT_NE(shorter.err.find("3 frames, but the run has"), std::string::npos) << shorter.err;
}

TEST(FlickerSimEndToEnd, HelpAndVersionAnswer) {
  const tools::ChildRun help = runTool("--help");
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_NE(help.out.find("EXIT STATUS"), std::string::npos);
  const tools::ChildRun version = runTool("--version");
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.out.rfind("flicker-sim ", 0), 0u) << version.out;
}

}  // namespace
