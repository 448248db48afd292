// dlopen and dlsym behind one small class with clear messages.
#include "tool_common/shared_library.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "tool_common/checked_files.h"
#include "tool_common/elf_header.h"
#include "tool_common/elf_layout.h"
#include "tool_common/shown_text.h"

namespace tools {
namespace {

std::string lastDlError() {
  const char* text = dlerror();
  return text ? text : "unknown reason";
}

// dlopen searches the loader's path for a name without a slash; we mean the file itself.
std::string explicitPath(const std::string& path) {
  return path.find('/') == std::string::npos ? "./" + path : path;
}

void requireRegularFile(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    throw Failure(withSystemError("cannot load " + shownPath(path), errno));
  }
  if (!S_ISREG(info.st_mode)) {
    throw Failure("cannot load " + shownPath(path) + ": not a regular file (" +
                  fileTypeName(info.st_mode) + ")");
  }
}

// A file cut short would be mapped past its end and crash the process at the first touch of the
// missing part: it is refused by name before the loader sees it.
void requireWholeLayout(const std::string& path, const std::string& file) {
  const std::string damage = damagedLayoutReason(file);
  if (!damage.empty()) {
    throw Failure("cannot load " + shownPath(path) + ": the file is damaged: " + damage);
  }
}

// The loader skips a library built for another processor and then reports only that it found
// no file; the file's own header says what it is.
std::string whyNotLoaded(const std::string& file) {
  const std::string foreign = foreignLibraryReason(file);
  return foreign.empty() ? lastDlError() : "the file " + foreign;
}

// Unloading runs the library's destructors.
void unload(void* handle, const std::string& shownName) {
  if (!handle) return;
  const LibraryCall call(shownName, "dlclose (its destructors)");
  dlclose(handle);
}

}  // namespace

SharedLibrary::SharedLibrary(const std::string& path)
    : path_(path), shownName_(std::make_shared<const std::string>(shownPath(path))) {
  const std::string file = explicitPath(path);
  requireRegularFile(file);
  requireWholeLayout(path, file);
  std::fflush(stdout);
  dlerror();
  {
    const LibraryCall call(*shownName_, "dlopen (its constructors)");
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  if (!handle_) throw Failure("cannot load " + shownPath(path) + ": " + whyNotLoaded(file));
}

SharedLibrary::~SharedLibrary() {
  unload(handle_, *shownName_);
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : path_(std::move(other.path_)),
      shownName_(other.shownName_),
      handle_(std::exchange(other.handle_, nullptr)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    unload(handle_, *shownName_);
    path_ = std::move(other.path_);
    shownName_ = other.shownName_;
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

void* SharedLibrary::findSymbol(const char* name) const noexcept {
  dlerror();
  return dlsym(handle_, name);
}

void* SharedLibrary::symbol(const char* name) const {
  void* address = findSymbol(name);
  if (!address) {
    throw Failure(shownPath(path_) + " has no entry point " + name + ": " + lastDlError());
  }
  return address;
}

}  // namespace tools
