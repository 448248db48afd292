// Text reports: aligned tables for a terminal. Paths and names from outside are shown as messages
// show them: escaped and cut (shown_text.h).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "report.h"
#include "tool_common/shown_text.h"

namespace camera_host {
namespace {

// Prints the command and module, then the library path and register-map source through shownPath,
// so bytes from outside the tool are shown escaped and cut. An empty mapSource prints no map line
// at all.
void printHeader(const char* command, const ReportHeader& header) {
  std::printf("camera-host %s %s\n", command, header.module.c_str());
  std::printf("  library       %s\n", tools::shownPath(header.libraryPath).c_str());
  if (!header.mapSource.empty()) {
    std::printf("  register map  %s\n", tools::shownPath(header.mapSource).c_str());
  }
}

// An empty list prints nothing, not even the heading, so a library that printed nothing leaves no
// trace in the report.
void printLibraryOutput(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  std::printf("\nlibrary output (%zu lines)\n", lines.size());
  for (const std::string& line : lines) std::printf("  %s\n", line.c_str());
}

// The total gain and line count of the first exposure always appear. The second and third
// exposures get a line only when the request carries them.
void printRequest(const ExposureInput& input) {
  std::printf("\nrequest: total gain %g  lines %u  mode %u  frame length %u\n",
              double(input.first.gain), input.first.lines, input.sensorMode,
              input.frameLengthLines);
  if (input.second) {
    std::printf("         second exposure: gain %g  lines %u\n", double(input.second->gain),
                input.second->lines);
  }
  if (input.third) {
    std::printf("         third exposure:  gain %g  lines %u\n", double(input.third->gain),
                input.third->lines);
  }
}

// The widths 8, 12, 13, 13, 13 and 11 match the heading in printCalculation, so each value sits
// under its column name.
void printExposureRow(const char* name, uint32_t analogCode, float analogGain, uint32_t digitalCode,
                      float digitalGain, uint32_t lines) {
  std::printf("  %-8s %12u %13.6f %13u %13.6f %11u\n", name, analogCode, double(analogGain),
              digitalCode, double(digitalGain), lines);
}

void printCalculation(const ExposureInput& input, const ExposureResult& r) {
  std::printf("\nCalculateExposure -> 1\n");
  std::printf("  %-8s %12s %13s %13s %13s %11s\n", "exposure", "analog code", "analog gain",
              "digital code", "digital gain", "lines");
  printExposureRow("first", r.analogRegisterGain, r.analogRealGain, r.digitalRegisterGain,
                   r.digitalRealGain, r.lineCount);
  // Whether a second or third row appears depends on the request, not the result. The result's
  // second and third fields are shown only for exposures that were asked for.
  if (input.second) {
    printExposureRow("second", r.secondAnalogRegisterGain, r.secondAnalogRealGain,
                     r.secondDigitalRegisterGain, r.secondDigitalRealGain, r.secondLineCount);
  }
  if (input.third) {
    printExposureRow("third", r.thirdAnalogRegisterGain, r.thirdAnalogRealGain,
                     r.thirdDigitalRegisterGain, r.thirdDigitalRealGain, r.thirdLineCount);
  }
  std::printf("  ISP digital gain %.6f\n", double(r.ISPDigitalGain));
}

// A NaN relative error prints as "n/a". Otherwise the value is shown as a percent with its sign
// always present: 0.0015 gives "+0.1500 %" and -0.02 gives "-2.0000 %".
std::string percent(double relative) {
  if (std::isnan(relative)) return "n/a";
  char text[32];
  std::snprintf(text, sizeof text, "%+.4f %%", relative * 100.0);
  return text;
}

// Always passes four doubles, whatever the pattern reads. Arguments beyond those the pattern uses
// are ignored by snprintf, which is what lets the two-value "achieved" pattern share this helper.
// Text longer than 159 characters is cut off.
std::string format(const char* pattern, double a, double b, double c = 0.0, double d = 0.0) {
  char text[160];
  std::snprintf(text, sizeof text, pattern, a, b, c, d);
  return text;
}

// Prints three rows, each measured against the requested gain. The reported row is the plug-in's
// analog × digital × ISP product. The achieved row is the gain of the programmed sensor registers
// times the ISP gain.
void printTotal(const ExposureOutcome& outcome) {
  const TotalGain& total = outcome.total;
  const ExposureResult& r = outcome.result;
  const double isp = double(r.ISPDigitalGain);
  std::printf("\ntotal gain\n");
  std::printf("  requested %12.6f\n", total.requested);
  const std::string reported = format("analog %.6f x digital %.6f x ISP %.6f",
                                      double(r.analogRealGain), double(r.digitalRealGain), isp);
  // The %-52s pads the product text so that the "error" column of the reported and achieved rows
  // lines up.
  std::printf("  reported  %12.6f  = %-52s  error %s\n", total.reported, reported.c_str(),
              percent(relativeError(total.reported, total.requested)).c_str());
  // Without a programmed gain there is no achieved row. The early return also skips the two notes
  // below, since both explain the achieved gain.
  if (!total.programmed) {
    std::printf("  achieved  n/a: the list lacks a gain register of the module's encoding\n");
    return;
  }
  const std::string achieved =
      format("sensor registers %.6f x ISP %.6f", *total.programmedSensor, isp);
  std::printf("  achieved  %12.6f  = %-52s  error %s\n", *total.programmed, achieved.c_str(),
              percent(relativeError(*total.programmed, total.requested)).c_str());
  if (total.modelledBy) {
    std::printf(
        "            computed from %s:\n"
        "            the plug-in reports no gain of its code, so an error here is the model's,\n"
        "            not a measured fault\n",
        total.modelledBy->c_str());
  }
  // lowerCodeProgrammed holds the code actually written, and the code given is one above it. For
  // example, an IMX219 request of 10.5 carries 231 and is programmed as 230.
  if (const std::optional<uint32_t> below = outcome.lowerCodeProgrammed) {
    std::printf(
        "            the plug-in programmed analog code %u, one below the %u it was given:\n"
        "            it derives the code again from that code's real gain rounded to single\n"
        "            precision (documented), so the achieved gain is code %u's\n",
        *below, *below + 1u, *below);
  }
}

void printRegisterList(const ExposureOutcome& outcome) {
  // The unsigned subtraction is clamped with min so that a count below pre plus post gives 0
  // instead of wrapping. With count 9 and no pre- or post-settings the result is 9; with count 3,
  // 2 pre and 2 post it is 3 - min(3, 4) = 0.
  const std::size_t generated =
      outcome.count - std::min(outcome.count, outcome.preCount + outcome.postCount);
  std::printf(
      "\nFillExposureSettings -> 1: %u entries (%u pre-settings, %zu generated, %u "
      "post-settings)\n",
      outcome.count, outcome.preCount, generated, outcome.postCount);
  // The request's analog code is compared before and after FillExposureSettings. A difference
  // means the library wrote into the request it was given.
  const uint32_t before = outcome.fillRequestBefore.analogRegisterGain;
  const uint32_t after = outcome.fillRequestAfter.analogRegisterGain;
  if (before != after) {
    std::printf("  the library wrote analog code %u back into the request (it carried %u)\n", after,
                before);
  }
  std::printf("  %5s  %-7s  %-4s  %s\n", "index", "address", "data", "source");
  // %04X and %02X are minimum widths only, so a wider value such as data 0x1FF still prints in
  // full.
  for (const ListEntry& entry : outcome.entries) {
    std::printf("  %5u  0x%04X   0x%02X  %s\n", entry.index, entry.setting.registerAddress,
                entry.setting.registerData, entrySourceName(entry.source));
  }
}

// The marks after a sweep row: a code programmed one below the reported one, a falling gain.
std::string rowMarks(const SweepRow& row) {
  std::string marks;
  // Both marks can appear on one row, and the lower-code mark always comes first.
  if (row.codeOneBelow) {
    marks += "  <- code " + std::to_string(row.programmedAnalogCode) + " programmed";
  }
  if (row.nonMonotonic) marks += "  <- achieved gain falls";
  return marks;
}

}  // namespace

// The caller decides `none`. This function only prints the note after the heading.
void printPluginListHeadingText(const std::string& directory, bool none) {
  std::printf("sensor plug-ins in %s\n", tools::shownPath(directory).c_str());
  if (none) std::printf("  none (no libsensor_<name>.so)\n");
}

// The module name goes through shownPath as well, because in a listing it comes from a file name
// found in the directory.
void printPluginNameText(const std::string& module, const std::string& path) {
  std::printf("\n%s  %s\n", tools::shownPath(module).c_str(), tools::shownPath(path).c_str());
}

// A plug-in that failed to load shows only its error text, as it is held. No header words, slots
// or library output are printed for it.
void printPluginDetailsText(const PluginListing& plugin) {
  if (!plugin.loaded) {
    std::printf("  not usable: %s\n", plugin.error.c_str());
    return;
  }
  // Only header words 1 and 2 are printed.
  std::printf("  header words [1] %u, [2] %u\n", plugin.table.headerWords[1],
              plugin.table.headerWords[2]);
  // Slots are printed in the fixed order slotStates gives, whatever the plug-in filled.
  for (const SlotState& slot : slotStates(plugin.table)) {
    std::printf("  %-30s %s\n", slot.operation, slot.offered ? "offered" : "null");
  }
  printLibraryOutput(plugin.libraryOutput);
}

void printExposurePreambleText(const ReportHeader& header, const ExposureInput& input) {
  printHeader("expose", header);
  printRequest(input);
}

// Prints the results in order: the calculation, the total-gain comparison, the register list, and
// last the lines the library printed during the calls.
void printExposureResultsText(const ExposureInput& input, const ExposureOutcome& outcome) {
  printCalculation(input, outcome.result);
  printTotal(outcome);
  printRegisterList(outcome);
  printLibraryOutput(outcome.libraryOutput);
}

void printSweepPreambleText(const ReportHeader& header, const ExposureInput& input,
                            std::size_t gains) {
  printHeader("sweep", header);
  std::printf("  lines %u, mode %u, frame length %u, %zu requested gains\n\n", input.first.lines,
              input.sensorMode, input.frameLengthLines, gains);
  // These widths (10, 7, 9, 8, 9, 9, 10, 10, 11) match the row format in printSweepRowText, so
  // every later row lines up under this heading.
  std::printf("%10s %7s %9s %8s %9s %9s %10s %10s %11s\n", "requested", "a.code", "analog",
              "d.code", "digital", "ISP", "reported", "achieved", "error %");
}

void printSweepRowText(const SweepRow& row) {
  const ExposureResult& r = row.result;
  // The relative error is scaled to a percent here. The marks from rowMarks are appended without a
  // separator of their own, since each mark starts with two spaces.
  std::printf("%10.4f %7u %9.4f %8u %9.4f %9.4f %10.4f %10.4f %+11.4f%s\n", double(row.requested),
              r.analogRegisterGain, double(r.analogRealGain), r.digitalRegisterGain,
              double(r.digitalRealGain), double(r.ISPDigitalGain), row.total.reported,
              row.total.achieved(), row.relativeError * 100.0, rowMarks(row).c_str());
}

void printSweepSummaryText(const SweepOutcome& sweep) {
  // The first row of the largest error, a requested gain of the sweep even when every error is 0.
  const auto worst = std::max_element(
      sweep.rows.begin(), sweep.rows.end(), [](const SweepRow& a, const SweepRow& b) {
        // Errors are compared by magnitude, so -0.5 % outranks +0.3 %.
        return std::fabs(a.relativeError) < std::fabs(b.relativeError);
      });
  // An empty sweep prints no largest-error line.
  if (worst != sweep.rows.end()) {
    std::printf("\nlargest error %+.4f %% at requested gain %g\n", worst->relativeError * 100.0,
                double(worst->requested));
  }
  // The requested gains where the achieved gain falls are collected in row order, so they print in
  // sweep order.
  std::vector<float> falls;
  for (const SweepRow& row : sweep.rows) {
    if (row.nonMonotonic) falls.push_back(row.requested);
  }
  if (falls.empty()) {
    std::printf("achieved gain is monotonic over the sweep\n");
  } else {
    std::printf("achieved gain falls at %zu place(s), at requested gain", falls.size());
    for (const float gain : falls) std::printf(" %g", double(gain));
    std::printf("\n");
  }
  // The count is cast because count_if returns a signed difference type and %zu needs size_t.
  const std::size_t codesBelow = static_cast<std::size_t>(std::count_if(
      sweep.rows.begin(), sweep.rows.end(), [](const SweepRow& row) { return row.codeOneBelow; }));
  if (codesBelow) {
    std::printf(
        "at %zu requested gain(s) the plug-in programmed the analog code one below the one it was\n"
        "given (\"<- code N programmed\"): it derives the code again from that code's real gain\n"
        "rounded to single precision (documented); the error there is that of the lower code\n",
        codesBelow);
  }
  // Only the first row's modelledBy is read, and its model is named for the whole sweep.
  if (!sweep.rows.empty() && sweep.rows.front().total.modelledBy) {
    std::printf(
        "achieved gains are computed from %s:\n"
        "the plug-in reports no gain of its code, so their errors are the model's and not\n"
        "measured faults\n",
        sweep.rows.front().total.modelledBy->c_str());
  }
  // libraryLines is only a count; the lines themselves are never printed here.
  if (sweep.libraryLines) {
    std::printf("the library printed %zu lines during the sweep (not shown)\n", sweep.libraryLines);
  }
}

void printStatisticsPreambleText(const ReportHeader& header, const std::string& file) {
  printHeader("stats", header);
  std::printf("  statistics    %s\n", tools::shownPath(file).c_str());
}

void printStatisticsResultsText(const ParsedStatistics& stats) {
  const StatsBlock& hist = stats.record.histogramBlock;
  std::printf(
      "\nhistogram block: entryCount %u, fullScale %u, blockKind %u, bufferKinds[0] %u, "
      "activeFlag %u, bufferCount %u\n",
      hist.entryCount, hist.fullScale, hist.blockKind, hist.bufferKinds[0],
      unsigned(hist.activeFlag), hist.bufferCount);
  // The heading's claim about bin 119 describes what StatsParse is expected to write. The code
  // here prints bins as they arrive.
  std::printf("folded histogram (the top bins are folded into bin 119)\n");
  std::printf("  %5s", "bin");
  // The row label is the first bin of the row and the column adds its offset. Bin 119, for
  // example, is row 112, column +7.
  for (int column = 0; column < 8; ++column) {
    char label[8];
    std::snprintf(label, sizeof label, "+%d", column);
    std::printf(" %9s", label);
  }
  std::printf("\n");
  // The inner loop reads eight values with no bounds check, so the histogram length must be a
  // multiple of 8. The 128 bins give 16 rows.
  for (std::size_t row = 0; row < stats.histogram.size(); row += 8) {
    std::printf("  %5zu", row);
    for (std::size_t k = row; k < row + 8; ++k) std::printf(" %9u", stats.histogram[k]);
    std::printf("\n");
  }
  const StatsBlock& table = stats.record.tableBlock;
  // The format ends with "\n " and each value adds a leading space, so the table values start on
  // an indented line.
  std::printf(
      "\ntable block: entryCount %u, fullScale %u, blockKind %u, bufferKinds[0] %u, "
      "activeFlag %u, bufferCount %u\n ",
      table.entryCount, table.fullScale, table.blockKind, table.bufferKinds[0],
      unsigned(table.activeFlag), table.bufferCount);
  for (const uint32_t value : stats.table) std::printf(" %u", value);
  std::printf("\n");
  printLibraryOutput(stats.libraryOutput);
}

void printWhiteBalancePreambleText(const ReportHeader& header, const std::array<float, 3>& gains) {
  printHeader("white-balance", header);
  std::printf("\ngains: first %g, second %g, third %g\n", double(gains[0]), double(gains[1]),
              double(gains[2]));
}

void printWhiteBalanceResultsText(const WhiteBalanceOutcome& outcome) {
  std::printf("FillAutoWhiteBalanceSettings -> 1: %u entries\n", outcome.count);
  std::printf("  %5s  %-7s  %-4s\n", "index", "address", "data");
  // Entries are numbered by their position in the vector. count is printed as the library reported
  // it, so it may exceed the number of entries listed.
  for (std::size_t i = 0; i < outcome.entries.size(); ++i) {
    std::printf("  %5zu  0x%04X   0x%02X\n", i, outcome.entries[i].registerAddress,
                outcome.entries[i].registerData);
  }
  printLibraryOutput(outcome.libraryOutput);
}

}  // namespace camera_host
