// The closing summary of a matrix: how many conditions the library's detection locked on, and
// how many its gains helped, harmed or left unchanged.
#pragma once

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "report.h"

namespace flicker {

struct MatrixSummary {
  int conditions = 0;
  int locked = 0;
  int wrong = 0;
  int none = 0;
  int no_flicker = 0;
  int helped = 0;
  int harmed = 0;
  int neutral = 0;
  int no_result = 0;
  double median_change_db = 0.0;  // over the conditions with a result; NaN without any
  // The same over the conditions where banding reaches the sensor, and where the detection
  // locked.
  double median_change_db_with_flicker = 0.0;
  double median_change_db_locked = 0.0;
};

MatrixSummary tallyConditions(const std::vector<Summary>& summaries);

// The closing summary: the stream's figures, then the library's table applied as it is (when
// the run measured it beside the stream's).
void printMatrixSummaries(FILE* out, const std::vector<Summary>& summaries);

// "+1.23 dB", or "none" for a median over no condition.
std::string signedDecibels(double value);

void printMatrixSummary(FILE* out, const MatrixSummary& summary, const char* figure);

nlohmann::ordered_json matrixSummaryJson(const MatrixSummary& summary);

}  // namespace flicker
