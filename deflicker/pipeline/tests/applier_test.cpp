// The gain table applied to planes, against a plain reference in double precision: the band of
// every row, rounding halves up, clamping to the depth, chroma around its neutral value, and
// linear light through the nearest code of a decode table (samples beyond the depth taken as the
// largest value, black and the footroom of limited range kept where the table is flat).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "deflicker_pipeline.h"
#include "test_decode_tables.h"
#include "test_planes.h"

namespace {

using pipeline_test::limitedRangeDecode;
using pipeline_test::powerLawDecode;
using pipeline_test::srgbDecode;
using pipeline_test::TestPlane;

struct ApplierDeleter {
  void operator()(DeflickerApplier* applier) const { deflicker_applier_destroy(applier); }
};
using Applier = std::unique_ptr<DeflickerApplier, ApplierDeleter>;

Applier makeApplier(uint32_t bits, uint32_t depth, const float* decode = nullptr) {
  const DeflickerApplierSetup setup{bits, depth, decode};
  return Applier(deflicker_applier_create(&setup));
}

DeflickerGainTable gainTable(float (*gainOfBand)(int band)) {
  DeflickerGainTable table{};
  table.header[0] = table.header[1] = 1;
  for (int band = 0; band < DEFLICKER_GAIN_BANDS; ++band) table.gain[band] = gainOfBand(band);
  return table;
}

// Gains from 0.55 to 1.9 across the bands, none exactly 1.
float sweepGain(int band) {
  return 0.55f + 0.0107f * static_cast<float>(band);
}

// The gain as the direct kernels take it: bounded to 0 .. 16 (NaN: 1), then to 1/65536.
double quantizedGain(float gain) {
  const double bounded = std::isnan(gain) ? 1.0 : std::clamp(static_cast<double>(gain), 0.0, 16.0);
  return std::floor(bounded * 65536.0 + 0.5) / 65536.0;
}

// The direct application of one gain to one sample, exact in double precision.
double directValue(uint32_t x, double gain, double neutral) {
  return neutral + (static_cast<double>(x) - neutral) * gain;
}

uint32_t roundedAndClamped(double value, uint32_t most) {
  return static_cast<uint32_t>(std::clamp(std::floor(value + 0.5), 0.0, static_cast<double>(most)));
}

// Gains from 0 to 16 across the bands: whole parts 0, 1 and above, fractions on both sides of
// one half, and the ends.
float wideGain(int band) {
  const float gains[] = {0.0f, 0.3f,    0.4999f, 0.5f, 0.50001f, 0.75f, 1.4999f,
                         1.5f, 1.5001f, 2.25f,   3.7f, 15.99f,   16.0f};
  return gains[band % 13] + 1e-5f * static_cast<float>(band / 13);
}

struct DirectCase {
  const char* name;
  uint32_t bits, depth, width, height;
  DeflickerPlaneRole role;
  float (*gainOfBand)(int band) = sweepGain;
};

class DirectGains : public testing::TestWithParam<DirectCase> {};

TEST_P(DirectGains, EveryRowTakesItsBandsGainRoundedAndClamped) {
  const DirectCase& c = GetParam();
  const uint32_t depth = c.depth == 0 ? c.bits : c.depth;
  const uint32_t most = (1u << depth) - 1;
  const double neutral = c.role == DEFLICKER_PLANE_CHROMA ? (most + 1) / 2 : 0.0;
  TestPlane plane(c.width, c.height, c.bits, c.depth);
  const auto original = [&](uint32_t x, uint32_t y) { return (x * 997 + y * 31) % (most + 1); };
  plane.fill(original);
  Applier applier = makeApplier(c.bits, c.depth);
  ASSERT_TRUE(applier);
  const DeflickerGainTable table = gainTable(c.gainOfBand);
  ASSERT_EQ(deflicker_applier_prepare(applier.get(), &table), 0);
  ASSERT_EQ(deflicker_applier_apply(applier.get(), plane.get(), c.role), 0);
  for (uint32_t y = 0; y < c.height; ++y) {
    const double gain = quantizedGain(table.gain[y * 128 / c.height]);
    for (uint32_t x = 0; x < c.width; ++x) {
      const uint32_t expected = roundedAndClamped(directValue(original(x, y), gain, neutral), most);
      ASSERT_EQ(plane.at(x, y), expected) << x << "," << y << " from " << original(x, y);
    }
  }
  EXPECT_TRUE(plane.paddingIntact());
}

INSTANTIATE_TEST_SUITE_P(
    Planes, DirectGains,
    testing::Values(
        DirectCase{"Luma8", 8, 0, 300, 256, DEFLICKER_PLANE_LIGHT},
        DirectCase{"Luma8FewRows", 8, 0, 64, 37, DEFLICKER_PLANE_LIGHT},
        DirectCase{"Luma8ManyRows", 8, 0, 50, 1000, DEFLICKER_PLANE_LIGHT},
        DirectCase{"Chroma8", 8, 0, 160, 128, DEFLICKER_PLANE_CHROMA},
        DirectCase{"InterleavedChroma8", 8, 0, 2 * 81, 45, DEFLICKER_PLANE_CHROMA},
        DirectCase{"Luma16", 16, 0, 700, 130, DEFLICKER_PLANE_LIGHT},
        DirectCase{"Chroma16", 16, 0, 700, 64, DEFLICKER_PLANE_CHROMA},
        DirectCase{"Luma10In16", 16, 10, 1024, 128, DEFLICKER_PLANE_LIGHT},
        DirectCase{"Chroma10In16", 16, 10, 1024, 128, DEFLICKER_PLANE_CHROMA},
        DirectCase{"Luma6In8", 8, 6, 64, 128, DEFLICKER_PLANE_LIGHT},
        DirectCase{"Luma8WideGains", 8, 0, 259, 256, DEFLICKER_PLANE_LIGHT, wideGain},
        DirectCase{"Chroma8WideGains", 8, 0, 259, 256, DEFLICKER_PLANE_CHROMA, wideGain},
        DirectCase{"Chroma5In8WideGains", 8, 5, 33, 128, DEFLICKER_PLANE_CHROMA, wideGain},
        DirectCase{"Luma16WideGains", 16, 0, 515, 128, DEFLICKER_PLANE_LIGHT, wideGain},
        DirectCase{"Chroma16WideGains", 16, 0, 515, 128, DEFLICKER_PLANE_CHROMA, wideGain},
        DirectCase{"Chroma12In16WideGains", 16, 12, 77, 128, DEFLICKER_PLANE_CHROMA, wideGain}),
    [](const testing::TestParamInfo<DirectCase>& param) { return std::string(param.param.name); });

// ---- Gains out of the ordinary -------------------------------------------------------------

TEST(ApplierGains, OddGainsAreBoundedOrIgnored) {
  struct Case {
    float gain;
    uint32_t light;   // 100 after the gain
    uint32_t chroma;  // 150 after the gain (neutral 128)
  };
  const Case cases[] = {
      {1.0f, 100, 150},   {NAN, 100, 150},      {-3.0f, 0, 128},     {0.0f, 0, 128},
      {1e9f, 255, 255},   {INFINITY, 255, 255}, {-INFINITY, 0, 128}, {0.5f, 50, 139},
      {1.006f, 101, 150}, {2.0f, 200, 172},
  };
  for (const Case& c : cases) {
    TestPlane light(8, 4, 8, 0), chroma(8, 4, 8, 0);
    light.fill([](uint32_t, uint32_t) { return 100u; });
    chroma.fill([](uint32_t, uint32_t) { return 150u; });
    Applier applier = makeApplier(8, 0);
    DeflickerGainTable table{};
    for (float& g : table.gain) g = c.gain;
    ASSERT_EQ(deflicker_applier_prepare(applier.get(), &table), 0);
    ASSERT_EQ(deflicker_applier_apply(applier.get(), light.get(), DEFLICKER_PLANE_LIGHT), 0);
    ASSERT_EQ(deflicker_applier_apply(applier.get(), chroma.get(), DEFLICKER_PLANE_CHROMA), 0);
    EXPECT_EQ(light.at(3, 2), c.light) << c.gain;
    EXPECT_EQ(chroma.at(3, 2), c.chroma) << c.gain;
  }
}

TEST(ApplierGains, UntilTheFirstPrepareThePlaneStaysAsItIs) {
  TestPlane plane(32, 16, 16, 0);
  plane.fill([](uint32_t x, uint32_t y) { return x * 1000 + y; });
  Applier applier = makeApplier(16, 0);
  ASSERT_EQ(deflicker_applier_apply(applier.get(), plane.get(), DEFLICKER_PLANE_LIGHT), 0);
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 32; ++x) ASSERT_EQ(plane.at(x, y), x * 1000 + y);
  }
}

TEST(ApplierGains, AChromaRowOfHalfTheHeightTakesTheBandOfItsFirstLumaRow) {
  // Luma of 64 rows and chroma of 32: luma row y takes band 2y, chroma row r band 4r, the band
  // of luma row 2r; with 256 luma rows rows 2r and 2r + 1 share that band.
  TestPlane luma(4, 64, 8, 0), chroma(4, 32, 8, 0);
  luma.fill([](uint32_t, uint32_t) { return 200u; });
  chroma.fill([](uint32_t, uint32_t) { return 228u; });
  Applier applier = makeApplier(8, 0);
  const DeflickerGainTable table =
      gainTable([](int band) { return 0.5f + static_cast<float>(band) / 256.0f; });
  ASSERT_EQ(deflicker_applier_prepare(applier.get(), &table), 0);
  ASSERT_EQ(deflicker_applier_apply(applier.get(), luma.get(), DEFLICKER_PLANE_LIGHT), 0);
  ASSERT_EQ(deflicker_applier_apply(applier.get(), chroma.get(), DEFLICKER_PLANE_CHROMA), 0);
  for (uint32_t r = 0; r < 32; ++r) {
    const double gain = 0.5 + (4 * r) / 256.0;
    EXPECT_EQ(luma.at(0, 2 * r), roundedAndClamped(200 * gain, 255));
    EXPECT_EQ(chroma.at(0, r), roundedAndClamped(128 + 100 * gain, 255));
  }
}

// ---- Linear light ----------------------------------------------------------------------------

std::vector<float> gamma22Decode(uint32_t depth) {
  return powerLawDecode(depth, 2.2);
}

// The code whose light is nearest gain x the light of x (ties to the larger code), from the
// standard library's search of the decode table. A sample whose light the gain leaves as it is
// (black and the footroom below it, where the light is 0) keeps its value: the codes of a flat
// step all have that light.
uint32_t nearestCode(const std::vector<float>& decode, uint32_t x, double gain) {
  const float target = decode[x] * static_cast<float>(gain);
  if (target == decode[x]) return x;
  const auto above = std::lower_bound(decode.begin(), decode.end(), target);
  if (above == decode.end()) return static_cast<uint32_t>(decode.size() - 1);
  if (above == decode.begin()) return 0;
  const bool below = target - *(above - 1) < *above - target;
  return static_cast<uint32_t>(above - decode.begin()) - (below ? 1 : 0);
}

struct LinearCase {
  const char* name;
  uint32_t bits, depth;
  std::vector<float> (*decodeOf)(uint32_t depth);
  uint32_t tolerance;          // codes: 0 where every value has its own table entry
  uint32_t extra_columns = 0;  // beyond the sweep of the values, so that rows end unevenly
  // After those: samples with bits above the depth, which count as the largest value.
  uint32_t stray_columns = 0;
};

class LinearLight : public testing::TestWithParam<LinearCase> {};

TEST_P(LinearLight, EverySampleBecomesTheCodeOfItsLightTimesTheGain) {
  const LinearCase& c = GetParam();
  const std::vector<float> decode = c.decodeOf(c.depth);
  const uint32_t values = 1u << c.depth;
  // Every value in every band: 128 rows, one band each, each row a sweep of the values.
  const uint32_t sweep = std::min(values, 4096u);
  const uint32_t stride = values / sweep;
  const uint32_t regular = sweep + c.extra_columns;
  const uint32_t width = regular + c.stray_columns;
  const uint32_t container = (1u << c.bits) - 1;
  TestPlane plane(width, 128, c.bits, c.depth);
  // Stray samples from the container's largest value down to the first value above the depth.
  const auto raw = [&](uint32_t x, uint32_t y) {
    if (x < regular) return (x * stride + y) % values;
    return container - ((x - regular) * 131 + y) % (container + 1 - values);
  };
  const auto original = [&](uint32_t x, uint32_t y) { return std::min(raw(x, y), values - 1); };
  plane.fill(raw);
  Applier applier = makeApplier(c.bits, c.depth, decode.data());
  ASSERT_TRUE(applier);
  const DeflickerGainTable table = gainTable(sweepGain);
  ASSERT_EQ(deflicker_applier_prepare(applier.get(), &table), 0);
  ASSERT_EQ(deflicker_applier_apply(applier.get(), plane.get(), DEFLICKER_PLANE_LIGHT), 0);
  uint32_t worst = 0;
  for (uint32_t y = 0; y < 128; ++y) {
    for (uint32_t x = 0; x < width; x += 1) {
      const uint32_t expected = nearestCode(decode, original(x, y), table.gain[y]);
      const uint32_t got = plane.at(x, y);
      worst = std::max(worst, got > expected ? got - expected : expected - got);
    }
  }
  EXPECT_LE(worst, c.tolerance);
  EXPECT_TRUE(plane.paddingIntact());
}

INSTANTIATE_TEST_SUITE_P(
    DecodeTables, LinearLight,
    testing::Values(LinearCase{"PowerLaw8", 8, 8, gamma22Decode, 0},
                    LinearCase{"Srgb8", 8, 8, srgbDecode, 0},
                    LinearCase{"PowerLaw8UnevenRows", 8, 8, gamma22Decode, 0, 7},
                    LinearCase{"PowerLaw6In8", 8, 6, gamma22Decode, 0, 3},
                    LinearCase{"PowerLaw10In16", 16, 10, gamma22Decode, 0},
                    // Interpolated between every 64th value: the table entries and the
                    // interpolation round once each, so within two codes of the search.
                    LinearCase{"PowerLaw16", 16, 16, gamma22Decode, 2},
                    LinearCase{"Srgb16", 16, 16, srgbDecode, 2},
                    // Samples with bits above the depth: clamped to the largest value, never
                    // looked up beyond the tables (one entry per value, and interpolated).
                    LinearCase{"PowerLaw7In8StrayBits", 8, 7, gamma22Decode, 0, 0, 29},
                    LinearCase{"PowerLaw10In16StrayBits", 16, 10, gamma22Decode, 0, 0, 29},
                    LinearCase{"PowerLaw12In16StrayBits", 16, 12, gamma22Decode, 2, 0, 29},
                    // Flat steps: limited range, whose footroom all decodes to black.
                    LinearCase{"LimitedRange8", 8, 8, limitedRangeDecode, 0},
                    LinearCase{"LimitedRange10In16", 16, 10, limitedRangeDecode, 0},
                    LinearCase{"LimitedRange16", 16, 16, limitedRangeDecode, 2}),
    [](const testing::TestParamInfo<LinearCase>& param) { return std::string(param.param.name); });

TEST(LinearLightChroma, ScalesAroundNeutralByTheFactorTheLightTakesAtNeutral) {
  // With a power law of 2.2 a gain g on the light is g^(1/2.2) on every coded value: chroma
  // differences scale by that too.
  const std::vector<float> decode = powerLawDecode(8, 2.2);
  Applier applier = makeApplier(8, 0, decode.data());
  const DeflickerGainTable table = gainTable([](int band) { return band < 64 ? 1.5f : 0.6f; });
  ASSERT_EQ(deflicker_applier_prepare(applier.get(), &table), 0);
  TestPlane chroma(256, 2, 8, 0);
  chroma.fill([](uint32_t x, uint32_t) { return x; });
  ASSERT_EQ(deflicker_applier_apply(applier.get(), chroma.get(), DEFLICKER_PLANE_CHROMA), 0);
  for (uint32_t row = 0; row < 2; ++row) {
    const double factor = std::pow(row == 0 ? 1.5 : 0.6, 1.0 / 2.2);
    for (uint32_t x = 0; x < 256; ++x) {
      const double exact = 128.0 + (x - 128.0) * factor;
      EXPECT_NEAR(chroma.at(x, row), std::clamp(exact, 0.0, 255.0), 1.0) << x << " row " << row;
    }
  }
}

// ---- Refusals ---------------------------------------------------------------------------------

TEST(ApplierRefusals, SetupsItCannotServeGiveNoApplier) {
  std::vector<float> decode = powerLawDecode(8, 2.2);
  EXPECT_TRUE(makeApplier(8, 0));
  EXPECT_TRUE(makeApplier(16, 12));
  EXPECT_FALSE(makeApplier(12, 0));
  EXPECT_FALSE(makeApplier(8, 9));
  EXPECT_FALSE(makeApplier(16, 17));
  EXPECT_EQ(deflicker_applier_create(nullptr), nullptr);
  std::vector<float> falling(decode);
  falling[100] = 0.9f;
  EXPECT_FALSE(makeApplier(8, 0, falling.data()));
  std::vector<float> notFinite(decode);
  notFinite[3] = INFINITY;
  EXPECT_FALSE(makeApplier(8, 0, notFinite.data()));
  deflicker_applier_destroy(nullptr);
}

TEST(ApplierRefusals, PlanesOfAnotherFormatAreRefusedUntouched) {
  Applier applier = makeApplier(8, 0);
  DeflickerGainTable table = gainTable(sweepGain);
  ASSERT_EQ(deflicker_applier_prepare(applier.get(), &table), 0);
  EXPECT_EQ(deflicker_applier_prepare(applier.get(), nullptr), -1);
  EXPECT_EQ(deflicker_applier_prepare(nullptr, &table), -1);
  struct Case {
    const char* name;
    uint32_t bits, depth;
    int role;
  };
  const Case cases[] = {{"sixteen bits", 16, 0, DEFLICKER_PLANE_LIGHT},
                        {"seven of eight bits", 8, 7, DEFLICKER_PLANE_LIGHT},
                        {"unknown role", 8, 0, 7},
                        {"negative role", 8, 0, -1}};
  for (const Case& c : cases) {
    TestPlane plane(16, 16, c.bits, c.depth);
    plane.fill([](uint32_t x, uint32_t) { return x + 3; });
    EXPECT_EQ(deflicker_applier_apply(applier.get(), plane.get(), c.role), -1) << c.name;
    for (uint32_t x = 0; x < 16; ++x) EXPECT_EQ(plane.at(x, 5), x + 3) << c.name;
  }
  TestPlane plane(16, 16, 8, 0);
  DeflickerPlane shortStride = plane.plane();
  shortStride.stride = 15;
  EXPECT_EQ(deflicker_applier_apply(applier.get(), &shortStride, DEFLICKER_PLANE_LIGHT), -1);
  DeflickerPlane noData = plane.plane();
  noData.data = nullptr;
  EXPECT_EQ(deflicker_applier_apply(applier.get(), &noData, DEFLICKER_PLANE_LIGHT), -1);
  EXPECT_EQ(deflicker_applier_apply(applier.get(), nullptr, DEFLICKER_PLANE_LIGHT), -1);
  EXPECT_EQ(deflicker_applier_apply(nullptr, plane.get(), DEFLICKER_PLANE_LIGHT), -1);
}

}  // namespace
