// Planes for the module's tests: samples in a buffer with padding after every row, the padding
// filled with a marker so that a test sees any read or write beyond a row.
#pragma once

#include <stdint.h>
#include <string.h>

#include <functional>
#include <vector>

#include "deflicker_pipeline.h"

namespace pipeline_test {

inline constexpr uint8_t kPaddingByte = 0xA5;

class TestPlane {
 public:
  TestPlane(uint32_t width, uint32_t height, uint32_t bits, uint32_t depth, uint32_t padding = 3)
      : bytes_(bits / 8),
        stride_((static_cast<size_t>(width) + padding) * bytes_),
        storage_(stride_ * height, kPaddingByte) {
    plane_.data = storage_.data();
    plane_.stride = stride_;
    plane_.width = width;
    plane_.height = height;
    plane_.bits = bits;
    plane_.depth = depth;
  }

  uint32_t at(uint32_t x, uint32_t y) const {
    const uint8_t* row = storage_.data() + y * stride_;
    if (bytes_ == 1) return row[x];
    uint16_t value;
    memcpy(&value, row + 2 * x, 2);
    return value;
  }

  void set(uint32_t x, uint32_t y, uint32_t value) {
    uint8_t* row = storage_.data() + y * stride_;
    if (bytes_ == 1) {
      row[x] = static_cast<uint8_t>(value);
      return;
    }
    const auto sample = static_cast<uint16_t>(value);
    memcpy(row + 2 * x, &sample, 2);
  }

  void fill(const std::function<uint32_t(uint32_t x, uint32_t y)>& value) {
    for (uint32_t y = 0; y < plane_.height; ++y) {
      for (uint32_t x = 0; x < plane_.width; ++x) set(x, y, value(x, y));
    }
  }

  // Whether every padding byte still holds the marker.
  bool paddingIntact() const {
    for (uint32_t y = 0; y < plane_.height; ++y) {
      for (size_t i = plane_.width * bytes_; i < stride_; ++i) {
        if (storage_[y * stride_ + i] != kPaddingByte) return false;
      }
    }
    return true;
  }

  DeflickerPlane& plane() { return plane_; }
  const DeflickerPlane* get() const { return &plane_; }

 private:
  uint32_t bytes_;
  size_t stride_;
  std::vector<uint8_t> storage_;
  DeflickerPlane plane_{};
};

}  // namespace pipeline_test
