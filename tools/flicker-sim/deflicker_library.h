// libdeflicker loaded at run time, as an image pipeline loads it: by file name through the tools'
// shared-library loader, its three entry points found by name. Nothing of it is linked into this
// program.
#pragma once

#include <string>

#include "deflicker.h"
#include "tool_common/shared_library.h"

namespace flicker {

class DeflickerLibrary {
 public:
  using InitFn = int32_t (*)(const DeflickerConfig*, DeflickerContext**);
  using ProcessFn = int32_t (*)(DeflickerContext*, const DeflickerFrameStats*, uint32_t,
                                DeflickerGainTable*);
  using DeinitFn = int32_t (*)(DeflickerContext*);

  // Throws tools::Failure when the file does not load or lacks an entry point.
  explicit DeflickerLibrary(const std::string& path);

  const std::string& path() const { return library_.path(); }

 private:
  tools::SharedLibrary library_;

 public:
  const InitFn init;
  const ProcessFn process;
  const DeinitFn deinit;
};

}  // namespace flicker
