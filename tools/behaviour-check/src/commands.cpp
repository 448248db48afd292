// record, check and compare.
#include "commands.h"

#include <cstdio>

#include "comparison.h"
#include "drive.h"
#include "report.h"
#include "tool_common/directories.h"
#include "tool_common/exit_status.h"
#include "transcript_files.h"

namespace behaviour {
namespace {

// Differing cases shown per library by check: the first few tell where to look.
constexpr std::size_t kCheckCasesShown = 3;

// Only the worker timeout travels to the drive in DriveSettings.
DriveSettings settingsOf(const Options& options) {
  return DriveSettings{options.workerTimeout};
}

// --lib-dir, or the directory beside this program, where a missing one is a fault of the
// installation rather than of the command line.
std::string libraryDirectory(const Options& options) {
  // A --lib-dir that is not a directory is a fault of the command line, reported by
  // requireDirectory. The default directory's problem is instead thrown as tools::Failure, naming
  // the directory and pointing to --lib-dir.
  if (!options.libDir.empty()) {
    tools::requireDirectory(options.libDir, "--lib-dir");
    return options.libDir;
  }
  const std::string directory = defaultLibraryDirectory();
  const std::string problem = tools::whyNotADirectory(directory);
  if (!problem.empty()) {
    throw tools::Failure("library directory " + directory + " beside this program: " + problem +
                         " (--lib-dir names another)");
  }
  return directory;
}

// The instance size joins libdeflicker's differences, first.
void addInstanceSize(std::vector<LibraryComparison>& libraries,
                     const std::optional<CaseDifference>& difference) {
  // Nothing changes when the sizes match. Otherwise the difference goes first among libdeflicker's
  // differences; if no library is named libdeflicker, it is dropped.
  if (!difference) return;
  for (LibraryComparison& library : libraries) {
    if (library.library == "libdeflicker") {
      library.differences.insert(library.differences.begin(), *difference);
    }
  }
}

// Prints one report, JSON or text, then returns failure as soon as any library has a difference or
// a failure.
int report(const std::vector<LibraryComparison>& libraries, const Options& options,
           const ReportLabels& labels, std::size_t casesShown) {
  if (options.json) {
    printJsonReport(stdout, libraries, labels);
  } else {
    printTextReport(stdout, libraries, labels, casesShown, options.brief);
  }
  for (const LibraryComparison& library : libraries) {
    if (!library.same()) return tools::kExitFailure;
  }
  return tools::kExitSuccess;
}

}  // namespace

int runRecord(const Options& options) {
  const std::string directory = options.operands.front();
  // Checked before recording, so a long run cannot end with a transcript that has nowhere to go.
  tools::requireWritableDirectoryOrAbsent(directory, "transcript directory");
  const Transcript transcript = recordLibraries(libraryDirectory(options), settingsOf(options));
  bool failed = false;
  for (const LibraryTranscript& library : transcript.libraries) {
    if (library.failure.empty()) continue;
    std::fprintf(stderr, "behaviour-check: error: %s: %s\n", library.library.c_str(),
                 library.failure.c_str());
    failed = true;
  }
  // Any failed library, or fewer recorded libraries than there are drivers, writes nothing at all,
  // so a partial transcript is never left to serve as a baseline.
  if (failed || transcript.libraries.size() != libraryDrivers().size()) {
    std::fprintf(stderr, "behaviour-check: nothing written to %s\n", directory.c_str());
    return tools::kExitFailure;
  }
  const std::size_t bytes = writeTranscript(transcript, directory);
  for (const LibraryTranscript& library : transcript.libraries) {
    std::printf("%s: %zu cases\n", library.library.c_str(), library.cases.size());
  }
  std::printf("wrote %s (%zu bytes, instance size %lld on %s)\n", directory.c_str(), bytes,
              static_cast<long long>(transcript.instanceSize.value_or(-1)), runningArchitecture());
  return tools::kExitSuccess;
}

int runCheck(const Options& options) {
  // Read first, so a damaged baseline is refused before anything is recorded.
  const Baseline baseline = readBaseline(options.operands.front());
  const Transcript now = recordLibraries(libraryDirectory(options), settingsOf(options));
  std::vector<LibraryComparison> libraries = compareTranscripts(baseline.transcript, now);
  // The baseline may hold instance sizes of several architectures; only the running one's is
  // compared. When it is missing, the difference reads "(none recorded for baseline)".
  const auto expectedSize = baseline.instanceSizes.find(runningArchitecture());
  addInstanceSize(libraries,
                  compareInstanceSizes(expectedSize == baseline.instanceSizes.end()
                                           ? std::nullopt
                                           : std::optional<int64_t>(expectedSize->second),
                                       now.instanceSize, runningArchitecture()));
  return report(libraries, options, ReportLabels{"check", "baseline", "now"}, kCheckCasesShown);
}

int runCompare(const Options& options) {
  // Both directories are validated before either is recorded.
  for (const std::string& directory : options.operands) {
    tools::requireDirectory(directory, "library directory");
  }
  const Transcript a = recordLibraries(options.operands[0], settingsOf(options));
  // When A's recording abandoned the worker, B is not recorded, and the run fails with the failure
  // of A's last library.
  if (workerAbandoned()) {
    std::fprintf(stderr, "behaviour-check: error: %s: %s\n", options.operands[0].c_str(),
                 a.libraries.back().failure.c_str());
    return tools::kExitFailure;
  }
  const Transcript b = recordLibraries(options.operands[1], settingsOf(options));
  std::vector<LibraryComparison> libraries = compareTranscripts(a, b);
  // A stands as the expected side of the instance-size pseudo-case.
  addInstanceSize(libraries, compareInstanceSizes(a.instanceSize, b.instanceSize, "A"));
  if (!options.json) {
    std::printf("A: %s\nB: %s\n", options.operands[0].c_str(), options.operands[1].c_str());
  }
  return report(libraries, options, ReportLabels{"compare", "A", "B"}, 0);
}

}  // namespace behaviour
