// Reading and writing named files: only regular files are read, nothing blocks, and every
// write is checked through the close; directories are checked before a run and made for outputs.
#include "tool_common/checked_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tool_common/directories.h"

namespace tools {
namespace {

class CheckedFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(testing::TempDir()) /
           ("tool_common_files_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    std::ofstream(path("eight.bin"), std::ios::binary) << "01234567";
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string path(const char* name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

TEST_F(CheckedFiles, ReadsARegularFileWithinItsLimit) {
  EXPECT_EQ(readRegularFile(path("eight.bin"), "data file", 8), "01234567");
  InputFile file(path("eight.bin"), "data file");
  EXPECT_EQ(file.size(), 8u);
  EXPECT_NO_THROW(file.requireExactly(8, "a block is 8 bytes"));
}

struct ReadRefusal {
  const char* name;  // in the scratch directory, or an absolute path
  const char* words;
};

// Each is refused by name, before any byte is read: /dev/zero and a FIFO would otherwise never
// end or never start.
TEST_F(CheckedFiles, RefusesWhatIsNotARegularFileOrTooLarge) {
  const ReadRefusal cases[] = {
      {"/dev/zero", "data file /dev/zero: not a regular file (a character device)"},
      {"fifo", "fifo: not a regular file (a FIFO)"},
      {".", ": not a regular file (a directory)"},
      {"missing", "missing: cannot open: No such file or directory"},
      {"eight.bin", "eight.bin: holds 8 bytes; at most 4 are read"},
  };
  for (const ReadRefusal& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = c.name[0] == '/' ? c.name : path(c.name);
    try {
      readRegularFile(file, "data file", 4);
      ADD_FAILURE() << "read";
    } catch (const BadInput& error) {
      EXPECT_NE(std::string(error.what()).find(c.words), std::string::npos) << error.what();
    }
  }
}

TEST_F(CheckedFiles, RefusesAWrongSizeWithTheExpectedOne) {
  InputFile file(path("eight.bin"), "statistics file");
  try {
    file.requireExactly(720, "a statistics block is 720 bytes");
    ADD_FAILURE();
  } catch (const BadInput& error) {
    EXPECT_NE(std::string(error.what()).find("eight.bin: holds 8 bytes; a statistics block is 720"),
              std::string::npos)
        << error.what();
  }
}

TEST_F(CheckedFiles, WritesAndReportsEveryFailureOfAWrite) {
  writeFile(path("out.bin"), "output", "written");
  EXPECT_EQ(readRegularFile(path("out.bin"), "output", 100), "written");

  // A full device fails at the flush: a Failure, not a silent loss.
  EXPECT_THROW(writeFile("/dev/full", "output", "x"), Failure);
  // Nobody reads the FIFO: refused at once instead of waiting for a reader.
  EXPECT_THROW(writeFile(path("fifo"), "output", "x"), BadInput);
  EXPECT_THROW(writeFile(dir_.string(), "output", "x"), BadInput);
  EXPECT_THROW(writeFile(path("no/such/dir"), "output", "x"), BadInput);
}

TEST_F(CheckedFiles, FullDeviceMessageNamesTheFileAndTheReason) {
  OutputFile file("/dev/full", "statistics file");
  file.write("x");
  try {
    file.close();
    ADD_FAILURE();
  } catch (const Failure& error) {
    EXPECT_STREQ(error.what(), "statistics file /dev/full: cannot write: No space left on device");
  }
}

// A pseudo file takes every write and keeps a few bytes: a Failure that says so, not a success.
// (The bytes begin with the program's own name, which the file keeps.)
TEST_F(CheckedFiles, AFileThatKeepsLessThanWasWrittenIsAFailure) {
  OutputFile file("/proc/self/comm", "statistics file");
  file.write("tool_common_tests " + std::string(700, '.'));
  try {
    file.close();
    ADD_FAILURE() << "a file that kept 0 of 718 bytes passed";
  } catch (const Failure& error) {
    EXPECT_STREQ(error.what(),
                 "statistics file /proc/self/comm: holds 0 bytes after 718 were written (a file "
                 "that does not keep what is written to it, such as one of /proc)");
  }
}

// `tool --csv /dev/stdout > report.txt`: the table lands after what the tool printed, and what it
// prints afterwards follows the table; nothing is truncated or written over.
TEST_F(CheckedFiles, WritesTheFileStandardOutputGoesToThroughStandardOutput) {
  const std::string report = path("report.txt");
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int redirected = ::open(report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(redirected, 0);
  dup2(redirected, STDOUT_FILENO);
  ::close(redirected);
  std::printf("report\n");
  writeFile("/dev/stdout", "table", "table\n");
  writeFile(report, "table", "again\n");
  std::printf("end\n");
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  ::close(saved);
  EXPECT_EQ(readRegularFile(report, "report", 100), "report\ntable\nagain\nend\n");
}

// A directory named for output is made with its parents; a path that can never be one, or a place
// that takes no new directories (permissions, a read-only or pseudo file system), is the user's
// to mend (bad input), as requireWritableDirectory has it.
TEST_F(CheckedFiles, CreatesOutputDirectoriesAndTellsBadPathsFromRefusals) {
  createDirectory(path("made/with/parents"), "--out");
  EXPECT_EQ(whyNotADirectory(path("made/with/parents")), "");
  EXPECT_NO_THROW(createDirectory(path("made"), "--out"));  // exists already

  EXPECT_THROW(createDirectory(path("eight.bin"), "--out"), BadInput);
  EXPECT_THROW(createDirectory(path("eight.bin/below"), "--out"), BadInput);
  EXPECT_THROW(createDirectory("/proc/tool_common_out", "--out"), BadInput);
  try {
    createDirectory("/dev/null/x", "--out");
    ADD_FAILURE();
  } catch (const BadInput& error) {
    EXPECT_STREQ(error.what(), "cannot create --out /dev/null/x: Not a directory");
  }
}

TEST_F(CheckedFiles, RequiresADirectoryOrAPlaceForOne) {
  EXPECT_NO_THROW(requireDirectory(dir_.string(), "baseline"));
  EXPECT_EQ(whyNotADirectory(path("fifo")), "not a directory (a FIFO)");
  EXPECT_THROW(requireDirectory(path("fifo"), "baseline"), BadInput);
  EXPECT_THROW(requireDirectory(path("missing"), "baseline"), BadInput);
  EXPECT_NO_THROW(requireDirectoryOrAbsent(path("missing"), "transcript directory"));
  EXPECT_THROW(requireDirectoryOrAbsent("/dev/zero", "transcript directory"), BadInput);
}

// A directory that takes no files is refused before the run, not after it: /sys takes none, even
// from root. An absent directory is judged by the nearest directory above it.
TEST_F(CheckedFiles, RequiresADirectoryThatTakesFiles) {
  EXPECT_NO_THROW(requireWritableDirectory(dir_.string(), "--out"));
  EXPECT_NO_THROW(requireWritableDirectoryOrAbsent(path("new/deeper"), "transcript directory"));
  EXPECT_FALSE(std::filesystem::exists(path("new"))) << "the check made a directory";
  if (whyNotADirectory("/sys/kernel") != "") GTEST_SKIP() << "no /sys/kernel here";
  try {
    requireWritableDirectory("/sys/kernel", "--out");
    ADD_FAILURE() << "/sys/kernel took a file";
  } catch (const BadInput& error) {
    EXPECT_EQ(std::string(error.what()).rfind("--out /sys/kernel: cannot write into it: ", 0), 0u)
        << error.what();
  }
  try {
    requireWritableDirectoryOrAbsent("/sys/kernel/new/deeper", "transcript directory");
    ADD_FAILURE() << "a directory below /sys/kernel passed";
  } catch (const BadInput& error) {
    EXPECT_EQ(std::string(error.what())
                  .rfind("cannot create transcript directory /sys/kernel/new/deeper: cannot write "
                         "into /sys/kernel: ",
                         0),
              0u)
        << error.what();
  }
  EXPECT_THROW(requireWritableDirectoryOrAbsent(path("eight.bin/new"), "transcript directory"),
               BadInput);
}

}  // namespace
}  // namespace tools
