// Collects the cases of one library: each case runs a library call, writes what it returned and
// wrote, and appends the lines the library printed during it ("> " before each). The capture of
// standard output lives for the whole run, so a worker's late line lands in a case all the same.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tool_common/stdout_capture.h"
#include "transcript.h"

namespace behaviour {

// Thrown by a case whose library cannot be driven further (a worker that never publishes).
struct DriveFailure {
  std::string reason;
};

class Recorder {
 public:
  Recorder(tools::StdoutCapture& prints, const std::string& library);

  // Runs `call`, which drives the library and returns the case's text (the call, its result and
  // what it wrote; more lines after '\n'), and records it under `id`.
  template <typename Call>
  void record(const std::string& id, Call&& call) {
    begin(id);
    finish(id, call());
  }

  std::vector<Case> takeCases() { return std::move(cases_); }
  std::optional<int64_t> instanceSize() const { return instanceSize_; }

 private:
  void begin(const std::string& id);
  void finish(const std::string& id, const std::string& text);
  std::string normalisedPrint(const std::string& line);

  tools::StdoutCapture& prints_;
  std::string library_;
  std::vector<Case> cases_;
  std::set<std::string> ids_;
  std::optional<int64_t> instanceSize_;
};

// The case under way, for the report of a library that crashes the process.
void installCrashReport();

// The library about to be loaded from `path`: its constructors run inside the load, and a file
// that crashes the loader is named as the one that crashed, not the library recorded before it.
void noteLoading(const std::string& library, const std::string& path);

}  // namespace behaviour
