// libdeflicker's stream entry points as the caller-side stream takes them, plain C function
// pointers, with each call under the deadline of calls into a library
// (tool_common/library_call.h): a deflicker_init that never returns ends the run naming it.
#pragma once

#include "deflicker_pipeline.h"
#include "tool_common/deflicker_entries.h"

namespace flicker {

// The stream passes no state of ours along with a call, so the entry points called are those of
// the `entries` given last: flicker-sim drives one library at a time, which outlives its runs.
DeflickerEntryPoints guardedEntryPoints(const tools::DeflickerEntries& entries);

}  // namespace flicker
