// libdeflicker loaded at run time, as an image pipeline loads it: by file name with dlopen, its
// entry points found by name. Nothing of it is linked into this program.
#pragma once

#include <memory>
#include <string>

#include "deflicker.h"

namespace flicker {

class DeflickerLibrary {
 public:
  using InitFn = int32_t (*)(const DeflickerConfig*, DeflickerContext**);
  using ProcessFn = int32_t (*)(DeflickerContext*, const DeflickerFrameStats*, uint32_t,
                                DeflickerGainTable*);
  using DeinitFn = int32_t (*)(DeflickerContext*);

  // Null, with the reason in *error, when the file does not load or lacks an entry point.
  static std::unique_ptr<DeflickerLibrary> open(const std::string& path, std::string* error);

  ~DeflickerLibrary();
  DeflickerLibrary(const DeflickerLibrary&) = delete;
  DeflickerLibrary& operator=(const DeflickerLibrary&) = delete;

  const std::string& path() const { return path_; }

  InitFn init = nullptr;
  ProcessFn process = nullptr;
  DeinitFn deinit = nullptr;

 private:
  DeflickerLibrary(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}

  void* handle_;
  std::string path_;
};

}  // namespace flicker
