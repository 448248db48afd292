// The command line: each command with its operands, and every fault refused as a usage error.
#include "command_line.h"

#include <gtest/gtest.h>

#include "tool_common/exit_status.h"

namespace behaviour {
namespace {

// Options are accepted after the operands. A later parse reuses o, so each block checks only the
// fields its own command sets.
TEST(ParseOptions, CommandsAndOptions) {
  Options o = parseOptions({"check", "base", "--lib-dir", "lib", "--brief", "--timeout", "5"});
  EXPECT_EQ(o.command, Command::kCheck);
  EXPECT_EQ(o.operands, std::vector<std::string>{"base"});
  EXPECT_EQ(o.libDir, "lib");
  EXPECT_TRUE(o.brief);
  EXPECT_EQ(o.workerTimeout, std::chrono::seconds(5));

  o = parseOptions({"compare", "a", "b", "--json"});
  EXPECT_EQ(o.command, Command::kCompare);
  EXPECT_EQ(o.operands, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(o.json);

  EXPECT_EQ(parseOptions({"record", "out"}).command, Command::kRecord);
  EXPECT_EQ(parseOptions({"--version"}).command, Command::kVersion);
  // --help wins over the command given before it.
  EXPECT_EQ(parseOptions({"check", "--help"}).command, Command::kHelp);
}

TEST(ParseOptions, RefusesEveryFaultAsUsage) {
  // Each entry is one refused command line: no command, an unknown command, wrong operand counts,
  // options a command does not take, timeouts of 0, 3601 and a word, a missing or empty value, and
  // a value given to a flag.
  const std::vector<std::vector<std::string>> faults = {
      {},
      {"verify", "x"},
      {"check"},
      {"check", "a", "b"},
      {"compare", "a"},
      {"compare", "a", "b", "--lib-dir", "c"},
      {"record", "out", "--json"},
      {"record", "out", "--brief"},
      {"check", "a", "--timeout", "0"},
      {"check", "a", "--timeout", "3601"},
      {"check", "a", "--timeout", "ten"},
      {"check", "a", "--lib-dir"},
      {"check", "a", "--lib-dir="},
      {"check", "a", "--unknown"},
      {"check", "a", "--brief=1"},
  };
  for (const auto& args : faults) {
    std::string text;
    // The joined arguments label each failing EXPECT, so the refused line that passed can be told
    // apart from the others.
    for (const auto& arg : args) text += arg + " ";
    EXPECT_THROW(parseOptions(args), tools::UsageError) << text;
  }
}

}  // namespace
}  // namespace behaviour
