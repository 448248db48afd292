// Loading libdeflicker and finding its entry points.
#include "deflicker_library.h"

#include <dlfcn.h>

namespace flicker {

namespace {

template <typename Fn>
bool findEntry(void* handle, const char* name, Fn* entry, const std::string& path,
               std::string* error) {
  dlerror();
  void* symbol = dlsym(handle, name);
  if (symbol == nullptr) {
    *error = path + " has no entry point " + name;
    return false;
  }
  *entry = reinterpret_cast<Fn>(symbol);
  return true;
}

}  // namespace

std::unique_ptr<DeflickerLibrary> DeflickerLibrary::open(const std::string& path,
                                                         std::string* error) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    *error = "cannot load " + path + ": " + (reason != nullptr ? reason : "unknown error");
    return nullptr;
  }
  std::unique_ptr<DeflickerLibrary> library(new DeflickerLibrary(handle, path));
  if (!findEntry(handle, "deflicker_init", &library->init, path, error) ||
      !findEntry(handle, "deflicker_process", &library->process, path, error) ||
      !findEntry(handle, "deflicker_deinit", &library->deinit, path, error)) {
    return nullptr;
  }
  return library;
}

DeflickerLibrary::~DeflickerLibrary() {
  dlclose(handle_);
}

}  // namespace flicker
