// The shared command-line rules: what is accepted and how, and every refusal by name.
#include "tool_common/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace tools {
namespace {

// Each entry gives an option's name and whether it takes a value. The third field is set only for
// --library, and the tests show what it allows: two --library values are both kept, while a
// repeated --gain or --json is refused.
constexpr OptionSpec kOptions[] = {
    {"--gain", true},
    {"--json", false},
    {"--library", true, true},
};

// Binds the fixed option table so each case lists only its arguments.
CommandLine parse(const std::vector<std::string>& args) {
  return parseCommandLine(args, kOptions);
}

// "-3" is taken as the value of --gain even though it begins with a dash, while "--gain -x" is
// refused in RefusesByName. givenOptions names --library once although it appears twice, and keeps
// the order the options were given.
TEST(CommandLine, TakesOptionsAnywhereAndValuesInBothForms) {
  const CommandLine line =
      parse({"expose", "--gain", "-3", "imx586", "--json", "--library=a", "--library", "b"});
  EXPECT_EQ(line.positionals(), (std::vector<std::string>{"expose", "imx586"}));
  EXPECT_EQ(line.value("--gain"), "-3");
  EXPECT_TRUE(line.has("--json"));
  EXPECT_EQ(line.values("--library"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(line.givenOptions(), (std::vector<std::string>{"--gain", "--json", "--library"}));
  EXPECT_FALSE(line.value("--missing").has_value());
}

// --help wins over anything else on the line, and --version over anything but --help; after
// "--" they are operands like any other.
TEST(CommandLine, HelpAndVersionWinOverEverythingElse) {
  // Each line holds something that would be refused on its own: an unknown option, a missing or
  // empty value, a value on a flag, or an empty argument. --help or -h still wins, and no
  // positionals are kept.
  const std::vector<std::vector<std::string>> helps = {
      {"--bogus", "--help"}, {"--help", "--bogus"}, {"--gain", "--help"},       {"", "-h"},
      {"--json=1", "-h"},    {"--version", "-h"},   {"x", "--gain=", "--help"},
  };
  for (const auto& args : helps) {
    const CommandLine line = parse(args);
    // The first argument labels whichever case fails.
    EXPECT_TRUE(line.wantsHelp()) << args.front();
    EXPECT_FALSE(line.wantsVersion()) << args.front();
    EXPECT_TRUE(line.positionals().empty());
  }
  EXPECT_TRUE(parse({"--bogus", "--version"}).wantsVersion());
  // After "--", the --help is an operand, so nothing overrides the unknown --bogus before it and
  // the line is refused.
  EXPECT_THROW(parse({"--bogus", "--", "--help"}), UsageError);
  EXPECT_EQ(parse({"--", "--help"}).positionals(), std::vector<std::string>{"--help"});
}

TEST(CommandLine, KnowsHelpAndVersionAndEndsOptionsAtTwoDashes) {
  EXPECT_TRUE(parse({"-h"}).wantsHelp());
  EXPECT_TRUE(parse({"list", "--version"}).wantsVersion());
  // The "=" form takes any text as the value, even text that looks like an option. A separate
  // "--json" after --gain is refused instead.
  const CommandLine line = parse({"--gain=--odd", "--", "--json", "-", "-x"});
  EXPECT_EQ(line.value("--gain"), "--odd");
  EXPECT_FALSE(line.has("--json"));
  EXPECT_EQ(line.positionals(), (std::vector<std::string>{"--json", "-", "-x"}));
}

struct Refusal {
  std::vector<std::string> args;
  std::string message;
};

TEST(CommandLine, RefusesByName) {
  // Messages are matched as prefixes, so any hint after them is not checked. Control characters
  // are shown escaped (\t). The 100002-byte name is cut to its first 64 bytes ("--" plus 62 x),
  // followed by an ellipsis and its full length. Empty arguments are counted from 1.
  const Refusal cases[] = {
      {{"--frob", "list"}, "unknown option \"--frob\""},
      {{"list", "--frob"}, "unknown option \"--frob\""},
      {{"list", "--frob=1"}, "unknown option \"--frob\""},
      {{"-x"}, "unknown option \"-x\""},
      {{"--gain"}, "--gain needs a value"},
      {{"--gain", "--json"}, "--gain needs a value, not the option \"--json\""},
      {{"--gain", "-x"}, "--gain needs a value, not the option \"-x\""},
      {{"--gain="}, "--gain needs a value, not \"\""},
      {{"--gain", ""}, "--gain needs a value, not \"\""},
      {{"list", ""}, "argument 2 is empty (\"\")"},
      {{"--", ""}, "argument 2 is empty (\"\")"},
      {{"li\nst\x01", "--frob\t"}, "unknown option \"--frob\\t\""},
      {{"--" + std::string(100000, 'x')},
       "unknown option \"--" + std::string(62, 'x') + "\u2026\" (100002 bytes)"},
      {{"--json=yes"}, "--json takes no value"},
      {{"--help=1"}, "--help takes no value"},
      {{"--gain", "1", "--gain", "2"}, "--gain is given more than once"},
      {{"--json", "--json"}, "--json is given more than once"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.args.front());
    try {
      parse(c.args);
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
      // Each refusal must stay on one line.
      EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos) << error.what();
    }
  }
}

struct NumberCase {
  const char* text;
  bool finite;      // parseFiniteNumber accepts it
  bool singleFits;  // parseFiniteFloat accepts it
  bool whole;       // parseWholeNumber<uint32_t> accepts it
};

TEST(StrictNumbers, AcceptOnlyTheWholeTextAsAFiniteNumber) {
  // The flags show the ranges. "4294967296" is finite but is one past the uint32_t maximum.
  // "1e300" fits a double but not a float. "4.9e-324" is a nonzero double that float would turn
  // into 0. "1e-40" is accepted by the float parser. "1e-400" becomes 0 even as a double, so every
  // parser refuses it.
  const NumberCase cases[] = {
      {"2", true, true, true},           {"4294967295", true, true, true},
      {"4294967296", true, true, false}, {"-3", true, true, false},
      {"0.5", true, true, false},        {"1e300", true, false, false},
      {"inf", false, false, false},      {"nan", false, false, false},
      {"", false, false, false},         {" 2", false, false, false},
      {"2 ", false, false, false},       {"2x", false, false, false},
      {"+2", false, false, false},       {"0x10", false, false, false},
      {"1e-400", false, false, false},   {"1e999", false, false, false},
      {"4.9e-324", true, false, false},  {"1e-50", true, false, false},
      {"1e-40", true, true, false},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.finite) {
      // Accepted text must give exactly what strtod reads from it.
      EXPECT_EQ(parseFiniteNumber(c.text, "--v"), std::strtod(c.text, nullptr));
    } else {
      EXPECT_THROW(parseFiniteNumber(c.text, "--v"), UsageError);
    }
    if (c.singleFits) {
      EXPECT_NO_THROW(parseFiniteFloat(c.text, "--v"));
    } else {
      EXPECT_THROW(parseFiniteFloat(c.text, "--v"), UsageError);
    }
    if (c.whole) {
      // Accepted text must equal strtoul's base-10 reading.
      EXPECT_EQ(parseWholeNumber<uint32_t>(c.text, "--v"), std::strtoul(c.text, nullptr, 10));
    } else {
      EXPECT_THROW(parseWholeNumber<uint32_t>(c.text, "--v"), UsageError);
    }
  }
}

TEST(StrictNumbers, NameTheValueAndTheRangeInTheMessage) {
  try {
    parseWholeNumber<uint32_t>("-1", "--lines");
    ADD_FAILURE();
  } catch (const UsageError& error) {
    EXPECT_STREQ(error.what(), "--lines \"-1\" is not a whole number from 0 to 4294967295");
  }
  try {
    parseFiniteNumber("two", "--gain");
    ADD_FAILURE();
  } catch (const UsageError& error) {
    EXPECT_STREQ(error.what(),
                 "--gain \"two\" is not a decimal number such as 12, -0.5 or 2e-3 (hexadecimal "
                 "and a leading + are not read)");
  }
}

// A well-formed number out of range is told apart from one that is no number at all, and a value
// that single precision would make 0 is not called 0.
TEST(StrictNumbers, SayWhyANumberOutOfRangeIsRefused) {
  // std::function lets parsers with different result types share one table.
  const struct {
    std::function<void()> parse;
    const char* message;
  } cases[] = {
      {[] { parseFiniteNumber("1e-400", "--gain"); },
       "--gain \"1e-400\" is too close to 0 to be represented (it would be 0)"},
      {[] { parseFiniteNumber("-1e999", "--gain"); }, "--gain \"-1e999\" is too large"},
      {[] { parseFiniteFloat("1e-50", "--gain"); },
       "--gain \"1e-50\" is too close to 0 for single precision (it would be 0)"},
      {[] { parseFiniteFloat("1e300", "--gain"); }, "--gain \"1e300\" is beyond single precision"},
  };
  for (const auto& c : cases) {
    try {
      c.parse();
      ADD_FAILURE() << c.message;
    } catch (const UsageError& error) {
      // rfind with a start of 0 is a starts-with test, so only the leading text of the message is
      // fixed.
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
    }
  }
}

}  // namespace
}  // namespace tools
