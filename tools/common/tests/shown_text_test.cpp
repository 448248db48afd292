// Text from outside in messages: one line, every control character visible, a long value cut.
#include "tool_common/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tools {
namespace {

// `text` in double quotes, with what follows; built by appending, since chains of + on strings
// trip GCC 12's -Wrestrict at -O3.
std::string inQuotes(const std::string& text, const std::string& after = "") {
  std::string quoted = "\"";
  quoted.append(text).append("\"").append(after);
  return quoted;
}

struct ShownCase {
  std::string text;
  std::string escaped;
};

TEST(ShownText, MakesEveryByteThatIsNotPrintableVisible) {
  const ShownCase cases[] = {
      {"plain text", "plain text"},
      {std::string("a\0b", 3), "a\\0b"},
      {"line\nnext\tcol\rret", "line\\nnext\\tcol\\rret"},
      {"\x01\x1b[31m\x7f", "\\x01\\x1B[31m\\x7F"},
      {"caf\xc3\xa9 \xe2\x80\xa6", "caf\xc3\xa9 \xe2\x80\xa6"},  // valid UTF-8 stays
      {"\xff\xfe", "\\xFF\\xFE"},                                // never valid UTF-8
      {"\xc3", "\\xC3"},                                         // a character cut short
      {"\xc0\xaf", "\\xC0\\xAF"},                                // an overlong form
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},                       // a surrogate
  };
  for (const ShownCase& c : cases) {
    EXPECT_EQ(escapedText(c.text), c.escaped);
    EXPECT_EQ(quotedValue(c.text), inQuotes(c.escaped));
  }
}

TEST(ShownText, CutsALongValueAndSaysHowLongItWas) {
  EXPECT_EQ(quotedValue(std::string(64, 'a')), inQuotes(std::string(64, 'a')));
  EXPECT_EQ(quotedValue(std::string(100000, 'a')),
            inQuotes(std::string(64, 'a').append("\u2026"), " (100000 bytes)"));
  // Never inside a UTF-8 character: 63 bytes and a two-byte character would make 65.
  const std::string accented = std::string(63, 'a').append("\xc3\xa9tail");
  EXPECT_EQ(quotedValue(accented), inQuotes(std::string(63, 'a').append("\u2026"), " (69 bytes)"));
  // Escaping comes after the cut, so control characters are counted as the bytes they are.
  std::string newlines;
  for (int i = 0; i < 64; ++i) newlines.append("\\n");
  EXPECT_EQ(quotedValue(std::string(70, '\n')), inQuotes(newlines.append("\u2026"), " (70 bytes)"));
  EXPECT_EQ(shortenedText(std::string(10, 'b'), 4), "bbbb\u2026 (10 bytes)");
}

TEST(ShownText, ShowsPathsLongerAndAnEmptyOneInQuotes) {
  const std::string path = std::string("/tmp/").append(200, 'p');
  EXPECT_EQ(shownPath(path), path);
  EXPECT_EQ(shownPath("/tmp/a\nb"), "/tmp/a\\nb");
  EXPECT_EQ(shownPath(""), "\"\"");
  EXPECT_EQ(shownPath(std::string(5000, 'q')),
            std::string(kShownPathBytes, 'q').append("\u2026 (5000 bytes)"));
}

}  // namespace
}  // namespace tools
