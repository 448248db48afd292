// The fuzz seed corpora (fuzz/corpus/<target>/), compiled into the recorder so that it needs no
// source tree on the device. Each input is replayed the way its fuzz target reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace behaviour {

struct SeedInput {
  std::string_view name;
  const uint8_t* data;
  std::size_t size;
};

// The inputs of one fuzz target, in name order.
std::vector<SeedInput> seedCorpus(std::string_view target);

}  // namespace behaviour
