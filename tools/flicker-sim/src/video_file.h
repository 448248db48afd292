// The sensor's frames as a raw video file that a stock GStreamer pipeline reads with
// rawvideoparse, so that the deflicker element (or any other pipeline) can be tried on frames
// whose true banding is known; and such a file read back after a pipeline (--processed).
// Frames follow each other without headers, each laid out as GStreamer lays out its format by
// default (every row padded to a multiple of 4 bytes, I420's luma plane to an even number of
// rows, chroma planes after the luma plane). rawvideoparse gives frame n the time n frame
// periods, which is the frame's timestamp in frames.csv less the simulation's start. The
// samples of gray16-le and i420 are linear in light, as the sensor delivers them, and the line
// to read the file says so (its colorimetry); gray8 is coded as most 8-bit video is, with the
// sRGB transfer function, and its line states no colorimetry, as most pipelines do not.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sensor_frame.h"
#include "tool_common/checked_files.h"

namespace flicker {

enum class VideoFormat {
  Gray16,  // GRAY16_LE: the 10-bit samples scaled to 16 bits, nothing lost
  I420,    // 8-bit luma (the 10-bit samples rounded to 8 bits), neutral chroma
  Gray8,   // GRAY8 coded by the sRGB transfer function, 10-bit white at code 255
};

// The sRGB transfer function (IEC 61966-2-1): the coded value of a light, both 0 .. 1, and back.
double srgbEncode(double light);
double srgbDecode(double coded);

// The format's name as rawvideoparse's format property takes it ("gray16-le", "i420", "gray8").
const char* videoFormatName(VideoFormat format);
std::optional<VideoFormat> parseVideoFormat(std::string_view name);

// The frame rate as the fraction GStreamer's caps carry: N/1 for a whole rate, else the rate to
// a thousandth of a frame per second, reduced.
std::string frameRateFraction(double frame_rate);

struct VideoLayout {
  VideoFormat format = VideoFormat::Gray16;
  int width = 0;
  int height = 0;
  double frame_rate = 0.0;
};

// Bytes of one frame in the file.
uint64_t videoFrameBytes(const VideoLayout& layout);

// One frame as the file holds it.
std::string videoFrame(const VideoLayout& layout, const RawFrame& frame);

// The rawvideoparse element with the properties that read the file, for a gst-launch-1.0 line.
std::string rawvideoparseElement(const VideoLayout& layout);

// A whole gst-launch-1.0 line that reads the file and shows it.
std::string videoLaunchLine(const VideoLayout& layout, const std::string& path);

// The luma of one frame as the file holds it, in the sensor's digital numbers (the scaling the
// frame was written with undone), row by row: width x height values.
std::vector<double> videoFrameLuma(const VideoLayout& layout, const std::string& frame);

// A video of a run's frames after a pipeline, in the layout --video writes: read whole when it
// is opened (a regular file, of whole frames, at most kMostVideoBytes).
class ProcessedVideo {
 public:
  // Throws tools::BadInput for a file that is missing, not a regular file, too large, or not
  // made of whole frames of `layout`.
  ProcessedVideo(const std::string& path, const VideoLayout& layout);
  uint32_t frames() const;
  // The luma of frame n (n below frames()), as videoFrameLuma gives it.
  std::vector<double> luma(uint32_t n) const;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  VideoLayout layout_;
  std::string bytes_;
};

inline constexpr uint64_t kMostVideoBytes = uint64_t{1} << 31;

// Writes the frames of a run, one after the other, every write checked.
class VideoWriter {
 public:
  VideoWriter(const std::string& path, const VideoLayout& layout);
  void write(const RawFrame& frame);
  // Closes the file; throws tools::Failure when a write or the close failed.
  void close();
  uint32_t frames() const { return frames_; }
  const std::string& path() const { return file_.path(); }
  const VideoLayout& layout() const { return layout_; }

 private:
  VideoLayout layout_;
  tools::OutputFile file_;
  uint32_t frames_ = 0;
};

}  // namespace flicker
