// The matrix's table, summary, CSV, JSON and heat map.
#include "matrix_output.h"

#include <cmath>

#include "formatted.h"
#include "light_model.h"
#include "matrix_heat_map.h"
#include "matrix_summary.h"
#include "run_json.h"
#include "tool_common/checked_files.h"

namespace flicker {

namespace {

using Json = nlohmann::ordered_json;

// The enum's order indexes kFormats and kScales in cellText, so adding or reordering a value means
// changing both arrays in step.
enum class Format { Text, Whole, Fixed1, Fixed2, Fixed3 };

// One column of the text table: the JSON key it reads, which is also its header, its printed width
// and how its number is formatted.
struct Column {
  const char* key;  // the run's JSON field
  int width;
  Format format;
};

// The table's columns; the CSV has every field of the JSON instead.
constexpr Column kColumns[] = {
    {"mains_hz", 8, Format::Whole},
    {"fps", 5, Format::Whole},
    {"exposure_us", 11, Format::Whole},
    {"readout_share", 13, Format::Fixed2},
    {"band_amplitude", 14, Format::Fixed3},
    {"gain_offset", 11, Format::Fixed3},
    {"peak_hz", 8, Format::Fixed2},
    {"label_hz", 8, Format::Whole},
    {"detection", 10, Format::Text},
    {"first_result_frame", 18, Format::Whole},
    {"before_db", 9, Format::Fixed2},
    {"library_db", 10, Format::Fixed2},
    {"ideal_db", 8, Format::Fixed2},
    {"change_db", 9, Format::Fixed2},
    {"ideal_change_db", 15, Format::Fixed2},
    {"phase_error_deg", 15, Format::Fixed1},
    {"abs_phase_error_deg", 19, Format::Fixed1},
    {"guard", 15, Format::Text},
    {"frames_guarded", 14, Format::Whole},
    {"raw_detection", 13, Format::Text},
    {"raw_change_db", 13, Format::Fixed2},
};

// A null field prints as "-" and a string prints as it is; any other value must be a number, read
// as a double.
std::string cellText(const Json& value, Format format) {
  if (value.is_null()) return "-";
  if (value.is_string()) return value.get<std::string>();
  static constexpr const char* kFormats[] = {"%g", "%.0f", "%.1f", "%.2f", "%.3f"};
  static constexpr double kScales[] = {1.0, 1.0, 10.0, 100.0, 1000.0};
  // Rounded first, so that a tiny negative value does not print as "-0.000".
  const double scale = kScales[static_cast<int>(format)];
  // Adding 0.0 turns a negative zero into a positive one: with Fixed2, -0.004 gives round(-0.4) /
  // 100 = -0.0, and -0.0 + 0.0 = 0.0, which prints as "0.00".
  const double shown = std::round(value.get<double>() * scale) / scale + 0.0;
  return formatted(kFormats[static_cast<int>(format)], shown);
}

// Keys are right-aligned in the same widths as printRow's cells, so the header and the rows line
// up; a value longer than its width widens only its own row.
void printHeader(FILE* out) {
  for (const Column& column : kColumns) std::fprintf(out, " %*s", column.width, column.key);
  std::fprintf(out, "\n");
}

// json.at throws if a column's key is missing, so every key in kColumns must be a field of each
// condition's JSON.
void printRow(FILE* out, const Json& json) {
  for (const Column& column : kColumns) {
    std::fprintf(out, " %*s", column.width, cellText(json.at(column.key), column.format).c_str());
  }
  std::fprintf(out, "\n");
}

// Unlike the table, the CSV prints null as an empty field and keeps six significant digits instead
// of rounding to the table's decimals.
std::string csvField(const Json& value) {
  if (value.is_null()) return "";
  if (value.is_string()) return value.get<std::string>();
  return formatted("%.6g", value.get<double>());
}

// One CSV line: the fields, comma-separated.
template <typename Field>

void appendCsvLine(const Json& json, Field field, std::string* csv) {
  // Keys and values come in the ordered JSON's insertion order, so the header and each row line up
  // only if every condition's JSON has the same fields in the same order.
  bool first = true;
  for (const auto& [key, value] : json.items()) {
    if (!first) csv->push_back(',');
    csv->append(field(key, value));
    first = false;
  }
  csv->push_back('\n');
}

// With no conditions the CSV is empty, without even a header; otherwise the header is the first
// condition's keys.
std::string matrixCsv(const std::vector<Condition>& conditions) {
  std::string csv;
  if (conditions.empty()) return csv;
  appendCsvLine(
      conditions.front().json, [](const std::string& key, const Json&) { return key; }, &csv);
  for (const Condition& condition : conditions) {
    appendCsvLine(
        condition.json, [](const std::string&, const Json& value) { return csvField(value); },
        &csv);
  }
  return csv;
}

// A given value of 0 or more overrides the model, so a negative setting counts as not given and is
// left out of the text.
std::string modelDescription(const DeflickerStreamSettings& stream) {
  std::string text = stream.amplitude_model == DEFLICKER_AMPLITUDE_EXPOSURE
                         ? "fitted to the light a row integrates over each condition's exposure"
                         : "from the lamp's shape alone, the same for every exposure";
  text += formatted(" (--amplitude-model %s)", amplitudeModelName(stream.amplitude_model));
  if (stream.band_amplitude >= 0.0) {
    text += formatted("; band_amplitude given: %.4g", stream.band_amplitude);
  }
  if (stream.gain_offset >= 0.0) {
    text += formatted("; gain_offset given: %.4g", stream.gain_offset);
  }
  return text;
}

// How the stream applies the library's tables.
std::string streamLine(const DeflickerStreamSettings& stream) {
  // Any table target other than next-frame is reported as same-frame.
  return formatted("align-phase %s, guard %s, flatten-scene %s, apply-to %s",
                   stream.align_phase != 0 ? "on" : "off", stream.guard != 0 ? "on" : "off",
                   stream.flatten_scene != 0 ? "on" : "off",
                   stream.table_target == DEFLICKER_TABLE_NEXT_FRAME ? "next-frame"
                                                                     : "same-frame");
}

std::string sensorLine(const Scenario& base) {
  return formatted(
      "%dx%d sensor, grid %ux%u, depth %.2f, read noise %.2f DN, shot noise %.3f DN/DN, seed "
      "%llu, timestamp %s",
      base.width, base.height, base.stream.grid_rows, base.stream.grid_columns, base.lamp.depth,
      base.noise.read_dn, base.noise.shot_gain, static_cast<unsigned long long>(base.seed),
      timestampConventionName(base.convention));
}

std::string runLine(const Scenario& base) {
  return formatted(
      "freq_resolution_hz %.3g, min_frames %u, %s measured after the first result (cap %s)",
      base.stream.freq_resolution_hz, base.stream.min_frames,
      counted(base.measured_frames, "frame").c_str(), counted(base.frames, "frame").c_str());
}

// The configuration values handed to the library for each supply and exposure of the matrix
// (they depend on nothing else).
void printLightModelValues(FILE* out, const Scenario& base, const MatrixAxes& axes) {
  // One line per supply, listing for each exposure entry its exposure in microseconds, then
  // band_amplitude / gain_offset to three decimals, as planStream makes them from base with only
  // the supply and the exposure changed.
  for (double supply : axes.supplies_hz) {
    std::string line = formatted("#   %.6g Hz mains:", supply);
    for (const ExposureEntry& entry : axes.exposures) {
      Scenario scenario = base;
      scenario.lamp.mains_hz = supply;
      scenario.exposure_us = entry.exposureUs(supply);
      // A full plan is made only to read its config; a period entry gives a different exposure,
      // and so different values, for each supply.
      const DeflickerConfig config = planStream(scenario).config;
      line += formatted("  %.0f us %.3f / %.3f", scenario.exposure_us,
                        static_cast<double>(config.band_amplitude),
                        static_cast<double>(config.gain_offset));
    }
    std::fprintf(out, "%s\n", line.c_str());
  }
}

void printPreamble(FILE* out, const Scenario& base, const MatrixAxes& axes) {
  std::fprintf(out, "# flicker-sim matrix: %s, %s\n", sensorLine(base).c_str(),
               runLine(base).c_str());
  std::fprintf(out, "# band_amplitude / gain_offset: %s\n", modelDescription(base.stream).c_str());
  printLightModelValues(out, base, axes);
  std::fprintf(out,
               "# change_db = banding with the library's gains - banding before (dB; negative "
               "means less banding); ideal_change_db the same for the ideal 128-band gains\n");
  std::fprintf(out,
               "# detection: locked (peak within one bin of the true banding, right label), wrong, "
               "none, no-flicker (nothing reaches the sensor); peak_hz and label_hz of the first "
               "result\n");
}

// The labels are in axis order, so a HeatMapCell's indices taken from its MatrixCase select them
// directly; banding is labelled at twice the supply frequency.
HeatMapLayout heatMapLayout(const MatrixAxes& axes) {
  HeatMapLayout layout;
  for (double supply : axes.supplies_hz) {
    layout.supplies.push_back(formatted("%.6g Hz mains", supply));
    layout.banding.push_back(formatted("%.6g Hz banding", 2.0 * supply));
  }
  for (double rate : axes.frame_rates) layout.rates.push_back(formatted("%.6g", rate));
  for (const ExposureEntry& entry : axes.exposures) layout.exposures.push_back(entry.label());
  for (double share : axes.readout_shares) layout.readouts.push_back(formatted("%.2f", share));
  return layout;
}

// Draws matrix.png into the output directory and returns its path.
std::string writeHeatMap(const Options& options, const std::vector<Condition>& conditions,
                         const MatrixSummary& tally) {
  std::vector<HeatMapCell> cells;
  // Each condition's matrix_case must be set, because it is dereferenced; its axis indices place
  // the cell, and a NaN change_db is drawn as "no result".
  for (const Condition& c : conditions) {
    cells.push_back(HeatMapCell{c.matrix_case->supply, c.matrix_case->rate, c.matrix_case->exposure,
                                c.matrix_case->readout, c.summary.change_db, c.summary.detection});
  }
  const std::string title = formatted(
      "The stream's gains in %s: %d helped, %d harmed, %d neutral; detection locked in %d",
      counted(tally.conditions, "condition").c_str(), tally.helped, tally.harmed, tally.neutral,
      tally.locked);
  const std::string median =
      formatted("median change_db %s, %s where banding reaches the sensor, %s where locked; %s",
                signedDecibels(tally.median_change_db).c_str(),
                signedDecibels(tally.median_change_db_with_flicker).c_str(),
                signedDecibels(tally.median_change_db_locked).c_str(),
                streamLine(options.scenario.stream).c_str());
  // Four note lines go under the title: the medians with the stream settings, the light model, the
  // sensor, and the run.
  const HeatMapTitle heading{
      title,
      {median, "band_amplitude and gain_offset " + modelDescription(options.scenario.stream),
       sensorLine(options.scenario), runLine(options.scenario)}};
  const std::string path = options.out_dir + "/matrix.png";
  tools::writeFile(path, "picture", matrixHeatMapPng(heatMapLayout(options.axes), cells, heading));
  return path;
}

Json matrixJson(const std::vector<Condition>& conditions, const MatrixSummary& tally) {
  Json json;
  json["conditions"] = Json::array();
  for (const Condition& condition : conditions) json["conditions"].push_back(condition.json);
  json["summary"] = matrixSummaryJson(tally);
  // Whether raw figures exist is judged from the first condition alone, and then every condition
  // is passed to rawSummary.
  if (!conditions.empty() && conditions.front().summary.has_raw) {
    std::vector<Summary> raw;
    for (const Condition& condition : conditions) raw.push_back(rawSummary(condition.summary));
    json["raw_summary"] = matrixSummaryJson(tallyConditions(raw));
  }
  return json;
}

std::vector<Summary> summariesOf(const std::vector<Condition>& conditions) {
  std::vector<Summary> summaries;
  for (const Condition& condition : conditions) summaries.push_back(condition.summary);
  return summaries;
}

// Writes the CSV and the heat map.
void writeFiles(FILE* out, const Options& options, const std::vector<Condition>& conditions,
                const MatrixSummary& tally, tools::OutputFile* csv) {
  if (csv != nullptr) {
    std::fflush(out);  // the report first, should the CSV go to the same place
    csv->write(matrixCsv(conditions));
    csv->close();
    // The CSV is written only once all conditions are done, and it is closed here; the path is
    // printed only in text mode, so that JSON output stays a single document.
    if (!options.json) std::fprintf(out, "Wrote %s\n", csv->path().c_str());
  }
  // The heat map is drawn only when images are requested; the CSV above is written either way.
  if (!options.images) return;
  const std::string path = writeHeatMap(options, conditions, tally);
  if (!options.json) std::fprintf(out, "Wrote %s (change_db per condition)\n", path.c_str());
}

}  // namespace

// An empty --matrix-csv gives nullptr, which writeFiles reads as no CSV to write.
std::unique_ptr<tools::OutputFile> openMatrixCsv(const Options& options) {
  if (options.matrix_csv.empty()) return nullptr;
  return std::make_unique<tools::OutputFile>(options.matrix_csv, "--matrix-csv");
}

// The header must follow the preamble and come before printMatrixRow's rows, whose columns it
// names.
void printMatrixPreamble(FILE* out, const Options& options) {
  printPreamble(out, options.scenario, options.axes);
  printHeader(out);
}

void printMatrixRow(FILE* out, const Condition& condition) {
  printRow(out, condition.json);
}

void writeMatrixResults(FILE* out, const Options& options, const std::vector<Condition>& conditions,
                        tools::OutputFile* csv) {
  // In text mode summariesOf is built twice, once for the tally and once for printMatrixSummaries;
  // in JSON mode the text summaries are replaced by one JSON document with the conditions, the
  // summary and, when present, raw_summary.
  const MatrixSummary tally = tallyConditions(summariesOf(conditions));
  if (options.json) {
    std::fprintf(out, "%s\n", matrixJson(conditions, tally).dump(2).c_str());
  } else {
    printMatrixSummaries(out, summariesOf(conditions));
  }
  // Files are written after the report in both modes, so the flush in writeFiles puts the report
  // ahead of the CSV when both go to the same place.
  writeFiles(out, options, conditions, tally, csv);
}

}  // namespace flicker
