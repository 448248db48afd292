// The text forms of a transcript: exact floats, NaN written alike on every processor, runs of
// words, escaped printed lines, and the digest of large arrays.
#include "record_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "sha256.h"

namespace behaviour {
namespace {

uint32_t bitsOf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float floatOf(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

TEST(FloatText, NamesEveryFiniteFloatExactly) {
  for (const uint32_t bits : {0x3f800000u, 0x3f800001u, 0x3f7fffffu, 0x00000001u, 0x7f7fffffu,
                              0x80000000u, 0xc1200000u, 0x3dcccccdu}) {
    const float value = floatOf(bits);
    // Bits are compared rather than floats, so the round trip through floatText and strtof must
    // give back the very same pattern, not just a value that compares equal.
    EXPECT_EQ(bitsOf(std::strtof(floatText(value).c_str(), nullptr)), bits) << floatText(value);
  }
}

TEST(FloatText, WritesEveryNaNAlike) {
  // x86_64 makes 0xffc00000 of an invalid operation, aarch64 0x7fc00000.
  for (const uint32_t bits : {0x7fc00000u, 0xffc00000u, 0x7f800001u, 0xffffffffu}) {
    EXPECT_EQ(floatText(floatOf(bits)), "nan");
    EXPECT_EQ(canonicalFloatBits(bits), 0x7fc00000u);
  }
  EXPECT_EQ(canonicalFloatBits(0x7f800000u), 0x7f800000u);  // infinity stays
  EXPECT_EQ(canonicalFloatBits(0xff800000u), 0xff800000u);
}

// Only a whole word "-nan" loses its sign: in "-nano", "-nanz" and "a-nan" the letters around it
// make a different word, so these stay as they are.
TEST(CanonicalNaNText, DropsTheSignOfNaNWordsOnly) {
  EXPECT_EQ(canonicalNaNText("(-nan, -nan, 0, 2)"), "(nan, nan, 0, 2)");
  EXPECT_EQ(canonicalNaNText("phase -nan"), "phase nan");
  EXPECT_EQ(canonicalNaNText("x-nano -nanz a-nan"), "x-nano -nanz a-nan");
}

TEST(RenderWords, PatternWordsReadAsDots) {
  const uint32_t words[] = {kPatternWord, 0x3f800000u, 42, 0xabcu};
  // The four format letters pair with the four words, and the pattern word reads as "." whatever
  // its letter says.
  EXPECT_EQ(renderWords(words, "xfux"), ". 1 42 abc");
}

TEST(RenderRuns, WritesARunOnce) {
  const uint32_t words[] = {1, 1, 0x3f800000u, 0x3f800000u, 0x3f800000u, kPatternWord, 7};
  // Equal neighbours collapse to "<hex>*<count>", a single word stays bare, and the pattern word
  // reads as "." among the runs too.
  EXPECT_EQ(renderRuns(words, 7), "1*2 3f800000*3 . 7");
}

TEST(EscapedLine, ShowsControlBytes) {
  // A tab becomes \t, a backslash is doubled, and any other control byte or high byte becomes \x
  // followed by two lowercase hex digits.
  EXPECT_EQ(escapedLine("\t(df) = 1\\2\x01\xff"), "\\t(df) = 1\\\\2\\x01\\xff");
}

// The 56-byte input needs a second block once its padding and length are added, and the million
// bytes cross many block boundaries.
TEST(Sha256, KnownDigests) {
  EXPECT_EQ(sha256Hex("", 0), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256Hex("abc", 3),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const std::string twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  EXPECT_EQ(sha256Hex(twoBlocks.data(), twoBlocks.size()),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  const std::string million(1000000, 'a');
  EXPECT_EQ(sha256Hex(million.data(), million.size()),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

}  // namespace
}  // namespace behaviour
