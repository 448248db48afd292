// Memory discipline of the libraries, counted by the replacement allocator: one allocation per
// deflicker_init (the context) and its release in deflicker_deinit, none per frame and none on
// the worker thread, none at all in the sensor plug-ins, and in the caller-side module one per
// applier and none per frame. The C library allocates the stdout
// buffer at a process's first output; it is done before any window opens.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "camera_sensors.h"
#include "counting_allocator.h"
#include "deflicker.h"
#include "deflicker_pipeline.h"
#include "flicker_scene.h"
#include "instance_probe.h"
#include "plugin_path.h"
#include "reg_setting_storage.h"
#include "sensor_imx586.h"
#include "stress_budget.h"

namespace {

using namespace robustness;

class AllocationTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::printf("stdout buffer in place before counting\n");
    std::fflush(stdout);
  }
};

TEST_F(AllocationTest, DeflickerInitAllocatesTheContextOnceAndDeinitFreesIt) {
  ASSERT_TRUE(allocation::trackLibrary("libdeflicker.so"));
  const DeflickerConfig config = flickerConfig(2.0f);
  constexpr int kInstances = 20;
  uint64_t processWide = 0;
  for (int i = 0; i < kInstances; ++i) {
    DeflickerContext* ctx = nullptr;
    allocation::openWindow();
    const int32_t created = deflicker_init(&config, &ctx);
    const allocation::Counts init = allocation::closeWindow();
    ASSERT_EQ(created, 0);
    EXPECT_EQ(init.fromLibrary, 1u);
    EXPECT_EQ(init.lastLibrarySize, deflicker_probe::contextSize());
    processWide += init.total;

    allocation::openWindow();
    deflicker_deinit(ctx);
    const allocation::Counts deinit = allocation::closeWindow();
    EXPECT_EQ(deinit.total, 0u);
    EXPECT_EQ(deinit.freesFromLibrary, 1u);
  }
  // What the C library allocates for the worker thread (its stack is mapped, not allocated).
  std::printf("[memory] %d instances: %d allocations by the library, %llu in the process\n",
              kInstances, kInstances, static_cast<unsigned long long>(processWide));
}

TEST_F(AllocationTest, NoAllocationPerFrameNorInTheWorker) {
  const DeflickerConfig config = flickerConfig(2.0f);  // windows of 30 frames, 2048 points
  DeflickerContext* ctx = nullptr;
  ASSERT_EQ(deflicker_init(&config, &ctx), 0);
  FlickerScene scene(50.0f, 60, 4);
  constexpr uint32_t kFrames = 31 * 4;
  int published = 0;
  uint64_t lastWindowStart = 0;
  allocation::openWindow();
  for (uint32_t f = 0; f < kFrames; ++f) {
    DeflickerGainTable table{};
    deflicker_process(ctx, &scene.frame(f), f + 1, &table);
    // Each window is detected, printed and published before the next frame.
    deflicker_probe::waitForWindowEnd(ctx, kPublicationTimeoutSeconds);
    const uint64_t windowStart = deflicker_probe::published(ctx).result.ref_timestamp_us;
    if (windowStart != lastWindowStart) ++published;
    lastWindowStart = windowStart;
  }
  const allocation::Counts counts = allocation::closeWindow();
  deflicker_deinit(ctx);
  EXPECT_EQ(published, 4);
  EXPECT_EQ(counts.total, 0u);
  std::printf("[memory] %u frames, %d detections: %llu allocations on any thread\n", kFrames,
              published, static_cast<unsigned long long>(counts.total));
}

// The caller-side module's frame: statistics (in linear light, the costliest path), the
// per-band tables and the gains on a luma and a chroma plane. The applier is its one allocation,
// made when a stream starts; a frame makes none.
TEST_F(AllocationTest, PipelineModuleAllocatesOnlyItsApplierAndNothingPerFrame) {
  constexpr uint32_t kWidth = 64;
  constexpr uint32_t kHeight = 128;
  std::vector<float> decode(256);
  for (uint32_t value = 0; value < decode.size(); ++value) {
    decode[value] = std::pow(static_cast<float>(value) / 255.0f, 2.2f);
  }
  std::vector<uint16_t> linear(256);
  ASSERT_EQ(deflicker_linear_table(decode.data(), 8, linear.data()), 0);
  std::vector<uint8_t> luma(kWidth * kHeight, 120);
  std::vector<uint8_t> chroma(kWidth / 2 * kHeight / 2, 100);
  DeflickerPlane lumaPlane{luma.data(), kWidth, kWidth, kHeight, 8, 8};
  DeflickerPlane chromaPlane{chroma.data(), kWidth / 2, kWidth / 2, kHeight / 2, 8, 8};
  const DeflickerStatsGrid grid{32, 8, 1, linear.data()};
  int32_t counts[32 * 8];
  int32_t sums[32 * 8];
  DeflickerFrameStats stats{};
  DeflickerGainTable table{};

  const DeflickerApplierSetup setup{8, 8, decode.data()};
  allocation::openWindow();
  DeflickerApplier* applier = deflicker_applier_create(&setup);
  const allocation::Counts created = allocation::closeWindow();
  ASSERT_NE(applier, nullptr);
  EXPECT_EQ(created.total, 1u);

  allocation::openWindow();
  for (uint32_t frame = 0; frame < 8; ++frame) {
    for (uint32_t band = 0; band < DEFLICKER_GAIN_BANDS; ++band) {
      table.gain[band] = 1.0f + 0.01f * static_cast<float>((band + frame) % 17);
    }
    EXPECT_EQ(deflicker_plane_statistics(&lumaPlane, &grid, counts, sums, 32 * 8, &stats), 0);
    EXPECT_EQ(deflicker_applier_prepare(applier, &table), 0);
    EXPECT_EQ(deflicker_applier_apply(applier, &lumaPlane, DEFLICKER_PLANE_LIGHT), 0);
    EXPECT_EQ(deflicker_applier_apply(applier, &chromaPlane, DEFLICKER_PLANE_CHROMA), 0);
  }
  const allocation::Counts frames = allocation::closeWindow();
  deflicker_applier_destroy(applier);
  EXPECT_EQ(frames.total, 0u);
}

// A plug-in loaded by file name, the way the camera host loads it.
class Plugin {
 public:
  explicit Plugin(std::string_view name)
      : handle_(dlopen(camera_sensors::pluginPath(name).c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  ~Plugin() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  template <typename Function>
  Function find(const char* symbol) const {
    return reinterpret_cast<Function>(dlsym(handle_, symbol));
  }
  bool loaded() const { return handle_ != nullptr; }

 private:
  void* handle_;
};

// The IMX586 functions outside the table, looked up before counting (a failed look-up allocates
// its error message).
struct TableExtras {
  void (*verifyAnalogGain)(uint32_t*, float*, uint32_t);
  uint32_t (*getLineCount)(uint32_t, uint32_t);
};

// Every function of the table, and the IMX586 extras, with valid records.
void callEverything(const SensorLibraryAPITable& table, const TableExtras& extras) {
  ExposureRequest request{2.5f, 1000, 4.0f, 500, 0.5f, 1000, 3};
  ExposureResult result{};
  if (table.CalculateExposure != nullptr) table.CalculateExposure(&result, &request);
  ExposureRegisterInfo info{};
  info.preSettings.count = 2;
  info.postSettings.count = 1;
  ExposureFillRequest fill{};
  fill.registerInfo = &info;
  fill.analogRegisterGain = 200;
  fill.secondExposureEnabled = 1;
  fill.thirdExposureEnabled = 1;
  RegSettingListStorage<41> list;
  if (table.FillExposureSettings != nullptr) table.FillExposureSettings(list.list(), &fill);
  if (extras.getLineCount == nullptr) return;
  uint8_t stats[IMX586_STATS_BLOCK_BYTES] = {};
  uint32_t histogram[IMX586_HISTOGRAM_BINS];
  uint32_t values[IMX586_TABLE_VALUES];
  ParsedStats parsed{};
  parsed.histogramBlock.buffers[0] = histogram;
  parsed.tableBlock.buffers[0] = values;
  table.StatsParse(stats, &parsed);
  table.FillAutoWhiteBalanceSettings(list.list(), 1.0f, 1.5f, 0.5f);
  table.UpdateMaxAnalogGain(128.0);
  table.UpdateMaxAnalogGain(64.0);
  uint32_t code = 1000;
  float gain = 0.0f;
  extras.verifyAnalogGain(&code, &gain, 0);
  extras.getLineCount(14, 0);
}

class PluginAllocation : public AllocationTest,
                         public testing::WithParamInterface<camera_sensors::CameraSensor> {};

TEST_P(PluginAllocation, AllocatesNothing) {
  const Plugin plugin(GetParam().name);
  ASSERT_TRUE(plugin.loaded());
  auto getApis = plugin.find<GetSensorLibraryAPIsFn>("GetSensorLibraryAPIs");
  ASSERT_NE(getApis, nullptr);
  const TableExtras extras{plugin.find<void (*)(uint32_t*, float*, uint32_t)>("VerifyAnalogGain"),
                           plugin.find<uint32_t (*)(uint32_t, uint32_t)>("GetLineCount")};
  SensorLibraryAPITable table{};
  allocation::openWindow();
  getApis(&table);
  for (int round = 0; round < 100; ++round) callEverything(table, extras);
  const allocation::Counts counts = allocation::closeWindow();
  EXPECT_EQ(counts.total, 0u);
}

INSTANTIATE_TEST_SUITE_P(AllocationTest, PluginAllocation,
                         testing::ValuesIn(camera_sensors::kCameraSensors));

}  // namespace
