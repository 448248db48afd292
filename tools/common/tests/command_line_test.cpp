// The shared command-line rules: what is accepted and how, and every refusal by name.
#include "tool_common/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tools {
namespace {

constexpr OptionSpec kOptions[] = {
    {"--gain", true},
    {"--json", false},
    {"--library", true, true},
};

CommandLine parse(const std::vector<std::string>& args) {
  return parseCommandLine(args, kOptions);
}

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

TEST(CommandLine, KnowsHelpAndVersionAndEndsOptionsAtTwoDashes) {
  EXPECT_TRUE(parse({"-h"}).wantsHelp());
  EXPECT_TRUE(parse({"list", "--version"}).wantsVersion());
  const CommandLine line = parse({"--gain=--odd", "--", "--json", "-", "-x"});
  EXPECT_EQ(line.value("--gain"), "--odd");
  EXPECT_FALSE(line.has("--json"));
  EXPECT_EQ(line.positionals(), (std::vector<std::string>{"--json", "-", "-x"}));
}

struct Refusal {
  std::vector<std::string> args;
  const char* message;
};

TEST(CommandLine, RefusesByName) {
  const Refusal cases[] = {
      {{"--frob", "list"}, "unknown option \"--frob\""},
      {{"list", "--frob"}, "unknown option \"--frob\""},
      {{"list", "--frob=1"}, "unknown option \"--frob\""},
      {{"-x"}, "unknown option \"-x\""},
      {{"--gain"}, "--gain needs a value"},
      {{"--gain", "--json"}, "--gain needs a value, not the option \"--json\""},
      {{"--gain", "-h"}, "--gain needs a value, not the option \"-h\""},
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
  const NumberCase cases[] = {
      {"2", true, true, true},           {"4294967295", true, true, true},
      {"4294967296", true, true, false}, {"-3", true, true, false},
      {"0.5", true, true, false},        {"1e300", true, false, false},
      {"inf", false, false, false},      {"nan", false, false, false},
      {"", false, false, false},         {" 2", false, false, false},
      {"2 ", false, false, false},       {"2x", false, false, false},
      {"+2", false, false, false},       {"0x10", false, false, false},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.finite) {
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
    EXPECT_STREQ(error.what(), "--gain \"two\" is not a finite number");
  }
}

}  // namespace
}  // namespace tools
