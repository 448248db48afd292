// Parsing the command line of behaviour-check.
#include "command_line.h"

#include <map>

#include "camera_sensors.h"
#include "tool_common/command_line.h"
#include "tool_common/exit_status.h"
#include "tool_common/shown_text.h"

namespace behaviour {
namespace {

// The upper bound that --timeout accepts; parseTimeout takes whole seconds from 1 to this, so the
// longest wait for the worker is one hour.
constexpr uint32_t kLongestTimeoutSeconds = 3600;

// The second field marks the options that take a value. --brief and --json are listed without one,
// so they are flags that parseOptions only tests with line.has.
constexpr tools::OptionSpec kOptionSpecs[] = {
    {"--lib-dir", true}, {"--timeout", true}, {"--call-timeout", true}, {"--brief"}, {"--json"}};

// Only the first positional argument is looked up here. Help and version are not in this map; they
// are reached through the parsed line's wantsHelp and wantsVersion.
const std::map<std::string, Command> kCommands = {
    {"record", Command::kRecord}, {"check", Command::kCheck}, {"compare", Command::kCompare}};

// Whole seconds within 1 to kLongestTimeoutSeconds become the milliseconds that
// Options::workerTimeout holds: "90" gives 90 s, stored as 90000 ms.
std::chrono::milliseconds parseTimeout(const std::string& text) {
  return std::chrono::seconds(
      tools::parseWholeNumberWithin(text, "--timeout", 1, kLongestTimeoutSeconds, "seconds"));
}

// Runs after every option is read, so it sees the final command and flags. compare wants two
// operands and the others one: "record" with no directory is refused as "record takes one
// directory".
void checkCombination(const Options& options, const std::string& command) {
  const std::size_t wanted = options.command == Command::kCompare ? 2 : 1;
  if (options.operands.size() != wanted) {
    throw tools::UsageError(command + " takes " +
                            (wanted == 2 ? "two directories" : "one directory"));
  }
  // compare's operands are themselves library directories, so a --lib-dir would have nothing to
  // apply to.
  if (options.command == Command::kCompare && !options.libDir.empty()) {
    throw tools::UsageError(
        "--lib-dir does not apply to compare: its operands are the directories");
  }
  // record prints no comparison report, so the report flags are refused rather than silently
  // ignored.
  if (options.command == Command::kRecord && (options.json || options.brief)) {
    throw tools::UsageError("--json and --brief apply to check and compare");
  }
}

// The plug-ins of the build's list of sensors: "imx586, imx219, ...".
std::string sensorNames() {
  // A separator goes before every name but the first; with no sensors in the build the result is
  // "".
  std::string names;
  for (const camera_sensors::CameraSensor& sensor : camera_sensors::kCameraSensors) {
    names += (names.empty() ? "" : ", ") + std::string(sensor.name);
  }
  return names;
}

}  // namespace

Options parseOptions(const std::vector<std::string>& args) {
  const tools::CommandLine line = tools::parseCommandLine(args, kOptionSpecs);
  Options options;
  // Tested before the command, so a request for help or the version is answered even when the
  // positional arguments would be refused. Help wins when both are asked.
  if (line.wantsHelp() || line.wantsVersion()) {
    options.command = line.wantsHelp() ? Command::kHelp : Command::kVersion;
    return options;
  }
  const std::vector<std::string>& positionals = line.positionals();
  // The usage text travels with the error, so a bare invocation is shown how to call the program.
  if (positionals.empty()) throw tools::UsageError("no command given", usageText());
  const auto command = kCommands.find(positionals.front());
  if (command == kCommands.end()) {
    throw tools::UsageError("unknown command " + tools::quotedValue(positionals.front()));
  }
  options.command = command->second;
  // Everything after the command is an operand; their count is checked only in checkCombination.
  options.operands.assign(positionals.begin() + 1, positionals.end());
  if (const auto dir = line.value("--lib-dir")) {
    // An empty libDir means "beside the executable", so an explicit empty value is refused instead
    // of silently falling back to that default.
    if (dir->empty()) throw tools::UsageError("--lib-dir needs a directory");
    options.libDir = *dir;
  }
  // Without --timeout, workerTimeout keeps its 60000 ms default.
  if (const auto timeout = line.value("--timeout")) options.workerTimeout = parseTimeout(*timeout);
  if (const auto timeout = line.value("--call-timeout")) {
    options.callTimeout = tools::parseCallTimeout(*timeout);
  }
  options.brief = line.has("--brief");
  options.json = line.has("--json");
  // command->first is the command's name as typed, which the operand-count message quotes.
  checkCombination(options, command->first);
  return options;
}

std::string usageText() {
  return R"(Usage: behaviour-check record DIR [--lib-dir DIR]
       behaviour-check check BASELINE [--lib-dir DIR] [--brief] [--json]
       behaviour-check compare A B [--json]
       behaviour-check --help | --version
)";
}

// Built at each call because sensorNames lists the sensors compiled into this build. The first
// text given to exitStatusHelp lists what makes a run fail; the second lists faults of the command
// line and the directories it names.
std::string helpText() {
  return usageText() + R"(
Drives every entry point of the camera-stack libraries through a fixed table of cases, loading
each by file name as its caller does, and writes what each call returned, wrote and printed.
The libraries: libdeflicker and the sensor plug-ins )" +
         sensorNames() + R"(.

Commands:
  record DIR       write the transcript into DIR: one <library>.txt each, and
                   architectures.txt (which keeps the values of other architectures)
  check BASELINE   record afresh and compare with the transcript in BASELINE: one line per
                   library, then the first differing cases with their first differing lines
  compare A B      record the libraries of directory A and those of directory B in one run
                   and report every case in which they differ

Options:
  --lib-dir DIR    where the libraries are (default: ../lib beside this program, a build's
                   library folder or an installed bundle's); plug-ins may lie in
                   DIR/camera-sensors
  --brief          check, compare: only the line per library, with the first difference
  --json           check, compare: the result as one JSON object
  --timeout S      seconds to wait for libdeflicker's worker to publish a window (1 to 3600,
                   default 60)
  --call-timeout S seconds a call into a library may take, loading included (1 to 3600,
                   default 30); one that takes longer ends the run naming the library and the
                   entry point
  --help, -h       this text; it wins over anything else on the command line
  --version        the program's version

Options may stand anywhere; an unknown one is refused by name, and so is an empty argument.
A command line without a command is refused with the usage above. A baseline file that does not
read as a transcript (cut short, overwritten, not text) is damaged: refused naming the file and
the line, before anything is recorded. record checks that DIR (or the nearest directory above
it, when DIR is new) takes files before it records.

)" +
         tools::exitStatusHelp(
             "a case differs (check, compare), a library cannot be loaded (one cut short is "
             "refused before it is loaded) or crashes, a call into it does not return within "
             "--call-timeout, its worker never publishes, a file or standard output cannot be "
             "written, standard output was closed",
             "the command line, a directory it names that is missing, not a directory or not "
             "writable (record's DIR may be new), a damaged baseline");
}

}  // namespace behaviour
