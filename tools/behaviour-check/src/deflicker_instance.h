// One libdeflicker instance driven frame by frame, each call a case. After a frame that handed a
// window over, the next frame waits until the worker has published it, so every gain table and
// trace line is the same from run to run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "deflicker.h"
#include "library_drivers.h"
#include "recorder.h"
#include "tool_common/deflicker_entries.h"

namespace behaviour {

// The entry points, found by the tools' one loader; null where the library lacks one.
using DeflickerEntries = tools::DeflickerEntries;

// A configuration whose caller-owned bytes hold a byte of their own.
DeflickerConfig blankConfig();

// One frame's statistics with the arrays it points to.
struct FrameInput {
  DeflickerFrameStats stats;
  std::vector<int32_t> counts;
  std::vector<int32_t> sums;
  uint32_t target;

  FrameInput();
  // Points the record at the arrays (after they are filled or moved).
  void attach();
};

class DeflickerInstance {
 public:
  DeflickerInstance(const DeflickerEntries& entries, Recorder& recorder,
                    const DriveSettings& settings, std::string prefix);
  ~DeflickerInstance();
  DeflickerInstance(const DeflickerInstance&) = delete;
  DeflickerInstance& operator=(const DeflickerInstance&) = delete;

  // Records "<prefix>/init"; true when the instance exists.
  bool init(const DeflickerConfig& config);
  // Records "<prefix>/frame-<n>". Throws DriveFailure when a handed-over window is not published
  // in time.
  void process(FrameInput& frame);
  // Records "<prefix>/deinit".
  void deinit();

 private:
  const DeflickerEntries& entries_;
  Recorder& recorder_;
  const DriveSettings& settings_;
  std::string prefix_;
  DeflickerContext* context_ = nullptr;
  int frames_ = 0;
};

// The text of a configuration's fields.
std::string configText(const DeflickerConfig& config);

}  // namespace behaviour
