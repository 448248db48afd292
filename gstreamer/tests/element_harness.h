// What the element's tests share: GStreamer started once with the built plug-in loaded from its
// file (and no other plug-in), a GstHarness around one deflicker element, and frames to push.
#pragma once

#include <gst/check/gstharness.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gst_deflicker_test {

// Starts GStreamer with an empty system plug-in path and a registry of the tests' own, and loads
// the built plug-in file (or the one the environment variable GST_DEFLICKER_PLUGIN_FILE names:
// a bundle's); false (with a message on stderr) when it does not load.
bool startGStreamerWithPlugin();

// The caps of a small raw video stream.
std::string videoCaps(const std::string& format, int width, int height, int fps = 30,
                      const std::string& colorimetry = "");

// Sample value of plane `plane` at row y, column x (samples of a row, so the interleaved UV
// plane of NV12 has twice the chroma width).
using PlaneFill = std::function<uint32_t(uint32_t plane, uint32_t x, uint32_t y)>;

// A frame of `info` whose planes are filled sample by sample.
GstBuffer* makeFrame(const GstVideoInfo& info, const PlaneFill& fill, GstClockTime pts);

// The samples of one plane of a frame, row by row (any sample size).
std::vector<std::vector<uint32_t>> planeSamples(const GstVideoInfo& info, GstBuffer* buffer,
                                                uint32_t plane);

// Samples per row of a plane (chroma width x 2 for interleaved chroma).
uint32_t planeRowSamples(const GstVideoInfo& info, uint32_t plane);
uint32_t planeRows(const GstVideoInfo& info, uint32_t plane);

// Address of the first byte of a buffer's memory: the same address after the element means it
// worked in place.
const void* bufferData(GstBuffer* buffer);

// One deflicker element between the harness's pads, with the given caps on its input.
class ElementHarness {
 public:
  explicit ElementHarness(const std::string& caps);
  ~ElementHarness();
  ElementHarness(const ElementHarness&) = delete;
  ElementHarness& operator=(const ElementHarness&) = delete;

  GstHarness* harness() const { return harness_; }
  GstElement* element() const { return harness_->element; }
  const GstVideoInfo& info() const { return info_; }

  void setCaps(const std::string& caps);
  // Pushes a frame and pulls what comes out; nullptr when the element did not let it through.
  GstBuffer* pushAndPull(GstBuffer* frame);
  GstFlowReturn push(GstBuffer* frame);
  void flush();
  guint uintProperty(const char* name) const;

 private:
  GstHarness* harness_ = nullptr;
  GstVideoInfo info_{};
};

}  // namespace gst_deflicker_test
