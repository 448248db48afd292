// Deterministic inputs for the sweeps: a seeded generator whose sequence is the same on every
// machine, and a cosine built from exact IEEE operations only, so that generated inputs do not
// depend on a math library.
#pragma once

#include <cstdint>
#include <cstring>

namespace behaviour {

// SplitMix64: one fixed sequence per seed.
class SeededValues {
 public:
  explicit SeededValues(uint64_t seed) : state_(seed) {}

  uint64_t next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  uint32_t word() { return static_cast<uint32_t>(next() >> 32); }
  // 0 .. bound - 1 (bound > 0).
  uint32_t below(uint32_t bound) { return static_cast<uint32_t>(next() % bound); }
  // A float of the 2^-16 grid in [low, high): exact on every machine.
  float grid(float low, float high) {
    return low + (high - low) * (static_cast<float>(below(65536)) * (1.0f / 65536.0f));
  }
  // Any 32 bits as a float: NaNs, infinities and subnormals included.
  float anyFloat() {
    const uint32_t bits = word();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

 private:
  uint64_t state_;
};

// cos(x) by range reduction to [-pi, pi] and a Taylor series: additions, multiplications and
// divisions only, the same bits everywhere (the build forbids contraction into fused operations).
inline double portableCos(double x) {
  constexpr double kTwoPi = 6.283185307179586;
  constexpr double kPi = 3.141592653589793;
  x -= kTwoPi * static_cast<double>(static_cast<int64_t>(x / kTwoPi));
  if (x > kPi) x -= kTwoPi;
  if (x < -kPi) x += kTwoPi;
  const double square = x * x;
  double term = 1.0;
  double sum = 1.0;
  for (int k = 1; k <= 14; ++k) {
    term = -term * square / static_cast<double>((2 * k - 1) * (2 * k));
    sum += term;
  }
  return sum;
}

}  // namespace behaviour
