// Calls into a library under a deadline: a call that returns passes through, one that never
// returns ends the process with exit status 1 naming the library and the entry point, and the
// deadline's option takes whole seconds within its rule.
#include "tool_common/library_call.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "tool_common/command_line.h"
#include "tool_common/exit_status.h"
#include "tool_common/shown_text.h"

namespace tools {
namespace {

using namespace std::chrono_literals;

int twice(int value) {
  return 2 * value;
}

void neverReturns() {
  for (;;) pause();
}

template <class Fn>
LibraryEntry<Fn> entryOf(Fn function, const char* name) {
  return LibraryEntry<Fn>(function, std::make_shared<const std::string>("libexample.so"), name);
}

TEST(LibraryCall, PassesTheArgumentsAndTheResultThrough) {
  const auto entry = entryOf(&twice, "Twice");
  EXPECT_TRUE(entry);
  EXPECT_EQ(entry(21), 42);
  EXPECT_EQ(entry.name(), std::string("Twice"));
  EXPECT_FALSE(LibraryEntry<int (*)(int)>());
  EXPECT_TRUE(LibraryEntry<int (*)(int)>() == nullptr);
}

// Quick calls one after the other never add up to a deadline: each runs under its own.
TEST(LibraryCall, TimesEachCallOnItsOwn) {
  setCallDeadline("tool_common_tests", 300ms);
  const auto entry = entryOf(&twice, "Twice");
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(entry(i), 2 * i);
    usleep(100000);
  }
  setCallDeadline("tool_common_tests", kDefaultCallDeadline);
}

// A death test runs the program again (the watchdog is a thread, so in a fresh process): not
// under a user-mode emulator, where the tools' own tests of the deadline cover it.
void runAgainForTheDeath() {
#if defined(TOOL_COMMON_TESTS_EMULATED)
  GTEST_SKIP() << "a death test cannot run the program again under the emulator";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
}

TEST(LibraryCallDeathTest, EndsTheProcessWhenACallOutlivesTheDeadline) {
  runAgainForTheDeath();
  if (testing::Test::IsSkipped()) return;
  EXPECT_EXIT(
      {
        setCallDeadline("tool_common_tests", 200ms);
        entryOf(&neverReturns, "NeverReturns")();
      },
      testing::ExitedWithCode(kExitFailure),
      "^tool_common_tests: error: libexample.so: NeverReturns did not return within 0.2 s "
      "\\(--call-timeout sets the deadline\\)\n$");
}

TEST(LibraryCallDeathTest, WatchesTheCallOutsideAShortCallInsideIt) {
  runAgainForTheDeath();
  if (testing::Test::IsSkipped()) return;
  EXPECT_EXIT(
      {
        setCallDeadline("tool_common_tests", 200ms);
        const std::string library = "libouter.so";
        const LibraryCall outer(library, "Outer");
        entryOf(&twice, "Twice")(1);
        neverReturns();
      },
      testing::ExitedWithCode(kExitFailure), "libouter.so: Outer did not return within 0.2 s");
}

TEST(CallTimeout, TakesWholeSecondsFromOneToAnHour) {
  EXPECT_EQ(parseCallTimeout("1"), 1s);
  EXPECT_EQ(parseCallTimeout("3600"), 3600s);
  for (const char* text : {"0", "3601", "-1", "nan", "1e300", "0x10", "4294967296", "2.5", ""}) {
    try {
      parseCallTimeout(text);
      ADD_FAILURE() << text << " was taken";
    } catch (const UsageError& error) {
      EXPECT_EQ(error.what(), "--call-timeout " + quotedValue(text) +
                                  " is not a whole number of seconds from 1 to 3600");
    }
  }
}

}  // namespace
}  // namespace tools
