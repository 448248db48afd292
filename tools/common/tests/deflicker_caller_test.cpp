// The tools' layer over libdeflicker: its entry points found by name (all, or the lack of one
// named), and the wait for a worker's publication seen through the signals a loaded library
// makes, from the caller's thread and from its own.
#include <gtest/gtest.h>

#include "tool_common/deflicker_entries.h"
#include "tool_common/exit_status.h"
#include "tool_common/worker_publication.h"

namespace tools {
namespace {

using namespace std::chrono_literals;

TEST(DeflickerEntries, FindsAllSixInTheLibrary) {
  const SharedLibrary library(DEFLICKER_LIBRARY);
  const DeflickerEntries entries(library);
  EXPECT_TRUE(entries.complete());
  EXPECT_NO_THROW(requireStreamEntries(library));
  const DeflickerLibrary loaded(DEFLICKER_LIBRARY);
  EXPECT_EQ(loaded.entries().process.function(), entries.process.function());
}

TEST(DeflickerEntries, ALibraryWithoutThemIsRefusedByName) {
  const SharedLibrary library(SIGNALLING_LIBRARY);
  const DeflickerEntries entries(library);
  EXPECT_FALSE(entries.complete());
  EXPECT_TRUE(entries.init == nullptr);
  try {
    DeflickerLibrary refused(SIGNALLING_LIBRARY);
    FAIL() << "loaded without entry points";
  } catch (const Failure& failure) {
    EXPECT_NE(std::string(failure.what()).find("has no entry point deflicker_init"),
              std::string::npos)
        << failure.what();
  }
}

TEST(PublicationWatch, TellsAHandOverFromAPublication) {
  ASSERT_TRUE(workerSignalsVisible());
  const SharedLibrary library(SIGNALLING_LIBRARY);
  const auto fromCaller = library.entry<void (*)()>("SignalFromCaller");
  const auto fromOwnThread = library.entry<int (*)()>("SignalFromOwnThread");

  const PublicationWatch handOver;
  fromCaller();
  EXPECT_TRUE(handOver.handedOver());
  EXPECT_FALSE(handOver.waitForPublication(20ms));

  const PublicationWatch publication;
  ASSERT_EQ(fromOwnThread(), 0);
  EXPECT_FALSE(publication.handedOver());
  EXPECT_TRUE(publication.waitForPublication(5000ms));
  // A signal counts for the watch that was taken before it, not for a later one.
  const PublicationWatch later;
  EXPECT_FALSE(later.waitForPublication(20ms));
}

}  // namespace
}  // namespace tools
