// Plain functions that call the library's entries under the deadline.
#include "guarded_entry_points.h"

namespace flicker {
namespace {

// Set by guardedEntryPoints and dereferenced by all three forwarders, so it must be set before any
// of them is called.
const tools::DeflickerEntries* calledEntries = nullptr;

int32_t guardedInit(const DeflickerConfig* config, DeflickerContext** handle) {
  return calledEntries->init(config, handle);
}

int32_t guardedProcess(DeflickerContext* context, const DeflickerFrameStats* stats,
                       uint32_t targetFrame, DeflickerGainTable* out) {
  return calledEntries->process(context, stats, targetFrame, out);
}

int32_t guardedDeinit(DeflickerContext* context) {
  return calledEntries->deinit(context);
}

}  // namespace

DeflickerEntryPoints guardedEntryPoints(const tools::DeflickerEntries& entries) {
  // Only the address is kept, so `entries` must outlive every call. A later call redirects every
  // set of entry points handed out before.
  calledEntries = &entries;
  return DeflickerEntryPoints{guardedInit, guardedProcess, guardedDeinit};
}

}  // namespace flicker
