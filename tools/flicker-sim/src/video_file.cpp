// Raw video files of the sensor's frames in GStreamer's default layouts.
#include "video_file.h"

#include <cmath>
#include <numeric>

#include "formatted.h"

namespace flicker {

namespace {

// Linear light over the full range (range 0-255, BT.601 matrix, linear transfer function, BT.709
// primaries), as GStreamer writes a colorimetry: the samples are the sensor's own.
constexpr const char* kLinearColorimetry = "1:4:1:1";

// GStreamer's default row stride is a multiple of 4 bytes: a Gray16 row of 383 samples takes 766
// bytes and is padded to 768.
size_t roundUp4(size_t bytes) {
  return (bytes + 3) / 4 * 4;
}

// Rounds up to an even count, as I420 needs: 255 becomes 256, and 256 stays 256.
size_t roundUp2(size_t value) {
  return (value + 1) / 2 * 2;
}

// A plane takes stride * rows bytes, padding included.
struct PlaneGeometry {
  size_t stride;  // bytes per row
  size_t rows;
};

// I420's luma plane has an even number of rows, as its chroma planes cover two rows each.
PlaneGeometry lumaPlane(const VideoLayout& layout) {
  // Gray16 stores two bytes per sample. I420 leaves the switch and gets an even row count, so its
  // chroma rows cover two luma rows each.
  const auto width = static_cast<size_t>(layout.width);
  const auto height = static_cast<size_t>(layout.height);
  switch (layout.format) {
    case VideoFormat::Gray16:
      return PlaneGeometry{roundUp4(2 * width), height};
    case VideoFormat::Gray8:
      return PlaneGeometry{roundUp4(width), height};
    case VideoFormat::I420:
      break;
  }
  return PlaneGeometry{roundUp4(width), roundUp2(height)};
}

// Each of the two chroma planes of I420: half the width and height, rounded up.
PlaneGeometry chromaPlane(const VideoLayout& layout) {
  // For 383x255 each chroma plane is 384 / 2 = 192 bytes wide, already a multiple of 4, and 256 /
  // 2 = 128 rows high.
  return PlaneGeometry{roundUp4(roundUp2(static_cast<size_t>(layout.width)) / 2),
                       roundUp2(static_cast<size_t>(layout.height)) / 2};
}

// The 10-bit sample at the top of 16 bits (white 1023 becomes 65472, the scale of a 10-bit
// sensor's samples in a 16-bit container), or rounded to 8 bits.
uint16_t sample16(uint16_t raw) {
  // The shift leaves the low bits zero, so videoFrameLuma gets the raw value back exactly by
  // dividing by the same power of two.
  return static_cast<uint16_t>(raw << (16 - kSensorBits));
}

uint8_t sample8(uint16_t raw) {
  // Linear scaling that maps kWhiteLevel to 255; anything above kWhiteLevel is clamped to 255
  // instead of wrapping in the uint8_t cast.
  const long value = std::lround(raw * 255.0 / kWhiteLevel);
  return static_cast<uint8_t>(value < 255 ? value : 255);
}

uint8_t srgbSample(uint16_t raw) {
  // Gray8's coding: the light is normalised to 0..1, sRGB-encoded, then scaled to 255. A light of
  // 0.18 codes to about 0.461, which is 118.
  const long value = std::lround(255.0 * srgbEncode(raw / static_cast<double>(kWhiteLevel)));
  return static_cast<uint8_t>(value < 255 ? value : 255);
}

// Linear light between the sRGB curve's straight toe and its power law.
constexpr double kSrgbToeLight = 0.0031308;
// The standard's constants: below the toe the curve is 12.92 times the light, above it 1.055 *
// light^(1/2.4) - 0.055.
constexpr double kSrgbToeSlope = 12.92;
constexpr double kSrgbScale = 1.055;
constexpr double kSrgbOffset = 0.055;
constexpr double kSrgbExponent = 2.4;

// Writes the luma plane at its full size. Each row is padded with zeros to the stride, then the
// plane is padded with zero rows up to plane.rows, which adds one row for an odd I420 height.
// Gray8 goes through the sRGB curve, while I420's 8 bits stay linear.
void appendLuma(const VideoLayout& layout, const RawFrame& frame, std::string& out) {
  const PlaneGeometry plane = lumaPlane(layout);
  const size_t start = out.size();
  for (int y = 0; y < frame.height; ++y) {
    const size_t rowStart = out.size();
    for (int x = 0; x < frame.width; ++x) {
      if (layout.format == VideoFormat::Gray16) {
        const uint16_t sample = sample16(frame.at(x, y));
        // GRAY16_LE is little-endian: the low byte comes first.
        out.push_back(static_cast<char>(sample & 0xff));
        out.push_back(static_cast<char>(sample >> 8));
      } else if (layout.format == VideoFormat::Gray8) {
        out.push_back(static_cast<char>(srgbSample(frame.at(x, y))));
      } else {
        out.push_back(static_cast<char>(sample8(frame.at(x, y))));
      }
    }
    // Rows are built one at a time, so every row starts stride bytes after the one before it.
    out.resize(rowStart + plane.stride, '\0');
  }
  out.resize(start + plane.stride * plane.rows, '\0');
}

// A path as one shell word, to copy into a shell as it is printed: single-quoted unless every
// character is plain (gst-launch-1.0 then takes the word, spaces and all, as the value).
std::string shellWord(const std::string& path) {
  // An empty path is never plain, so it still comes out as a word, the quoted ''.
  const bool plain = !path.empty() && path.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789_./+-,:@%") == std::string::npos;
  if (plain) return path;
  std::string word = "'";
  for (char c : path) {
    if (c == '\'') {
      // A single quote cannot appear inside single quotes. It closes the quote, adds an escaped
      // quote and opens a new one, so a'b becomes 'a'\''b'.
      word += "'\\''";
    } else {
      word.push_back(c);
    }
  }
  return word + "'";
}

}  // namespace

double srgbEncode(double light) {
  if (light <= kSrgbToeLight) return kSrgbToeSlope * light;
  return kSrgbScale * std::pow(light, 1.0 / kSrgbExponent) - kSrgbOffset;
}

double srgbDecode(double coded) {
  // The threshold is the coded value of the toe light, 0.0031308 * 12.92, about 0.04045. This
  // keeps decode the inverse of encode at the joint.
  if (coded <= kSrgbToeLight * kSrgbToeSlope) return coded / kSrgbToeSlope;
  return std::pow((coded + kSrgbOffset) / kSrgbScale, kSrgbExponent);
}

const char* videoFormatName(VideoFormat format) {
  switch (format) {
    case VideoFormat::Gray16:
      return "gray16-le";
    case VideoFormat::Gray8:
      return "gray8";
    case VideoFormat::I420:
      break;
  }
  // I420 and any value outside the enumerators are both named "i420".
  return "i420";
}

std::optional<VideoFormat> parseVideoFormat(std::string_view name) {
  // Parsing tries each format by the name videoFormatName gives it, so the two always agree.
  for (VideoFormat format : {VideoFormat::Gray16, VideoFormat::I420, VideoFormat::Gray8}) {
    if (name == videoFormatName(format)) return format;
  }
  return std::nullopt;
}

std::string frameRateFraction(double frame_rate) {
  const long whole = std::lround(frame_rate);
  // A rate within 1e-9 of a whole number is written N/1, for example 30/1.
  if (std::abs(frame_rate - static_cast<double>(whole)) < 1e-9) return formatted("%ld/1", whole);
  // Otherwise the rate is taken to a thousandth: 29.97 gives 29970/1000, the gcd 10 reduces it to
  // 2997/100, and 59.94 reduces by 20 to 2997/50.
  long numerator = std::lround(frame_rate * 1000.0);
  long denominator = 1000;
  const long divisor = std::gcd(numerator, denominator);
  numerator /= divisor;
  denominator /= divisor;
  return formatted("%ld/%ld", numerator, denominator);
}

uint64_t videoFrameBytes(const VideoLayout& layout) {
  const PlaneGeometry luma = lumaPlane(layout);
  // For I420 at 383x255 the luma plane is 384 * 256 = 98304 bytes, and each chroma plane is 192 *
  // 128 = 24576. That makes 147456 bytes per frame.
  uint64_t bytes = luma.stride * luma.rows;
  if (layout.format == VideoFormat::I420) {
    const PlaneGeometry chroma = chromaPlane(layout);
    bytes += 2 * chroma.stride * chroma.rows;
  }
  return bytes;
}

std::string videoFrame(const VideoLayout& layout, const RawFrame& frame) {
  std::string out;
  out.reserve(videoFrameBytes(layout));
  appendLuma(layout, frame, out);
  if (layout.format == VideoFormat::I420) {
    const PlaneGeometry chroma = chromaPlane(layout);
    // Both chroma planes are filled with 128, the neutral value, so the picture shows only the
    // luma.
    out.append(2 * chroma.stride * chroma.rows, static_cast<char>(128));
  }
  return out;
}

std::string rawvideoparseElement(const VideoLayout& layout) {
  const std::string element =
      formatted("rawvideoparse format=%s width=%d height=%d framerate=%s",
                videoFormatName(layout.format), layout.width, layout.height,
                frameRateFraction(layout.frame_rate).c_str());
  if (layout.format == VideoFormat::Gray8) return element;
  return element + " colorimetry=" + kLinearColorimetry;
}

std::string videoLaunchLine(const VideoLayout& layout, const std::string& path) {
  return "gst-launch-1.0 filesrc location=" + shellWord(path) + " ! " +
         rawvideoparseElement(layout) + " ! videoconvert ! autovideosink";
}

// Reverses the scaling of the matching write path: Gray16 divides by the shift, Gray8 undoes the
// sRGB curve, and I420 scales 255 back to kWhiteLevel. Stepping by the stride skips each row's
// padding and never reads the padding rows.
std::vector<double> videoFrameLuma(const VideoLayout& layout, const std::string& frame) {
  const PlaneGeometry plane = lumaPlane(layout);
  const auto* bytes = reinterpret_cast<const uint8_t*>(frame.data());
  std::vector<double> luma;
  luma.reserve(static_cast<size_t>(layout.width) * layout.height);
  for (int y = 0; y < layout.height; ++y) {
    const uint8_t* row = bytes + static_cast<size_t>(y) * plane.stride;
    for (int x = 0; x < layout.width; ++x) {
      if (layout.format == VideoFormat::Gray16) {
        // Puts the little-endian pair back together, low byte first.
        const unsigned sample = row[2 * x] | (row[2 * x + 1] << 8);
        luma.push_back(sample / static_cast<double>(1 << (16 - kSensorBits)));
      } else if (layout.format == VideoFormat::Gray8) {
        luma.push_back(srgbDecode(row[x] / 255.0) * kWhiteLevel);
      } else {
        luma.push_back(row[x] * static_cast<double>(kWhiteLevel) / 255.0);
      }
    }
  }
  return luma;
}

ProcessedVideo::ProcessedVideo(const std::string& path, const VideoLayout& layout)
    : path_(path), layout_(layout) {
  tools::InputFile file(path, "--processed");
  // The size limit is checked before reading, so an oversized file is refused without being
  // loaded.
  file.requireAtMost(kMostVideoBytes);
  const uint64_t frameBytes = videoFrameBytes(layout);
  // Requiring whole frames makes the division in frames() exact and keeps every frame that luma()
  // takes inside bytes_.
  if (file.size() % frameBytes != 0) {
    throw tools::BadInput(formatted(
        "--processed %s: %llu bytes are not whole frames of %s %dx%d (%llu bytes each)",
        path.c_str(), static_cast<unsigned long long>(file.size()), videoFormatName(layout.format),
        layout.width, layout.height, static_cast<unsigned long long>(frameBytes)));
  }
  bytes_ = file.readAll(kMostVideoBytes);
}

uint32_t ProcessedVideo::frames() const {
  // Exact, because the constructor refused any size that is not a multiple of the frame size.
  return static_cast<uint32_t>(bytes_.size() / videoFrameBytes(layout_));
}

std::vector<double> ProcessedVideo::luma(uint32_t n) const {
  const uint64_t frameBytes = videoFrameBytes(layout_);
  // n is widened to 64 bits by frameBytes before the multiply, so the offset does not wrap for
  // large files. substr copies just that one frame.
  return videoFrameLuma(layout_, bytes_.substr(n * frameBytes, frameBytes));
}

VideoWriter::VideoWriter(const std::string& path, const VideoLayout& layout)
    : layout_(layout), file_(path, "--video") {}

void VideoWriter::write(const RawFrame& frame) {
  // frames_ counts every frame handed to the file; per the header, write failures come out at
  // close().
  file_.write(videoFrame(layout_, frame));
  ++frames_;
}

void VideoWriter::close() {
  file_.close();
}

}  // namespace flicker
