// Loading a shared library by path: side-by-side copies, entry points, and clear refusals.
#include "tool_common/shared_library.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace tools {
namespace {

using CounterNextFn = int (*)();

// Two files of the same name from two directories are two libraries with their own state, as
// a recorder that compares two builds of one library needs.
TEST(SharedLibrary, LoadsTwoCopiesOfTheSameNamedLibrarySideBySide) {
  const SharedLibrary first(COUNTER_FIRST);
  const SharedLibrary second(COUNTER_SECOND);
  const auto nextOfFirst = first.entry<CounterNextFn>("CounterNext");
  const auto nextOfSecond = second.entry<CounterNextFn>("CounterNext");
  ASSERT_NE(nextOfFirst, nextOfSecond);
  EXPECT_EQ(nextOfFirst(), 1);
  EXPECT_EQ(nextOfFirst(), 2);
  EXPECT_EQ(nextOfSecond(), 1);
}

TEST(SharedLibrary, FindsAnOptionalSymbolOrNothing) {
  const SharedLibrary library(COUNTER_FIRST);
  EXPECT_NE(library.findSymbol("CounterNext"), nullptr);
  EXPECT_EQ(library.findSymbol("CounterPrevious"), nullptr);
}

std::string failureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& error) {
    return error.what();
  }
  return "no failure";
}

TEST(SharedLibrary, NamesThePathAndTheReasonOfEveryFailure) {
  const std::string dir = testing::TempDir() + "tool_common_lib_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  const std::string fifo = dir + "/libfifo.so";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  EXPECT_EQ(failureOf([&] { SharedLibrary{fifo}; }),
            "cannot load " + fifo + ": not a regular file (a FIFO)");
  EXPECT_EQ(failureOf([&] { SharedLibrary{dir + "/libabsent.so"}; }),
            "cannot load " + dir + "/libabsent.so: No such file or directory");
  // A bare name is a file in the current directory, not a search of the loader's path.
  EXPECT_EQ(failureOf([] { SharedLibrary{"libc.so.6"}; }),
            "cannot load ./libc.so.6: No such file or directory");
  const std::string missingEntry =
      failureOf([] { SharedLibrary(COUNTER_FIRST).symbol("CounterPrevious"); });
  EXPECT_EQ(
      missingEntry.rfind(std::string(COUNTER_FIRST) + " has no entry point CounterPrevious: ", 0),
      0u)
      << missingEntry;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tools
