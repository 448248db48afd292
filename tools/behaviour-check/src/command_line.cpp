// Parsing the command line of behaviour-check.
#include "command_line.h"

#include <cerrno>
#include <cstdlib>
#include <map>

namespace behaviour {
namespace {

constexpr long kLongestTimeoutSeconds = 3600;

const std::map<std::string, Command> kCommands = {
    {"record", Command::kRecord}, {"check", Command::kCheck}, {"compare", Command::kCompare}};

std::chrono::milliseconds parseTimeout(const std::string& text) {
  errno = 0;
  char* end = nullptr;
  const long seconds = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || seconds < 1 ||
      seconds > kLongestTimeoutSeconds) {
    throw UsageError("bad value for --timeout: '" + text + "' (whole seconds, 1 to 3600)");
  }
  return std::chrono::seconds(seconds);
}

void checkOperands(const Options& options, const std::string& name) {
  const std::size_t wanted = options.command == Command::kCompare ? 2 : 1;
  if (options.operands.size() != wanted) {
    throw UsageError(name + " takes " + (wanted == 2 ? "two directories" : "one directory") +
                     " (see --help)");
  }
  if (options.command == Command::kCompare && !options.libDir.empty()) {
    throw UsageError("--lib-dir does not apply to compare: its operands are the directories");
  }
  if (options.command == Command::kRecord && (options.json || options.brief)) {
    throw UsageError("--json and --brief apply to check and compare");
  }
}

}  // namespace

Options parseCommandLine(const std::vector<std::string>& args) {
  Options options;
  std::string commandName;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError("option " + arg + " needs a value");
      return args[++i];
    };
    if (arg == "--help" || arg == "-h" || arg == "--version") {
      Options shown;
      shown.command = arg == "--version" ? Command::kVersion : Command::kHelp;
      return shown;
    }
    if (arg == "--lib-dir") {
      options.libDir = value();
      if (options.libDir.empty()) throw UsageError("bad value for --lib-dir: empty");
    } else if (arg == "--timeout") {
      options.workerTimeout = parseTimeout(value());
    } else if (arg == "--brief") {
      options.brief = true;
    } else if (arg == "--json") {
      options.json = true;
    } else if (arg.starts_with("-") && arg != "-") {
      throw UsageError("unknown option " + arg);
    } else if (commandName.empty()) {
      const auto found = kCommands.find(arg);
      if (found == kCommands.end()) throw UsageError("unknown command '" + arg + "'");
      commandName = arg;
      options.command = found->second;
    } else {
      options.operands.push_back(arg);
    }
  }
  if (commandName.empty()) throw UsageError("no command given (see --help)");
  checkOperands(options, commandName);
  return options;
}

const char* const kHelpText =
    R"(Usage: behaviour-check record DIR [--lib-dir DIR]
       behaviour-check check BASELINE [--lib-dir DIR] [--brief] [--json]
       behaviour-check compare A B [--json]

Drives every entry point of the five camera-stack libraries (libdeflicker and the sensor
plug-ins imx586, imx219, ov2685, lt7911uxc) through a fixed table of cases, loading each by
file name as its caller does, and writes what each call returned, wrote and printed.

Commands:
  record DIR       write the transcript into DIR (one <library>.txt each and
                   architectures.txt, which keeps the values of other architectures)
  check BASELINE   record afresh and compare with the transcript in BASELINE; prints one
                   line per library and the first differing lines with their case
  compare A B      record the libraries of directory A and of directory B in one run and
                   report every case in which they differ

Options:
  --lib-dir DIR    where the libraries are (default: ../lib beside this program, the build's
                   library folder or an installed bundle's; plug-ins may lie in DIR/camera-sensors)
  --brief          check: only the line per library
  --json           check, compare: the result as one JSON object
  --timeout S      seconds to wait for libdeflicker's worker to publish a window (default 60)
  --help, --version

Exit status: 0 same behaviour (record: written), 1 a difference, or a library or the system
failed, 2 a bad command line.
)";

}  // namespace behaviour
