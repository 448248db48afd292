// The runs of matrix mode.
#include "matrix_run.h"

#include <unistd.h>

#include <chrono>

#include "matrix_output.h"
#include "run_json.h"
#include "tool_common/exit_status.h"

namespace flicker {

namespace {

// With --json nothing reaches standard output until the end; a person watching the terminal is
// told how far the matrix has come.
void reportProgress(const Options& options, size_t index, size_t total, const Scenario& s,
                    double seconds) {
  if (!options.json || !isatty(STDERR_FILENO)) return;
  std::fprintf(stderr, "[%2zu/%zu] %s: %.1f s\n", index + 1, total, conditionLabel(s).c_str(),
               seconds);
}

Condition runCondition(const MatrixCase& matrixCase, const Scene& scene,
                       const tools::DeflickerLibrary& library, tools::StdoutCapture& capture,
                       const RunHooks& hooks) {
  const Scenario& scenario = matrixCase.scenario;
  const RunResult result = runScenario(scenario, scene, library, capture, hooks);
  if (result.init_failed) {
    throw tools::Failure("deflicker_init failed (returned -1) for " + conditionLabel(scenario));
  }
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
  const RunHooks hooks = options.echo_library ? libraryEchoHooks(out) : RunHooks{};
  if (!options.json) printMatrixPreamble(out, options);
  std::vector<Condition> conditions;
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto start = std::chrono::steady_clock::now();
    conditions.push_back(runCondition(cases[i], scene, library, capture, hooks));
    if (!options.json) printMatrixRow(out, conditions.back());
    reportProgress(options, i, cases.size(), cases[i].scenario,
                   std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  writeMatrixResults(out, options, conditions, csv);
  return tools::kExitSuccess;
}

}  // namespace flicker
