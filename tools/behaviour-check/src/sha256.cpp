// SHA-256 (FIPS 180-4), written out so that the recorder needs nothing beyond the C++ library.
#include "sha256.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace behaviour {
namespace {

// Added one per round in compressBlock, indexed by the round number 0..63.
constexpr std::array<uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The chaining state every digest starts from; sha256Hex copies it, so each call begins afresh.
constexpr std::array<uint32_t, 8> kInitialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// SHA-256 works on 64-byte blocks, and finalBlocks pads its output to a multiple of this size.
constexpr std::size_t kBlockBytes = 64;

// Callers pass only 2..25 bits, so the left shift by 32 - bits always stays below 32.
uint32_t rotateRight(uint32_t value, int bits) {
  return (value >> bits) | (value << (32 - bits));
}

// Folds one 64-byte block into state: expands its 16 big-endian words to a 64-word schedule, runs
// 64 rounds on a working copy, then adds the copy back word by word, all modulo 2^32 through
// unsigned wrap-around.
void compressBlock(std::array<uint32_t, 8>& state, const uint8_t* block) {
  uint32_t schedule[64];
  for (int i = 0; i < 16; ++i) {
    // Words are read big-endian: bytes 0x61 0x62 0x63 0x64 form the word 0x61626364.
    schedule[i] = uint32_t{block[4 * i]} << 24 | uint32_t{block[4 * i + 1]} << 16 |
                  uint32_t{block[4 * i + 2]} << 8 | uint32_t{block[4 * i + 3]};
  }
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = rotateRight(schedule[i - 15], 7) ^ rotateRight(schedule[i - 15], 18) ^
                        (schedule[i - 15] >> 3);
    const uint32_t s1 = rotateRight(schedule[i - 2], 17) ^ rotateRight(schedule[i - 2], 19) ^
                        (schedule[i - 2] >> 10);
    schedule[i] = schedule[i - 16] + s0 + schedule[i - 7] + s1;
  }
  // The rounds work on a copy so that the final addition can combine the block's result with the
  // state the block started from.
  std::array<uint32_t, 8> w = state;
  for (int i = 0; i < 64; ++i) {
    const uint32_t s1 = rotateRight(w[4], 6) ^ rotateRight(w[4], 11) ^ rotateRight(w[4], 25);
    const uint32_t choice = (w[4] & w[5]) ^ (~w[4] & w[6]);
    const uint32_t t1 = w[7] + s1 + choice + kRoundConstants[i] + schedule[i];
    const uint32_t s0 = rotateRight(w[0], 2) ^ rotateRight(w[0], 13) ^ rotateRight(w[0], 22);
    const uint32_t majority = (w[0] & w[1]) ^ (w[0] & w[2]) ^ (w[1] & w[2]);
    const uint32_t t2 = s0 + majority;
    // Shifts the eight working words along by one, putting the two newly computed words in slots 0
    // and 4.
    w = {t1 + t2, w[0], w[1], w[2], w[3] + t1, w[4], w[5], w[6]};
  }
  for (int i = 0; i < 8; ++i) state[i] += w[i];
}

// The message's last bytes, the 0x80 marker and the bit length: one or two blocks.
std::vector<uint8_t> finalBlocks(const uint8_t* tail, std::size_t tailSize, uint64_t totalBytes) {
  // tailSize is under 64. With 0x80 and 8 length bytes added, the result is 64 bytes for a tail of
  // up to 55 bytes and 128 bytes from 56. For example, a 3-byte tail gives 3 + 1 + 52 zeros + 8 =
  // 64.
  std::vector<uint8_t> blocks(tail, tail + tailSize);
  blocks.push_back(0x80);
  while (blocks.size() % kBlockBytes != kBlockBytes - 8) blocks.push_back(0);
  // The length in bits, written big-endian as the last 8 bytes; totalBytes is the whole message,
  // not only the tail.
  const uint64_t bits = totalBytes * 8;
  for (int shift = 56; shift >= 0; shift -= 8)
    blocks.push_back(static_cast<uint8_t>(bits >> shift));
  return blocks;
}

}  // namespace

std::string sha256Hex(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::array<uint32_t, 8> state = kInitialState;
  // whole is size rounded down to a multiple of 64. For 130 bytes, two blocks go straight from the
  // input and the last 2 bytes go to finalBlocks.
  const std::size_t whole = size / kBlockBytes * kBlockBytes;
  for (std::size_t at = 0; at < whole; at += kBlockBytes) compressBlock(state, bytes + at);
  // Runs even when size is 0, so an empty input still compresses one padding block.
  const std::vector<uint8_t> rest = finalBlocks(bytes + whole, size - whole, size);
  for (std::size_t at = 0; at < rest.size(); at += kBlockBytes) compressBlock(state, &rest[at]);
  std::string hex;
  char word[9];
  for (uint32_t value : state) {
    // Each state word prints as eight lower-case hex digits, so the result is always 64
    // characters.
    std::snprintf(word, sizeof word, "%08x", value);
    hex += word;
  }
  return hex;
}

}  // namespace behaviour
