// Case-by-case comparison of transcripts.
#include "comparison.h"

#include <algorithm>
#include <set>

namespace behaviour {
namespace {

// A linear search by name; null when the other transcript lacks the library.
const LibraryTranscript* findLibrary(const Transcript& transcript, const std::string& name) {
  for (const LibraryTranscript& library : transcript.libraries) {
    if (library.library == name) return &library;
  }
  return nullptr;
}

// Expects every expected case to hold at least one line. The shorter side is padded with "(no
// line)": expected lines x, y, z against actual x, y give the difference z against "(no line)".
std::optional<CaseDifference> compareCase(const Case& expected, const Case* actual) {
  if (actual == nullptr) {
    return CaseDifference{expected.id, expected.lines.front(), "(no such case)"};
  }
  const std::size_t lines = std::max(expected.lines.size(), actual->lines.size());
  for (std::size_t i = 0; i < lines; ++i) {
    const std::string e = i < expected.lines.size() ? expected.lines[i] : "(no line)";
    const std::string a = i < actual->lines.size() ? actual->lines[i] : "(no line)";
    if (e != a) return CaseDifference{expected.id, e, a};
  }
  return std::nullopt;
}

LibraryComparison compareLibrary(const LibraryTranscript& expected,
                                 const LibraryTranscript* actual) {
  LibraryComparison comparison;
  comparison.library = expected.library;
  comparison.cases = expected.cases.size();
  // A library missing from the other side is one failure and no case differences, so its cases
  // count only the reference's.
  if (actual == nullptr) {
    comparison.failure = "not recorded";
    return comparison;
  }
  // The reference side's failure is preferred; the actual side's is used only when the reference
  // recorded in full.
  comparison.failure = expected.failure.empty() ? actual->failure : expected.failure;
  // A recording that failed, on either side, lacks the cases after its failure: the failure says
  // it all, and only the cases both sides recorded are compared.
  const bool complete = comparison.failure.empty();
  std::map<std::string, const Case*> actualCases;
  for (const Case& c : actual->cases) actualCases[c.id] = &c;
  std::set<std::string> expectedIds;
  for (const Case& c : expected.cases) {
    expectedIds.insert(c.id);
    const auto found = actualCases.find(c.id);
    // When either side failed, a case that only the reference has is skipped, since it may simply
    // lie after the failure. Cases that both sides have are still compared.
    if (found == actualCases.end() && !complete) continue;
    const auto difference = compareCase(c, found == actualCases.end() ? nullptr : found->second);
    if (difference) comparison.differences.push_back(*difference);
  }
  for (const Case& c : actual->cases) {
    // Cases that only the other side has are reported, and counted into cases, only for complete
    // recordings; this keeps the differences from outnumbering the cases.
    if (!expectedIds.contains(c.id) && complete) {
      comparison.differences.push_back(CaseDifference{c.id, "(no such case)", c.lines.front()});
      ++comparison.cases;
    }
  }
  return comparison;
}

}  // namespace

// The result follows the reference's order; libraries that only the other side has are not
// reported.
std::vector<LibraryComparison> compareTranscripts(const Transcript& reference,
                                                  const Transcript& other) {
  std::vector<LibraryComparison> comparisons;
  for (const LibraryTranscript& library : reference.libraries) {
    comparisons.push_back(compareLibrary(library, findLibrary(other, library.library)));
  }
  return comparisons;
}

std::optional<CaseDifference> compareInstanceSizes(std::optional<int64_t> expected,
                                                   std::optional<int64_t> actual,
                                                   const std::string& expectedLabel) {
  // Without an actual size, there is nothing to compare.
  if (!actual) return std::nullopt;
  const std::string now = "instance-size " + std::to_string(*actual);
  if (!expected)
    return CaseDifference{kInstanceSizeToken, "(none recorded for " + expectedLabel + ")", now};
  if (*expected == *actual) return std::nullopt;
  // For example, 4096 expected against 4104 actual gives "instance-size 4096" against
  // "instance-size 4104".
  return CaseDifference{kInstanceSizeToken, "instance-size " + std::to_string(*expected), now};
}

}  // namespace behaviour
