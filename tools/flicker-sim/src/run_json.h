// A run as one JSON object: the condition, the configuration handed to the library, the verdict
// on its detection and the banding figures. The matrix's table and CSV are made from the same
// objects, so every output shows the same numbers.
#pragma once

#include <nlohmann/json.hpp>

#include "report.h"
#include "simulation.h"

namespace flicker {

nlohmann::ordered_json runJson(const Scenario& scenario, const RunResult& result,
                               const Summary& summary);

// A figure of the JSON: NaN (no measured frame, no result) becomes null.
nlohmann::ordered_json jsonNumber(double value);

}  // namespace flicker
