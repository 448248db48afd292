// deflicker_init's failure paths, reached by failing the C library underneath it: the
// allocation of the instance, the creation of its worker and the wait of the start handshake.
// Each returns -1 with exactly its lines, leaves no memory, no thread and no handle to freed
// memory behind, and the process can create an instance afterwards as if nothing had happened.
#include <deflicker.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "fault_injection.h"
#include "instance_probe.h"
#include "test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using deflicker_fault::ArmedFault;
using deflicker_fault::Fault;
using deflicker_test::allOnes;
using deflicker_test::Frame;
using deflicker_test::makeConfig;
using tools::StdoutCapture;

struct InitFailure {
  const char* name;
  Fault fault;
  const char* message;  // printed after the allocation line
  bool handleCleared;   // the handle was written before the failure and is set back to null
  int workers;          // worker threads started (and to be joined) before the failure
};

// Names the case in gtest's messages.
void PrintTo(const InitFailure& failure, std::ostream* out) {
  *out << failure.name;
}

const InitFailure kInitFailures[] = {
    {"allocation", Fault::kAllocation, "", false, 0},
    {"thread_creation", Fault::kThreadCreation, "", true, 0},
    {"start_wait", Fault::kStartWait, "pthread_cond_wait failed!\n", true, 1},
};

std::string allocationLine() {
  return "trying to allocate size " + std::to_string(deflicker_probe::contextSize()) + "\n";
}

// True when no allocation is unreachable. The leak checker runs in the AddressSanitizer build;
// elsewhere there is nothing to ask.
bool nothingLeaked() {
#if defined(__SANITIZE_ADDRESS__)
  return __lsan_do_recoverable_leak_check() == 0;
#else
  return true;
#endif
}

class InitFailureTest : public ::testing::TestWithParam<InitFailure> {};

TEST_P(InitFailureTest, ReturnsMinusOneWithItsLinesAndLeavesNothingBehind) {
  const InitFailure& failure = GetParam();
  const DeflickerConfig config = makeConfig();
  auto* const untouched = reinterpret_cast<DeflickerContext*>(0x1234);
  DeflickerContext* handle = untouched;
  int32_t rc = 0;
  int injected = 0;
  std::string printed;
  {
    StdoutCapture out;
    {
      ArmedFault armed(failure.fault);
      rc = deflicker_init(&config, &handle);
      injected = armed.injected();
    }
    printed = out.text();
  }
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(injected, 1) << "the failure was not reached exactly once";
  EXPECT_EQ(printed, allocationLine() + failure.message);
  EXPECT_EQ(handle, failure.handleCleared ? nullptr : untouched);
  const deflicker_fault::ThreadCounts threads = deflicker_fault::threadCounts();
  EXPECT_EQ(threads.created, failure.workers);
  EXPECT_EQ(threads.returned, failure.workers);
  EXPECT_EQ(threads.joined, failure.workers);
  EXPECT_TRUE(nothingLeaked());

  // The same process goes on creating, using and destroying instances.
  DeflickerContext* ctx = nullptr;
  {
    StdoutCapture out;
    ASSERT_EQ(deflicker_init(&config, &ctx), 0);
    EXPECT_EQ(out.text(), allocationLine());
  }
  ASSERT_NE(ctx, nullptr);
  Frame frame(deflicker_test::kSamplesPerFrame);
  DeflickerGainTable table;
  EXPECT_EQ(deflicker_process(ctx, frame.stats(), 0, &table), 0);
  EXPECT_TRUE(allOnes(table));
  EXPECT_EQ(deflicker_deinit(ctx), 0);
  EXPECT_TRUE(nothingLeaked());
}

INSTANTIATE_TEST_SUITE_P(Fault, InitFailureTest, ::testing::ValuesIn(kInitFailures),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
