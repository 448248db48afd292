// Thread stress of sensor_imx586, meant to run under ThreadSanitizer: exposure calculations and
// register lists on several threads while another thread keeps replacing the process-wide
// analog-gain ceiling. Every calculation must see one whole ceiling or the other.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "reg_setting_storage.h"
#include "sensor_imx586.h"
#include "stress_budget.h"
#include "watchdog.h"

namespace {

using namespace robustness;

// Two ceilings below the requested gain, with different low and high words: their codes are
// 1024 - 1024 / ceiling, truncated.
constexpr double kCeilings[] = {100.3, 37.7};
constexpr uint32_t kCeilingCodes[] = {1013, 996};
constexpr uint32_t kModeWithoutLimit = 3;

constexpr int kCallsPerThread = 20000;

ExposureRequest highGainRequest() {
  ExposureRequest request{};
  request.realGain = 200.0f;
  request.lineCount = 1000;
  request.secondRealGain = 2.0f;
  request.secondLineCount = 500;
  request.sensorMode = kModeWithoutLimit;
  return request;
}

// Calculates and fills on this thread's own records; returns the calls whose analog code fits
// neither ceiling or whose list is not the 9 writes of one exposure.
int calculateRepeatedly(int calls) {
  const ExposureRequest request = highGainRequest();
  ExposureRegisterInfo info{};
  ExposureFillRequest fill{};
  fill.registerInfo = &info;
  RegSettingListStorage<41> list;
  int unexpected = 0;
  for (int i = 0; i < calls; ++i) {
    ExposureResult result{};
    if (CalculateExposure(&result, &request) != 1) ++unexpected;
    const uint32_t code = result.analogRegisterGain;
    if (code != kCeilingCodes[0] && code != kCeilingCodes[1]) ++unexpected;
    fill.analogRegisterGain = code;
    fill.lineCount = result.lineCount;
    if (FillExposureSettings(list.list(), &fill) != 1 || list.count != 9) ++unexpected;
  }
  return unexpected;
}

TEST(SensorStress, CalculateExposureAgainstUpdateMaxAnalogGain) {
  Watchdog watchdog("exposure calculations against ceiling updates", kHangLimit);
  constexpr int kCalculators = 3;
  UpdateMaxAnalogGain(kCeilings[0]);
  std::atomic<bool> calculating{true};
  std::atomic<long> updates{0};
  std::thread updater([&] {
    for (long i = 0; calculating.load(std::memory_order_relaxed); ++i) {
      UpdateMaxAnalogGain(kCeilings[i % 2]);
      updates.store(i + 1, std::memory_order_relaxed);
    }
  });
  std::vector<int> unexpected(kCalculators);
  int calls = 0;
  {
    std::vector<std::thread> threads;
    const int rounds = runBounded("rounds of calculations", 10, [&](int) {
      for (int t = 0; t < kCalculators; ++t) {
        threads.emplace_back(
            [&unexpected, t] { unexpected[t] += calculateRepeatedly(kCallsPerThread / 10); });
      }
      for (std::thread& thread : threads) thread.join();
      threads.clear();
    });
    calls = rounds * kCalculators * (kCallsPerThread / 10);
  }
  calculating = false;
  updater.join();
  UpdateMaxAnalogGain(64.0);

  for (int count : unexpected) EXPECT_EQ(count, 0);
  std::printf("[stress] %ld ceiling updates against %d calculations on %d threads\n",
              updates.load(), calls, kCalculators);
  EXPECT_GT(calls, 0);
}

}  // namespace
