// SHA-256 of a byte block, as lower-case hex: the digest that stands for an array too large to
// write out in a transcript.
#pragma once

#include <cstddef>
#include <string>

namespace behaviour {

std::string sha256Hex(const void* data, std::size_t size);

}  // namespace behaviour
