// Text and JSON reports of a comparison.
#include "report.h"

#include <algorithm>

#include "transcript.h"

namespace behaviour {
namespace {

// Each excerpt is cut to this many characters before a trailing "..." is added.
constexpr std::size_t kExcerptWidth = 160;
// Characters of common text kept in front of the first difference.
constexpr std::size_t kContextBefore = 50;

// When start is past zero, "..." goes in front of the tail, and those three characters count
// toward width. For example, a 300-character line with start 50 gives "..." plus 250 characters.
// That is 253, which is more than 160, so it is cut to 160 characters plus "...".
std::string cut(const std::string& line, std::size_t start, std::size_t width) {
  std::string text = start > 0 ? "..." + line.substr(start) : line;
  if (text.size() > width) text = text.substr(0, width) + "...";
  return text;
}

// A failure message takes precedence over the same/differs result. Brief mode puts the excerpts of
// the first entry in differences on the same line.
std::string statusLine(const LibraryComparison& library, const ReportLabels& labels, bool brief) {
  if (!library.failure.empty()) return library.library + ": FAILED: " + library.failure;
  if (library.same()) return library.library + ": ok (" + std::to_string(library.cases) + " cases)";
  std::string line = library.library + ": differs in " +
                     std::to_string(library.differences.size()) + " of " +
                     std::to_string(library.cases) + " cases";
  if (!brief) return line;
  const CaseDifference& first = library.differences.front();
  const auto [e, a] = excerpts(first.expected, first.actual, kExcerptWidth);
  return line + "; first " + first.caseId + ": " + labels.expected + " \"" + e + "\" " +
         labels.actual + " \"" + a + "\"";
}

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", byte);
      out += code;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Gives the same precedence as statusLine: failed, then ok, then differs.
const char* status(const LibraryComparison& library) {
  if (!library.failure.empty()) return "failed";
  return library.same() ? "ok" : "differs";
}

}  // namespace

std::pair<std::string, std::string> excerpts(const std::string& a, const std::string& b,
                                             std::size_t width) {
  // first becomes the length of the common prefix. If one string is a prefix of the other, it is
  // the shorter length.
  std::size_t first = 0;
  while (first < a.size() && first < b.size() && a[first] == b[first]) ++first;
  // Both excerpts start at the same offset, so they line up. For example, a first difference at
  // 120 starts both at 70, and one at 30 starts both at 0.
  const std::size_t start = first > kContextBefore ? first - kContextBefore : 0;
  return {cut(a, start, width), cut(b, start, width)};
}

void printTextReport(std::FILE* out, const std::vector<LibraryComparison>& libraries,
                     const ReportLabels& labels, std::size_t casesShown, bool brief) {
  // Room for the longer label plus its colon. With "baseline" and "now" the width is 9, and "now:"
  // is padded to 9 characters.
  const std::size_t labelWidth = std::max(labels.expected.size(), labels.actual.size()) + 1;
  for (const LibraryComparison& library : libraries) {
    std::fprintf(out, "%s\n", statusLine(library, labels, brief).c_str());
    if (brief) continue;
    // A casesShown of zero means every differing case is shown.
    const std::size_t shown = casesShown == 0 ? library.differences.size()
                                              : std::min(casesShown, library.differences.size());
    for (std::size_t i = 0; i < shown; ++i) {
      const CaseDifference& d = library.differences[i];
      const auto [e, a] = excerpts(d.expected, d.actual, kExcerptWidth);
      std::fprintf(out, "  case %s\n    %-*s %s\n    %-*s %s\n", d.caseId.c_str(),
                   static_cast<int>(labelWidth), (labels.expected + ":").c_str(), e.c_str(),
                   static_cast<int>(labelWidth), (labels.actual + ":").c_str(), a.c_str());
    }
    // Reports how many differing cases were left out by the casesShown limit.
    if (shown < library.differences.size()) {
      std::fprintf(out, "  ... and %zu more differing cases\n", library.differences.size() - shown);
    }
  }
}

void printJsonReport(std::FILE* out, const std::vector<LibraryComparison>& libraries,
                     const ReportLabels& labels) {
  // "same" at the top level is true only if every library's same() is true. With no libraries it
  // is true.
  const bool same = std::all_of(libraries.begin(), libraries.end(),
                                [](const LibraryComparison& l) { return l.same(); });
  std::fprintf(out, "{\"command\": %s, \"architecture\": %s, \"same\": %s, \"libraries\": [",
               jsonString(labels.command).c_str(), jsonString(runningArchitecture()).c_str(),
               same ? "true" : "false");
  // A comma goes before each library after the first, so the array never has a trailing comma.
  for (std::size_t i = 0; i < libraries.size(); ++i) {
    const LibraryComparison& library = libraries[i];
    std::fprintf(out,
                 "%s\n  {\"library\": %s, \"status\": \"%s\", \"cases\": %zu, \"failure\": %s, "
                 "\"differences\": [",
                 i == 0 ? "" : ",", jsonString(library.library).c_str(), status(library),
                 library.cases, jsonString(library.failure).c_str());
    for (std::size_t k = 0; k < library.differences.size(); ++k) {
      const CaseDifference& d = library.differences[k];
      // The labels themselves become the object keys, so a check report uses "baseline" and "now"
      // while a compare report uses "A" and "B".
      std::fprintf(out, "%s\n    {\"case\": %s, %s: %s, %s: %s}", k == 0 ? "" : ",",
                   jsonString(d.caseId).c_str(), jsonString(labels.expected).c_str(),
                   jsonString(d.expected).c_str(), jsonString(labels.actual).c_str(),
                   jsonString(d.actual).c_str());
    }
    // Closes the differences array and the library object. The outer array and the report object
    // are closed after the loop.
    std::fprintf(out, "]}");
  }
  std::fprintf(out, "\n]}\n");
}

}  // namespace behaviour
