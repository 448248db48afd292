// Comparing two transcripts case by case: every case whose lines differ, with its first
// differing line on each side.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "transcript.h"

namespace behaviour {

struct CaseDifference {
  std::string caseId;
  std::string expected;  // the first differing line on the reference side ("" when absent)
  std::string actual;    // the same line on the other side
};

struct LibraryComparison {
  std::string library;
  // Cases compared: those of the reference side and those only the other side has (when both
  // sides were recorded in full), so that the differences never outnumber them.
  std::size_t cases = 0;
  std::vector<CaseDifference> differences;
  // Why a side could not be recorded in full (the reference side's reason first); empty when both
  // were.
  std::string failure;
  bool same() const { return differences.empty() && failure.empty(); }
};

// Every library of `reference`, compared with the same library of `other`.
std::vector<LibraryComparison> compareTranscripts(const Transcript& reference,
                                                  const Transcript& other);

// The instance sizes, as a difference of libdeflicker's pseudo-case "{instance-size}" when they
// differ or the expected one is unknown.
std::optional<CaseDifference> compareInstanceSizes(std::optional<int64_t> expected,
                                                   std::optional<int64_t> actual,
                                                   const std::string& expectedLabel);

}  // namespace behaviour
