// What check and compare print: a line per library and the differing cases, as text or JSON.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "comparison.h"

namespace behaviour {

struct ReportLabels {
  std::string command;   // "check" or "compare"
  std::string expected;  // "baseline" or "A"
  std::string actual;    // "now" or "B"
};

// Text: one line per library; below a differing library its first `casesShown` differing cases
// (all when 0) with the first differing line of each side, cut around the first difference.
void printTextReport(std::FILE* out, const std::vector<LibraryComparison>& libraries,
                     const ReportLabels& labels, std::size_t casesShown, bool brief);

void printJsonReport(std::FILE* out, const std::vector<LibraryComparison>& libraries,
                     const ReportLabels& labels);

// The part of two lines around their first difference, at most `width` characters each.
std::pair<std::string, std::string> excerpts(const std::string& a, const std::string& b,
                                             std::size_t width);

}  // namespace behaviour
