// Transcript files: what is written reads back case for case, the instance sizes of other
// architectures survive a recording, and a damaged baseline is refused by name.
#include "transcript_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "library_drivers.h"
#include "tool_common/exit_status.h"

namespace behaviour {
namespace {

// Each test gets its own directory in the temp directory, named by process id and test name, so
// concurrent runs and separate tests do not share files; the directory is removed both before and
// after the test.
class TranscriptFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("behaviour-files-" + std::to_string(getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clearing first leaves no files from an earlier run, and most tests then hand writeTranscript
    // a directory that does not exist yet.
    std::filesystem::remove_all(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Builds one library transcript per driver. Each holds an entries case and a case whose lines
  // carry a run-encoded table, an empty printed line and an escaped tab, and all of these must
  // read back unchanged.
  static Transcript sample(int64_t size) {
    Transcript transcript;
    for (const LibraryDriver& driver : libraryDrivers()) {
      transcript.libraries.push_back(LibraryTranscript{
          driver.name,
          {Case{"entries", {"entries found x"}},
           Case{"a/1", {"a/1 call -> 0", "  table 1*2 3f800000*128", "  > ", "  > \\tline"}}},
          ""});
    }
    transcript.instanceSize = size;
    return transcript;
  }

  std::filesystem::path dir_;
};

TEST_F(TranscriptFiles, ReadBackCaseForCase) {
  const Transcript written = sample(1000);
  writeTranscript(written, dir_.string());
  // Reading back must keep the library order, the case ids and every line, and must file the
  // instance size under the running architecture.
  const Baseline read = readBaseline(dir_.string());
  ASSERT_EQ(read.transcript.libraries.size(), written.libraries.size());
  for (std::size_t i = 0; i < written.libraries.size(); ++i) {
    const auto& cases = read.transcript.libraries[i].cases;
    ASSERT_EQ(cases.size(), 2u);
    EXPECT_EQ(cases[1].id, "a/1");
    EXPECT_EQ(cases[1].lines, written.libraries[i].cases[1].lines);
  }
  EXPECT_EQ(read.instanceSizes.at(runningArchitecture()), 1000);
}

TEST_F(TranscriptFiles, KeepsTheInstanceSizesOfOtherArchitectures) {
  std::filesystem::create_directories(dir_);
  // A size recorded for another architecture before the write must still be there after it, next
  // to the size just written.
  std::ofstream(dir_ / "architectures.txt") << "instance-size elsewhere 77\n";
  writeTranscript(sample(1000), dir_.string());
  const Baseline read = readBaseline(dir_.string());
  EXPECT_EQ(read.instanceSizes.at("elsewhere"), 77);
  EXPECT_EQ(read.instanceSizes.at(runningArchitecture()), 1000);
}

TEST_F(TranscriptFiles, RefusesADamagedBaselineByName) {
  writeTranscript(sample(1000), dir_.string());
  // An instance-size line without its number damages the architecture file.
  std::ofstream(dir_ / "architectures.txt") << "instance-size aarch64\n";
  EXPECT_THROW(readBaseline(dir_.string()), tools::BadInput);

  // The second check starts from a fresh baseline, so only the removed library file is at fault.
  std::filesystem::remove_all(dir_);
  writeTranscript(sample(1000), dir_.string());
  std::filesystem::remove(dir_ / "sensor_ov2685.txt");
  try {
    readBaseline(dir_.string());
    ADD_FAILURE() << "a missing library file was accepted";
  } catch (const tools::BadInput& error) {
    EXPECT_NE(std::string(error.what()).find("sensor_ov2685.txt"), std::string::npos);
  }
  // A directory that was never written is refused too.
  EXPECT_THROW(readBaseline((dir_ / "nothing").string()), tools::BadInput);
}

TEST_F(TranscriptFiles, RefusesALibraryFileWithoutCases) {
  writeTranscript(sample(1000), dir_.string());
  Transcript cut = sample(1000);
  cut.libraries[1].cases.clear();  // its header and legend alone
  // The file is rewritten in the form the writer itself produces, so the refusal comes from the
  // missing cases and not from a malformed header.
  std::ofstream(dir_ / "sensor_imx586.txt") << libraryFileText(cut.libraries[1]);
  try {
    readBaseline(dir_.string());
    ADD_FAILURE() << "a library file without cases was accepted";
  } catch (const tools::BadInput& error) {
    EXPECT_NE(std::string(error.what()).find("sensor_imx586.txt: holds no cases"),
              std::string::npos)
        << error.what();
  }
}

// A file that does not read as a transcript is damaged: refused naming the file and the line,
// with none of its bytes in the message.
TEST_F(TranscriptFiles, RefusesADamagedFileNamingTheLine) {
  const std::string header = "# Behaviour transcript of libdeflicker.\n";
  // Each row pairs a file text with the part of the message that must follow "libdeflicker.txt, ".
  // In the third row "entries found " is 14 characters long, so the bad byte sits at column 15,
  // counting from 1.
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {header + "entries found x\n  line cut sho",
       "line 3: cut short: the file ends inside the line"},
      {header + "entries found x\n\x01\x9c binary", "line 3: not text (byte 0x01 at column 1)"},
      {header + "entries found \xff\n", "line 2: not text (byte 0xFF at column 15)"},
      {"# Behaviour transcript of sensor_imx586.\nentries found x\n",
       "line 1: not the transcript header \"# Behaviour transcript of libdeflicker.\""},
      {"entries found x\n", "line 1: not the transcript header"},
      {header + "entries found x\na/1 call -> 0\n  x\na/1 call -> 1\n",
       "line 5: case a/1 again (first at line 3)"},
      {header + "entries\n", "line 2: not a case line \"<case> <call>\""},
      {header + " a/1 call -> 0\n", "line 2: not a case line"},
      {header + "  stray continuation\n", "line 2: continuation line before any case"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir_);
    writeTranscript(sample(1000), dir_.string());
    // Binary mode keeps the row's bytes exactly as written, while the other library files stay
    // intact from the fresh baseline.
    std::ofstream(dir_ / "libdeflicker.txt", std::ios::binary | std::ios::trunc) << c.text;
    try {
      readBaseline(dir_.string());
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const tools::BadInput& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find("libdeflicker.txt, " + c.message), std::string::npos) << message;
      // The message must hold only printable ASCII, so any bytes taken from the file can appear in
      // it only as hex.
      EXPECT_TRUE(std::all_of(message.begin(), message.end(), [](char ch) {
        return ch >= 0x20 && ch < 0x7f;
      })) << message;
    }
  }
}

TEST_F(TranscriptFiles, RefusesALineOutsideACase) {
  writeTranscript(sample(1000), dir_.string());
  // A file holding nothing but a continuation line, with no header at all, is refused.
  std::ofstream(dir_ / "libdeflicker.txt") << "  stray continuation\n";
  EXPECT_THROW(readBaseline(dir_.string()), tools::BadInput);
}

}  // namespace
}  // namespace behaviour
