// The runs of matrix mode.
#include "matrix_run.h"

#include "matrix_output.h"
#include "run_json.h"
#include "run_progress.h"
#include "tool_common/exit_status.h"

namespace flicker {

namespace {

// Runs one condition and turns its result into the summary and JSON object from which the table,
// the CSV and the JSON output are made. An instance that fails to start throws tools::Failure,
// which ends the whole matrix instead of leaving that row out.
Condition runCondition(const MatrixCase& matrixCase, const Scene& scene,
                       const tools::DeflickerLibrary& library, tools::StdoutCapture& capture,
                       const RunHooks& hooks) {
  const Scenario& scenario = matrixCase.scenario;
  const RunResult result = runScenario(scenario, scene, library, capture, hooks);
  if (result.init_failed) {
    throw tools::Failure("deflicker_init failed (returned -1) for " + conditionLabel(scenario));
  }
  // The summary is built before the JSON object because runJson reads condition.summary. The
  // Condition keeps only a pointer to matrixCase, so `cases` in runMatrix must outlive
  // `conditions`.
  Condition condition{&matrixCase, summarize(scenario, result), {}};
  condition.json = runJson(scenario, result, condition.summary);
  return condition;
}

}  // namespace

int runMatrix(const Options& options, const tools::DeflickerLibrary& library,
              tools::StdoutCapture& capture, tools::OutputFile* csv) {
  FILE* out = capture.original();
  const std::vector<MatrixCase> cases = matrixCases(options.scenario, options.axes);
  const Scene scene = scenarioScene(options.scenario);
  if (!options.json) printMatrixPreamble(out, options);
  std::vector<Condition> conditions;
  {
    // A person watching the terminal is told how far the matrix has come.
    tools::ProgressLine progress("flicker-sim", "condition", cases.size(), !options.json);
    const RunHooks hooks =
        erasingProgress(options.echo_library ? libraryEchoHooks(out) : RunHooks{}, progress);
    // Shows "0 of N" before the first condition runs, so the line appears even while the slowest
    // condition is still running.
    progress.update(0);
    for (size_t i = 0; i < cases.size(); ++i) {
      conditions.push_back(runCondition(cases[i], scene, library, capture, hooks));
      // The progress line is erased before the row is printed, so that the row does not land on
      // top of it; update then redraws it with the count of finished conditions.
      progress.clear();
      if (!options.json) printMatrixRow(out, conditions.back());
      progress.update(i + 1);
    }
  }
  writeMatrixResults(out, options, conditions, csv);
  return tools::kExitSuccess;
}

}  // namespace flicker
