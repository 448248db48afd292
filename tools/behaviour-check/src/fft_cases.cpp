// The FFT exports: both tables and the transform at every power of two up to 65536, lengths the
// library does not transform, and the FFT fuzz seeds. Arrays of more than 64 values are written
// as their SHA-256 and their first values; every array is followed by guard words that must keep
// the pattern.
#include <cstdint>
#include <string>
#include <vector>

#include "case_values.h"
#include "deflicker_cases.h"
#include "fft_input.h"
#include "fuzz_input.h"
#include "record_text.h"
#include "seed_corpus.h"
#include "sha256.h"

namespace behaviour {
namespace {

// Doubling from 1 up to this bound gives 17 powers of two (1 to 65536); with length 0 that makes
// 18 lengths.
constexpr uint32_t kLargestLength = 65536;
constexpr std::size_t kGuardWords = 16;
// Arrays of up to 64 words are rendered whole; longer ones as a SHA-256 plus their first 8 words.
constexpr std::size_t kFullyWrittenWords = 64;
constexpr std::size_t kLeadingWords = 8;
constexpr double kPi = 3.141592653589793;

// `count` words followed by guard words, all the pattern.
class GuardedArray {
 public:
  // The vector holds count words plus 16 guard words. Every byte is set to kPatternByte, so a word
  // the library leaves alone reads as kPatternWord, and any write past count shows up in text().
  explicit GuardedArray(std::size_t count) : count_(count), words_(count + kGuardWords) {
    std::memset(words_.data(), kPatternByte, words_.size() * sizeof(uint32_t));
  }
  uint32_t* words() { return words_.data(); }
  // Marks the array so text() canonicalises its first count_ words before rendering them. The
  // guard words are never canonicalised, so they are compared as raw bits.
  float* floats() {
    holdsFloats_ = true;
    return reinterpret_cast<float*>(words_.data());
  }

  // Canonicalising rewrites words_ in place. The guard part is appended only when some guard word
  // differs from the pattern, and then all 16 guard words are shown.
  std::string text() {
    if (holdsFloats_) canonicaliseFloats(words_.data(), count_);
    std::string body;
    if (count_ <= kFullyWrittenWords) {
      body = renderRuns(words_.data(), count_);
    } else {
      body = "sha256=" + sha256Hex(words_.data(), count_ * sizeof(uint32_t)) + " first " +
             renderRuns(words_.data(), kLeadingWords);
    }
    bool guardKept = true;
    for (std::size_t i = count_; i < words_.size(); ++i) guardKept &= words_[i] == kPatternWord;
    return body + (guardKept ? "" : " guard " + renderRuns(words_.data() + count_, kGuardWords));
  }

 private:
  std::size_t count_;
  std::vector<uint32_t> words_;
  bool holdsFloats_ = false;
};

std::string transformText(const DeflickerEntries& entries, int32_t n,
                          const std::vector<float>& signal) {
  // A zero or negative n gives arrays of guard words only, so anything the library writes shows up
  // as a guard change. The bit-reversal table is filled only for n >= 1 and the twiddle table only
  // for n >= 2, so for n = 1 the twiddle array is passed still holding the pattern.
  const std::size_t length = n > 0 ? static_cast<std::size_t>(n) : 0;
  const uint32_t tableLength = n > 0 ? static_cast<uint32_t>(n) : 0;
  GuardedArray table(length);
  GuardedArray twiddle(length);
  if (tableLength >= 1) entries.bitReversal(tableLength, table.words());
  if (tableLength >= 2) entries.twiddle(tableLength, twiddle.floats());
  GuardedArray real(length);
  GuardedArray imag(length);
  // Only the real part receives the signal; imag is passed holding pattern bits. The signal is
  // identified by the first 16 hex digits of its SHA-256.
  std::memcpy(real.floats(), signal.data(), length * sizeof(float));
  entries.transform(n, real.floats(), imag.floats(), twiddle.floats(), table.words());
  return "fun_fft(" + std::to_string(n) + ", signal " +
         sha256Hex(signal.data(), length * sizeof(float)).substr(0, 16) + ")\nreal " + real.text() +
         "\nimag " + imag.text();
}

std::vector<float> seededSignal(uint32_t n, uint64_t seed) {
  SeededValues values(seed);
  std::vector<float> signal(n);
  for (float& v : signal) v = values.grid(-1.0f, 1.0f);
  return signal;
}

// 2 cos(2 pi k n / N + 0.7) at bin k = N / 8 (bin 1 for short lengths).
std::vector<float> cosineSignal(uint32_t n) {
  // For n = 64 the bin is 8; for n = 8 it is 1. Reducing bin * i modulo n in 64 bits keeps the
  // angle below 2 pi: for n = 64 and i = 9, 72 mod 64 = 8, giving an angle of 2 pi * 8 / 64 = pi /
  // 4.
  const uint32_t bin = n >= 16 ? n / 8 : 1;
  std::vector<float> signal(n);
  for (uint32_t i = 0; i < n; ++i) {
    const double angle = 2.0 * kPi * static_cast<double>((static_cast<uint64_t>(bin) * i) % n) / n;
    signal[i] = static_cast<float>(2.0 * portableCos(angle + 0.7));
  }
  return signal;
}

void recordTables(const DeflickerEntries& entries, Recorder& recorder, uint32_t n) {
  recorder.record("fft/bit-reversal/" + std::to_string(n), [&] {
    GuardedArray table(n);
    entries.bitReversal(n, table.words());
    return "get_bit_rev_table(" + std::to_string(n) + ") " + table.text();
  });
  recorder.record("fft/twiddle/" + std::to_string(n), [&] {
    GuardedArray twiddle(n);
    entries.twiddle(n, twiddle.floats());
    return "get_twiddle(" + std::to_string(n) + ") " + twiddle.text();
  });
}

}  // namespace

void recordFftCases(const DeflickerEntries& entries, Recorder& recorder) {
  std::vector<uint32_t> lengths = {0};
  for (uint32_t n = 1; n <= kLargestLength; n *= 2) lengths.push_back(n);
  for (const uint32_t n : lengths) {
    recordTables(entries, recorder, n);
    // Every length here is at most 65536, so it fits in int32_t.
    const auto length = static_cast<int32_t>(n);
    recorder.record("fft/transform/" + std::to_string(n) + "-seeded",
                    [&] { return transformText(entries, length, seededSignal(n, n)); });
    recorder.record("fft/transform/" + std::to_string(n) + "-cosine",
                    [&] { return transformText(entries, length, cosineSignal(n)); });
  }
  // Lengths that are not powers of two: the tables' identity and the untouched arrays.
  for (const uint32_t n : {3u, 6u, 12u, 100u, 1000u}) {
    recordTables(entries, recorder, n);
    recorder.record("fft/transform/" + std::to_string(n) + "-seeded", [&] {
      return transformText(entries, static_cast<int32_t>(n), seededSignal(n, n));
    });
  }
  recorder.record("fft/transform/negative", [&] {
    GuardedArray real(8);
    GuardedArray imag(8);
    // A negative length with null table pointers. Both outputs start as pattern bytes, so the text
    // records whether any of the 8 words or their guards were written.
    entries.transform(-8, real.floats(), imag.floats(), nullptr, nullptr);
    return "fun_fft(-8) real " + real.text() + " imag " + imag.text();
  });
  // Each FFT seed gives its length first, then that many signal values, both read from the same
  // input in order.
  for (const SeedInput& seed : seedCorpus("fft")) {
    recorder.record("seed/fft/" + std::string(seed.name), [&] {
      FuzzInput input(seed.data, seed.size);
      const fuzz::FftLength length = fuzz::takeFftLength(input);
      return transformText(entries, static_cast<int32_t>(length.n),
                           fuzz::takeSignal(input, length.n));
    });
  }
}

}  // namespace behaviour
