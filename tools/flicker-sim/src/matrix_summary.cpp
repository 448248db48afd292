// Tally of the matrix's conditions.
#include "matrix_summary.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "formatted.h"
#include "run_json.h"

namespace flicker {

namespace {

// Ties one key value to the MatrixSummary field that counts it, through a pointer to member, so
// that one loop serves both the detection table and the outcome table.
template <typename Key>
struct Counter {
  Key key;
  int MatrixSummary::*count;
};

constexpr Counter<Detection> kDetectionCounters[] = {
    {Detection::Locked, &MatrixSummary::locked},
    {Detection::Wrong, &MatrixSummary::wrong},
    {Detection::None, &MatrixSummary::none},
    {Detection::NoFlicker, &MatrixSummary::no_flicker},
};

constexpr Counter<Outcome> kOutcomeCounters[] = {
    {Outcome::Helped, &MatrixSummary::helped},
    {Outcome::Harmed, &MatrixSummary::harmed},
    {Outcome::Neutral, &MatrixSummary::neutral},
    {Outcome::NoResult, &MatrixSummary::no_result},
};

// Adds one to the field of each counter whose key equals `key`. A key that is missing from the
// table is counted nowhere, so `conditions` can exceed the sum of one table's fields.
template <typename Key, size_t N>
void countIn(const Counter<Key> (&counters)[N], Key key, MatrixSummary* tally) {
  for (const Counter<Key>& counter : counters) {
    if (counter.key == key) ++(tally->*counter.count);
  }
}

// Takes its argument by value because it sorts it. Example: {3, -1, 2} sorts to {-1, 2, 3}, middle
// 1, result 2; {4, -1, 2, 3} sorts to {-1, 2, 3, 4}, result 0.5 * (2 + 3) = 2.5. With no values
// the result is NaN, which signedDecibels prints as "none".
double median(std::vector<double> values) {
  if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

}  // namespace

std::string signedDecibels(double value) {
  return std::isnan(value) ? std::string("none") : formatted("%+.2f dB", value);
}

MatrixSummary tallyConditions(const std::vector<Summary>& summaries) {
  MatrixSummary tally;
  std::vector<double> changes, changesWithFlicker, changesLocked;
  for (const Summary& summary : summaries) {
    ++tally.conditions;
    countIn(kDetectionCounters, summary.detection, &tally);
    countIn(kOutcomeCounters, outcomeOf(summary), &tally);
    // A condition whose change is NaN or infinite still counts in `conditions` and in both tables,
    // but it stays out of all three medians.
    if (!std::isfinite(summary.change_db)) continue;
    changes.push_back(summary.change_db);
    // Every detection except NoFlicker goes into this median, including Wrong and None, so it can
    // differ from the locked median even when most conditions lock.
    if (summary.detection != Detection::NoFlicker) changesWithFlicker.push_back(summary.change_db);
    if (summary.detection == Detection::Locked) changesLocked.push_back(summary.change_db);
  }
  tally.median_change_db = median(changes);
  tally.median_change_db_with_flicker = median(changesWithFlicker);
  tally.median_change_db_locked = median(changesLocked);
  return tally;
}

// Prints two comment lines for one measure, each labelled with `figure`. The outcome threshold is
// printed with %.0f, so its value is shown rounded to whole decibels on both sides.
void printMatrixSummary(FILE* out, const MatrixSummary& s, const char* figure) {
  std::fprintf(out, "#   %s: detection %d locked, %d wrong, %d none, %d no-flicker\n", figure,
               s.locked, s.wrong, s.none, s.no_flicker);
  std::fprintf(out,
               "#   %s: %d helped (below -%.0f dB), %d harmed (above +%.0f dB), %d neutral, "
               "%d without a result; median %s (%s where banding reaches the sensor, %s where "
               "the detection locked)\n",
               figure, s.helped, kOutcomeThresholdDb, s.harmed, kOutcomeThresholdDb, s.neutral,
               s.no_result, signedDecibels(s.median_change_db).c_str(),
               signedDecibels(s.median_change_db_with_flicker).c_str(),
               signedDecibels(s.median_change_db_locked).c_str());
}

void printMatrixSummaries(FILE* out, const std::vector<Summary>& summaries) {
  std::fprintf(out, "# summary: %s\n", counted(static_cast<int>(summaries.size()), "condition").c_str());
  printMatrixSummary(out, tallyConditions(summaries), "change_db");
  // Whether raw figures exist is read from the first summary alone, and it stands for the whole
  // run. An empty matrix prints only the count and the first figure's lines.
  if (summaries.empty() || !summaries.front().has_raw) return;
  std::vector<Summary> raw;
  // Each summary is rewritten by rawSummary and tallied in the same way, so the raw lines have the
  // same layout as the stream's.
  for (const Summary& summary : summaries) raw.push_back(rawSummary(summary));
  printMatrixSummary(out, tallyConditions(raw), "raw_change_db");
}

nlohmann::ordered_json matrixSummaryJson(const MatrixSummary& s) {
  nlohmann::ordered_json json;
  json["conditions"] = s.conditions;
  json["locked"] = s.locked;
  json["wrong"] = s.wrong;
  json["none"] = s.none;
  json["no_flicker"] = s.no_flicker;
  json["helped"] = s.helped;
  json["harmed"] = s.harmed;
  json["neutral"] = s.neutral;
  json["no_result"] = s.no_result;
  json["median_change_db"] = jsonNumber(s.median_change_db);
  json["median_change_db_with_flicker"] = jsonNumber(s.median_change_db_with_flicker);
  json["median_change_db_locked"] = jsonNumber(s.median_change_db_locked);
  return json;
}

}  // namespace flicker
