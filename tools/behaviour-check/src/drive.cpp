// Loading the libraries and recording their cases.
#include "drive.h"

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "recorder.h"
#include "tool_common/shared_library.h"
#include "tool_common/stdout_capture.h"

namespace behaviour {
namespace {

// Set once any library's recording ends in a DriveFailure and never cleared. recordLibrary sets
// it, recordLibraries stops its loop on it and workerAbandoned reports it, so it holds for the
// rest of the process.
bool abandoned = false;

// The first case of every library: which of its entry points a caller finds by name.
void recordEntries(Recorder& recorder, const tools::SharedLibrary& library,
                   const LibraryDriver& driver) {
  // The case text sorts driver.exports, in order, into names findSymbol resolves and names it does
  // not. With exports {a, b} and b absent the text is "found a; missing b"; the "; missing" part
  // is left out when every name resolves.
  recorder.record("entries", [&] {
    std::string found;
    std::string missing;
    for (const std::string& name : driver.exports) {
      (library.findSymbol(name.c_str()) != nullptr ? found : missing) += " " + name;
    }
    return "found" + found + (missing.empty() ? "" : "; missing" + missing);
  });
}

// A load failure returns the transcript with no cases and only the failure text, before any
// Recorder exists. A DriveFailure during recording keeps the cases recorded up to that point.
// instanceSize is overwritten only when this library's recorder reported one, so a later library
// without one leaves the earlier value.
LibraryTranscript recordLibrary(const std::string& directory, const LibraryDriver& driver,
                                tools::StdoutCapture& prints, const DriveSettings& settings,
                                std::optional<int64_t>& instanceSize) {
  LibraryTranscript transcript{driver.name, {}, ""};
  std::unique_ptr<tools::SharedLibrary> library;
  const std::string path = libraryPath(directory, driver);
  noteLoading(driver.name, path);
  try {
    library = std::make_unique<tools::SharedLibrary>(path);
  } catch (const tools::Failure& error) {
    transcript.failure = error.what();
    return transcript;
  }
  Recorder recorder(prints, driver.name);
  try {
    recordEntries(recorder, *library, driver);
    driver.record(*library, recorder, settings);
  } catch (const DriveFailure& failure) {
    transcript.failure = failure.reason;
    abandoned = true;
    (void)library.release();  // its worker may still run its code
  }
  transcript.cases = recorder.takeCases();
  if (recorder.instanceSize()) instanceSize = recorder.instanceSize();
  return transcript;
}

}  // namespace

std::string defaultLibraryDirectory() {
  std::error_code error;
  // On Linux, /proc/self/exe links to the running executable. If it cannot be read, the relative
  // "lib" is used, which resolves against the working directory. For /opt/x/bin/tool the result is
  // /opt/x/lib.
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "lib";
  return (executable.parent_path().parent_path() / "lib").string();
}

std::string libraryPath(const std::string& directory, const LibraryDriver& driver) {
  const std::filesystem::path dir(directory);
  const std::filesystem::path beside = dir / driver.fileName;
  if (!driver.plugin || std::filesystem::exists(beside)) return beside.string();
  const std::filesystem::path installed = dir / "camera-sensors" / driver.fileName;
  return std::filesystem::exists(installed) ? installed.string() : beside.string();
}

Transcript recordLibraries(const std::string& directory, const DriveSettings& settings) {
  Transcript transcript;
  // One capture serves every library in turn, so standard output stays redirected for the whole
  // loop.
  tools::StdoutCapture prints;
  for (const LibraryDriver& driver : libraryDrivers()) {
    transcript.libraries.push_back(
        recordLibrary(directory, driver, prints, settings, transcript.instanceSize));
    if (abandoned) break;  // a worker is left running: record nothing more in this process
  }
  return transcript;
}

bool workerAbandoned() {
  return abandoned;
}

}  // namespace behaviour
