// The matrix runs and their table.
#include "matrix.h"

#include <chrono>

#include "report.h"

namespace flicker {

namespace {

// The column names, used by both the printed header and the CSV header; their order must match the
// 15 values that printRow and printCsvRow write.
constexpr const char* kColumns[] = {
    "mains_hz",    "fps",      "exposure_us",    "readout",       "line_time_us",
    "detected_hz", "peak_hz",  "agreeing",       "first_result",  "before_db",
    "library_db",  "ideal_db", "library_cut_db", "phase_err_deg", "abs_phase_err_deg"};

// One condition's results, kept so the CSV can be written after every run; `scenario` points into
// the vector built in runMatrix, which is neither changed nor resized while the rows are in use.
struct MatrixRow {
  const Scenario* scenario;
  double line_time_us;
  RunResult result;
  Summary summary;
};

// Builds the cross product of the axes with supply outermost and readout share innermost. For
// example, 2 supplies x 4 rates x 3 exposures x 3 shares gives 72 scenarios, and any empty axis
// gives none.
std::vector<Scenario> matrixScenarios(const Scenario& base, const MatrixAxes& axes) {
  std::vector<Scenario> scenarios;
  for (double supply : axes.supplies_hz) {
    for (double rate : axes.frame_rates) {
      for (double exposure : axes.exposures_us) {
        for (double share : axes.readout_shares) {
          Scenario scenario = base;
          scenario.lamp.supply_hz = supply;
          scenario.frame_rate = rate;
          scenario.exposure_us = exposure;
          scenario.readout_share = share;
          // Cleared so that each case's timing follows its own readout share; the usage text says
          // a line time above 0 overrides the share.
          scenario.line_time_us = 0.0;
          // No picture frame chosen for a single run carries over into the matrix cases.
          scenario.image_frame.reset();
          scenarios.push_back(scenario);
        }
      }
    }
  }
  return scenarios;
}

// A single line starting with '#' holds the settings shared by every row, so each row carries only
// its axis values and results.
void printPreamble(FILE* out, const Scenario& base) {
  std::fprintf(out,
               "# flicker-sim matrix: %dx%d sensor, grid %ux%u, depth %.2f, read noise %.2f DN, "
               "shot noise %.3f DN/DN, seed %llu, "
               "timestamp %s, freq_resolution_hz %.3g, min_frames %u, %u frames measured after "
               "the first result (cap %u frames)\n",
               base.width, base.height, base.grid_rows, base.grid_columns, base.lamp.depth,
               base.noise.read_dn, base.noise.shot_gain, static_cast<unsigned long long>(base.seed),
               timestampConventionName(base.convention),
               static_cast<double>(base.library.freq_resolution_hz), base.library.min_frames,
               base.measured_frames, base.frames);
}

// The field widths here equal those in printRow, so header and values line up column for column.
void printHeader(FILE* out) {
  std::fprintf(out, "%8s %5s %11s %7s %12s %11s %8s %8s %12s %9s %10s %8s %14s %13s %17s\n",
               kColumns[0], kColumns[1], kColumns[2], kColumns[3], kColumns[4], kColumns[5],
               kColumns[6], kColumns[7], kColumns[8], kColumns[9], kColumns[10], kColumns[11],
               kColumns[12], kColumns[13], kColumns[14]);
}

// Written as agreeing/total, for example "3/4".
std::string agreeing(const Summary& summary) {
  return std::to_string(summary.detections_agreeing) + "/" + std::to_string(summary.detections);
}

// library_cut_db is before_db - library_db, positive when the gains removed banding. For example,
// before -20 and library -32 gives 12.00. A missing detected or peak frequency is printed as 0.
void printRow(FILE* out, const MatrixRow& row) {
  const Scenario& s = *row.scenario;
  std::fprintf(out,
               "%8.0f %5.0f %11.0f %7.2f %12.3f %11.0f %8.2f %8s %12d %9.2f %10.2f %8.2f %14.2f "
               "%13.1f %17.1f\n",
               s.lamp.supply_hz, s.frame_rate, s.exposure_us, s.readout_share, row.line_time_us,
               row.summary.detected_hz.value_or(0.0), row.summary.peak_hz.value_or(0.0),
               agreeing(row.summary).c_str(), row.result.first_result_frame, row.summary.before_db,
               row.summary.library_db, row.summary.ideal_db,
               row.summary.before_db - row.summary.library_db, row.summary.phase_error_deg,
               row.summary.abs_phase_error_deg);
}

// The same 15 fields as printRow, without padding, so the CSV columns follow kColumns.
void printCsvRow(FILE* file, const MatrixRow& row) {
  const Scenario& s = *row.scenario;
  std::fprintf(file, "%.0f,%.0f,%.0f,%.2f,%.3f,%.0f,%.2f,%s,%d,%.2f,%.2f,%.2f,%.2f,%.1f,%.1f\n",
               s.lamp.supply_hz, s.frame_rate, s.exposure_us, s.readout_share, row.line_time_us,
               row.summary.detected_hz.value_or(0.0), row.summary.peak_hz.value_or(0.0),
               agreeing(row.summary).c_str(), row.result.first_result_frame, row.summary.before_db,
               row.summary.library_db, row.summary.ideal_db,
               row.summary.before_db - row.summary.library_db, row.summary.phase_error_deg,
               row.summary.abs_phase_error_deg);
}

// Returns false when the file cannot be opened. The result of fclose is also checked, since a
// buffered write that fails may surface only at close.
bool writeCsv(const std::string& path, const std::vector<MatrixRow>& rows) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return false;
  for (size_t i = 0; i < std::size(kColumns); ++i) {
    // A comma goes before every name except the first.
    std::fprintf(file, "%s%s", i == 0 ? "" : ",", kColumns[i]);
  }
  std::fprintf(file, "\n");
  for (const MatrixRow& row : rows) printCsvRow(file, row);
  return std::fclose(file) == 0;
}

// Written to stderr with a one-based index, so progress stays out of the report stream.
void reportProgress(size_t index, size_t total, const Scenario& s, double seconds) {
  std::fprintf(
      stderr, "[%2zu/%zu] %.0f Hz supply, %.0f fps, exposure %.0f us, readout %.2f: %.1f s\n",
      index + 1, total, s.lamp.supply_hz, s.frame_rate, s.exposure_us, s.readout_share, seconds);
}

}  // namespace

// Checks every case before any run, so a bad combination fails before the library is used. The
// scene is built once from base and shared by all cases. A failed init sets status 3 but later
// cases still run. A failed check, scene or CSV write returns 1, and a CSV failure overrides 3.
int runMatrix(const Scenario& base, const MatrixAxes& axes, const MatrixOutput& output,
              DeflickerLibrary& library, StdoutCapture& capture) {
  // The table goes to the capture's report stream; the library's own standard output is captured
  // separately.
  FILE* out = capture.report();
  const std::vector<Scenario> scenarios = matrixScenarios(base, axes);
  for (const Scenario& scenario : scenarios) {
    const std::string problem = checkScenario(scenario);
    if (!problem.empty()) {
      std::fprintf(
          stderr, "flicker-sim: matrix case %.0f fps, exposure %.0f us, readout %.2f: %s\n",
          scenario.frame_rate, scenario.exposure_us, scenario.readout_share, problem.c_str());
      return 1;
    }
  }
  std::string error;
  const Scene scene = scenarioScene(base, &error);
  // A width of 0 marks a scene that could not be made; error then holds the reason.
  if (scene.width == 0) {
    std::fprintf(stderr, "flicker-sim: %s\n", error.c_str());
    return 1;
  }
  RunHooks hooks;
  if (output.library_lines) {
    // Captures the report stream by value, so the hook writes into the table between rows; empty
    // library lines are dropped.
    hooks.library_line = [out](const std::string& line) {
      if (!line.empty()) std::fprintf(out, "  [libdeflicker] %s\n", line.c_str());
    };
  }
  printPreamble(out, base);
  printHeader(out);
  std::vector<MatrixRow> rows;
  int status = 0;
  for (size_t i = 0; i < scenarios.size(); ++i) {
    // The timing covers the run and its summary, and is reported per case.
    const auto start = std::chrono::steady_clock::now();
    const Scenario& scenario = scenarios[i];
    RunResult result = runScenario(scenario, scene, library, capture, hooks);
    // Status 3 is kept while the loop goes on, so one failed instance does not hide the other
    // conditions.
    if (result.init_failed) status = 3;
    const Summary summary = summarize(result, flickerHz(scenario.lamp));
    // line_time_s is converted to microseconds for the table, for example 0.0000625 s gives
    // 62.500.
    rows.push_back(MatrixRow{&scenario, scenarioTiming(scenario).line_time_s * 1e6,
                             std::move(result), summary});
    printRow(out, rows.back());
    reportProgress(i, scenarios.size(), scenario,
                   std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  // The CSV is written only after all rows exist; an empty path means no CSV was asked for.
  if (!output.csv_path.empty() && !writeCsv(output.csv_path, rows)) {
    std::fprintf(stderr, "flicker-sim: cannot write %s\n", output.csv_path.c_str());
    return 1;
  }
  return status;
}

}  // namespace flicker
