// The checks of a run that relate its options to each other and to the places it writes, in one
// place, before any work starts. Each option's own rule (a range, a list, a name) is in the
// option table; what is here needs two or more values, or the file system: a frame to picture
// beyond the run, a grid or timing the sensor cannot have, a matrix of too many conditions, a
// detection window the library would refuse or the run's frames cannot hold, an output directory
// that takes no files, and two outputs on one stream.
#pragma once

#include <memory>

#include "run_options.h"
#include "tool_common/checked_files.h"

namespace flicker {

// Throws tools::UsageError naming the options whose values do not fit together.
void checkOptionRelations(const Options& options);

// The frames a run of `scenario` takes when the library's first result comes as early as it can:
// up to the frame that returns it and the measured frames after it, at most --frames.
uint32_t earliestRunFrames(const Scenario& scenario);

// Makes the output directory, when the run writes into it, and checks that it takes files; opens
// the --matrix-csv file, refusing one that is the standard output of a JSON report or the
// picture the run writes itself. Returns the CSV file, or null without --matrix-csv. Call it
// before standard output is captured, so that /dev/stdout is the tool's own standard output.
// Throws tools::BadInput or tools::UsageError for a place that cannot serve, tools::Failure when
// the system fails.
std::unique_ptr<tools::OutputFile> prepareOutputs(const Options& options);

}  // namespace flicker
