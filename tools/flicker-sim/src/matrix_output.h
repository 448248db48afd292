// The output of matrix mode: the preamble and the table printed while the conditions run, then
// the closing summary (or one JSON object), the CSV and the heat map. The table keeps a fixed
// layout so that runs of two library versions can be compared line by line.
#pragma once

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "matrix_cases.h"
#include "report.h"
#include "run_options.h"
#include "tool_common/checked_files.h"

namespace flicker {

// One condition's figures: its summary and its JSON object, from which the table, the CSV and
// the JSON output are all made.
struct Condition {
  const MatrixCase* matrix_case;
  Summary summary;
  nlohmann::ordered_json json;
};

// The file of --matrix-csv, opened before the run so that a name that cannot be written is
// refused first (tools::BadInput), or nothing without the option. Open it before standard output
// is captured: then /dev/stdout is the tool's own standard output.
std::unique_ptr<tools::OutputFile> openMatrixCsv(const Options& options);

// The lines before the table (the setup and the light-model values of every supply and
// exposure) and the table's header.
void printMatrixPreamble(FILE* out, const Options& options);

// The table's line of one condition.
void printMatrixRow(FILE* out, const Condition& condition);

// After the last condition: the summary, or with --json the one JSON object; the CSV into `csv`
// (when there is one) and matrix.png into the output directory, which must exist. Throws
// tools::Failure when a file cannot be written.
void writeMatrixResults(FILE* out, const Options& options, const std::vector<Condition>& conditions,
                        tools::OutputFile* csv);

}  // namespace flicker
