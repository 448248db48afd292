// Reads the records of a fuzz input in order. Past the end of the input every value reads as
// zero bytes, so any input, however short, drives a complete call sequence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // Copies the next `count` bytes into `destination`, zero-filling what the input lacks.
  void fill(void* destination, std::size_t count) {
    const std::size_t available = count < remaining() ? count : remaining();
    if (available != 0) std::memcpy(destination, data_ + offset_, available);
    std::memset(static_cast<uint8_t*>(destination) + available, 0, count - available);
    offset_ += available;
  }

  template <typename T>
  T take() {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    fill(&value, sizeof value);
    return value;
  }

  std::size_t remaining() const { return size_ - offset_; }
  bool exhausted() const { return offset_ == size_; }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t offset_ = 0;
};
