// What the deflicker element costs per I420 frame, beside a copy of the frame (memcpy_i420 of
// pipeline_bench.cpp), at 1920x1080 and 3840x2160:
//
// - element_stream_i420: the element's own work for one frame, without GStreamer around it:
//   statistics of the luma plane (64 x 16 grid), deflicker_process, the per-band tables and the
//   gains applied in place to luma and both chroma planes. The format is GStreamer's default for
//   I420 caps without colorimetry (BT.601: limited range, a transfer function that is not
//   linear), so statistics and gains work in linear light, as on a camera's stream;
// - element_i420: the same element in a GstHarness, one buffer pushed and pulled: that work
//   with GStreamer's buffer passing and frame mapping around it;
// - *_direct: both with caps that say the samples are linear light over the full range, so the
//   gains scale the samples directly.
//
// Before timing, banded frames go through until the library has published a detection, and the
// light model is given explicitly, so every band's gain differs from 1 and no row is skipped.
// The frame is not restored between iterations: the cost does not depend on the samples.
#include <benchmark/benchmark.h>
#include <gst/check/gstharness.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "frame_sizes.h"
#include "gstdeflicker.h"
#include "instruction_count.h"
#include "video_layout.h"

namespace deflicker_bench {
namespace {

constexpr int kFps = 30;
constexpr uint32_t kMostWarmUpFrames = 400;

// The warm-up leaves the library's worker a moment after every frame, as a stream's frame period
// does: without it the detection may not be published within the warm-up where threads run
// slowly (under valgrind).
void letTheWorkerRun() {
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Luma rows under a lamp flickering at 100 Hz, read out over one frame period; chroma tinted.
void fillBanded(uint8_t* luma, size_t stride, uint32_t width, uint32_t height, uint32_t frame) {
  for (uint32_t y = 0; y < height; ++y) {
    const double t = (frame + static_cast<double>(y) / height) / kFps;
    const double level = 120.0 * (1.0 + 0.3 * std::cos(2.0 * M_PI * 100.0 * t));
    for (uint32_t x = 0; x < width; ++x) {
      luma[y * stride + x] = static_cast<uint8_t>(level + (x % 16));
    }
  }
}

// ---- The element's own work ----------------------------------------------------------------

struct I420Planes {
  I420Planes(uint32_t width, uint32_t height)
      : luma(static_cast<size_t>(width) * height), chroma(luma.size() / 2, 140) {
    planes.count = 3;
    planes.light = 0;
    planes.plane[0] = DeflickerPlane{luma.data(), width, width, height, 8, 0};
    planes.plane[1] = DeflickerPlane{chroma.data(), width / 2, width / 2, height / 2, 8, 0};
    planes.plane[2] =
        DeflickerPlane{chroma.data() + chroma.size() / 2, width / 2, width / 2, height / 2, 8, 0};
    planes.role[0] = DEFLICKER_PLANE_LIGHT;
    planes.role[1] = DEFLICKER_PLANE_CHROMA;
    planes.role[2] = DEFLICKER_PLANE_CHROMA;
  }
  std::vector<uint8_t> luma, chroma;
  gst_deflicker::FramePlanes planes;
};

DeflickerStreamSettings benchSettings(uint32_t subsample) {
  DeflickerStreamSettings settings;
  deflicker_stream_settings_init(&settings);
  settings.band_amplitude = 0.3;
  settings.gain_offset = 0.8;
  settings.grid_subsample = subsample;
  return settings;
}

constexpr DeflickerEntryPoints kLibrary{deflicker_init, deflicker_process, deflicker_deinit};

// One frame through the stream, as the element hands it over.
int streamFrame(DeflickerStream* stream, const gst_deflicker::FramePlanes& planes,
                uint64_t timestamp_us) {
  int status = deflicker_stream_frame(stream, &planes.plane[planes.light], timestamp_us, nullptr);
  for (uint32_t p = 0; p < planes.count; ++p) {
    status |= deflicker_stream_apply(stream, &planes.plane[p], planes.role[p]);
  }
  return status;
}

// GStreamer started (the caps and the colour helpers need it) and the element registered.
bool registerElement() {
  static const bool registered = [] {
    gst_init(nullptr, nullptr);
    return gst_element_register(nullptr, "deflicker", GST_RANK_NONE, GST_TYPE_DEFLICKER) == TRUE;
  }();
  return registered;
}

std::string i420Caps(FrameSize size, const char* colorimetry) {
  std::string caps = "video/x-raw,format=I420,width=" + std::to_string(size.width) +
                     ",height=" + std::to_string(size.height) +
                     ",framerate=" + std::to_string(kFps) + "/1";
  if (colorimetry != nullptr) caps += std::string(",colorimetry=") + colorimetry;
  return caps;
}

GstVideoInfo videoInfo(const std::string& caps) {
  GstVideoInfo info;
  GstCaps* parsed = gst_caps_from_string(caps.c_str());
  gst_video_info_from_caps(&info, parsed);
  gst_caps_unref(parsed);
  return info;
}

void elementStream(benchmark::State& state, FrameSize size, const char* colorimetry,
                   uint32_t subsample) {
  if (!registerElement()) {
    state.SkipWithError("GStreamer did not start");
    return;
  }
  I420Planes frame(size.width, size.height);
  const std::string caps = i420Caps(size, colorimetry);
  const GstVideoInfo info = videoInfo(caps);
  GstCaps* parsed = gst_caps_from_string(caps.c_str());
  const gst_deflicker::Transfer transfer = gst_deflicker::video_transfer(
      gst_deflicker::stated_transfer(parsed), &info, gst_deflicker::TransferChoice::Automatic);
  gst_caps_unref(parsed);
  float* decode = gst_deflicker::video_decode_table(&info, transfer.function, 8);
  DeflickerStreamFormat format{};
  format.frame_rate = kFps;
  format.width = size.width;
  format.height = size.height;
  format.bits = 8;
  format.decode = decode;
  const DeflickerStreamSettings settings = benchSettings(subsample);
  DeflickerStreamProblem problem{};
  DeflickerStream* stream = deflicker_stream_create(&kLibrary, &settings, &format, &problem);
  if (stream == nullptr) {
    state.SkipWithError(problem.text);
    g_free(decode);
    return;
  }
  uint32_t n = 0;
  const auto timestamp = [&n] { return static_cast<uint64_t>(1e6 * n / kFps); };
  bool detected = false;
  for (; n < kMostWarmUpFrames && !detected; ++n) {
    fillBanded(frame.luma.data(), size.width, size.width, size.height, n);
    const std::vector<uint8_t> before = frame.luma;
    streamFrame(stream, frame.planes, timestamp());
    detected = frame.luma != before;
    letTheWorkerRun();
  }
  if (!detected) state.SkipWithError("no detection during the warm-up");
  const InstructionCount counted;
  for (auto _ : state) {
    ++n;
    benchmark::DoNotOptimize(streamFrame(stream, frame.planes, timestamp()));
    benchmark::ClobberMemory();
  }
  deflicker_stream_destroy(stream);
  g_free(decode);
}

// ---- The element in GStreamer --------------------------------------------------------------

GstBuffer* bandedBuffer(const GstVideoInfo& info, uint32_t frame, GstBuffer* buffer) {
  GstVideoFrame mapped;
  gst_video_frame_map(&mapped, &info, buffer, GST_MAP_WRITE);
  fillBanded(static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped, 0)),
             static_cast<size_t>(GST_VIDEO_FRAME_PLANE_STRIDE(&mapped, 0)),
             static_cast<uint32_t>(GST_VIDEO_INFO_WIDTH(&info)),
             static_cast<uint32_t>(GST_VIDEO_INFO_HEIGHT(&info)), frame);
  for (guint p = 1; p < 3; ++p) {
    std::memset(GST_VIDEO_FRAME_PLANE_DATA(&mapped, p), 140,
                static_cast<size_t>(GST_VIDEO_FRAME_PLANE_STRIDE(&mapped, p)) *
                    static_cast<size_t>(GST_VIDEO_FRAME_COMP_HEIGHT(&mapped, p)));
  }
  gst_video_frame_unmap(&mapped);
  return buffer;
}

std::vector<uint8_t> lumaPlane(GstBuffer* buffer, const GstVideoInfo& info) {
  std::vector<uint8_t> luma(GST_VIDEO_INFO_PLANE_OFFSET(&info, 1));
  gst_buffer_extract(buffer, 0, luma.data(), luma.size());
  return luma;
}

void elementInHarness(benchmark::State& state, FrameSize size, const char* colorimetry) {
  if (!registerElement()) {
    state.SkipWithError("the element did not register");
    return;
  }
  GstHarness* h = gst_harness_new("deflicker");
  g_object_set(h->element, "band-amplitude", 0.3, "gain-offset", 0.8, nullptr);
  const std::string caps = i420Caps(size, colorimetry);
  gst_harness_set_src_caps_str(h, caps.c_str());
  const GstVideoInfo info = videoInfo(caps);

  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr);
  uint32_t n = 0;
  bool detected = false;
  for (; n < kMostWarmUpFrames && !detected; ++n) {
    bandedBuffer(info, n, buffer);
    const std::vector<uint8_t> before = lumaPlane(buffer, info);
    GST_BUFFER_PTS(buffer) = gst_util_uint64_scale_int(n, GST_SECOND, kFps);
    buffer = gst_harness_push_and_pull(h, buffer);
    detected = lumaPlane(buffer, info) != before;
    letTheWorkerRun();
  }
  if (!detected) state.SkipWithError("no detection during the warm-up");
  {
    const InstructionCount counted;
    for (auto _ : state) {
      ++n;
      GST_BUFFER_PTS(buffer) = gst_util_uint64_scale_int(n, GST_SECOND, kFps);
      buffer = gst_harness_push_and_pull(h, buffer);
    }
  }
  gst_buffer_unref(buffer);
  gst_harness_teardown(h);
}

}  // namespace

void registerElementBenchmarks() {
  for (const FrameSize& size : kFrameSizes) {
    const std::string suffix = std::string("/") + size.name;
    benchmark::RegisterBenchmark(("element_stream_i420" + suffix).c_str(), elementStream, size,
                                 nullptr, 1u)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("element_stream_i420_direct" + suffix).c_str(), elementStream,
                                 size, "1:4:1:1", 1u)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("element_stream_i420_subsample2" + suffix).c_str(), elementStream,
                                 size, nullptr, 2u)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("element_stream_i420_direct_subsample2" + suffix).c_str(),
                                 elementStream, size, "1:4:1:1", 2u)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("element_i420" + suffix).c_str(), elementInHarness, size, nullptr)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("element_i420_direct" + suffix).c_str(), elementInHarness, size,
                                 "1:4:1:1")
        ->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace deflicker_bench
