// A shared library loaded at run time by its path, and its entry points found by name, as the
// real callers of our libraries load them.
//
// The library is opened with dlopen(RTLD_NOW | RTLD_LOCAL) by its full path: its symbols stay
// out of the global namespace, so two copies of the same-named library from different
// directories load side by side in one process, each with its own entry points and state.
// A path without a slash means a file in the current directory; the loader's search path is
// never used. Only a regular file (after following links) is opened: dlopen on a FIFO would
// block, and only a file that holds every part its ELF headers name (elf_layout.h): a copy cut
// short would crash the process inside the loader. Every failure throws Failure with the path
// and the reason (dlerror()'s text where the loader refused).
//
// Standard output is flushed before dlopen, because a library's constructors run inside it:
// whatever the tool printed before survives a crash there. Loading and unloading run the
// library's constructors and destructors, so dlopen and dlclose are calls under the deadline
// (library_call.h) like its entry points.
#pragma once

#include <memory>
#include <string>

#include "tool_common/exit_status.h"
#include "tool_common/library_call.h"

namespace tools {

class SharedLibrary {
 public:
  explicit SharedLibrary(const std::string& path);
  ~SharedLibrary();
  SharedLibrary(SharedLibrary&& other) noexcept;
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // The path as given (the one that messages name).
  const std::string& path() const { return path_; }

  // The address of an exported symbol; throws Failure "<path> has no entry point <name>: ...".
  void* symbol(const char* name) const;
  // The same, or null when the library does not export `name`.
  void* findSymbol(const char* name) const noexcept;

  // An entry point of function pointer type Fn, each call under the deadline (library_call.h):
  //   auto init = library.entry<int32_t (*)(const Config*, Context**)>("deflicker_init");
  // Throws Failure like symbol().
  template <class Fn>
  LibraryEntry<Fn> entry(const char* name) const {
    return guarded(reinterpret_cast<Fn>(symbol(name)), name);
  }
  // The same, or an empty entry when the library does not export `name`.
  template <class Fn>
  LibraryEntry<Fn> findEntry(const char* name) const {
    return guarded(reinterpret_cast<Fn>(findSymbol(name)), name);
  }
  // A function the library handed out (a slot of a table it filled), called under the deadline
  // and named `name` in its message.
  template <class Fn>
  LibraryEntry<Fn> guarded(Fn function, const char* name) const {
    return LibraryEntry<Fn>(function, shownName_, name);
  }

 private:
  std::string path_;
  // The path as messages show it, shared with the entries, which may outlive the object.
  std::shared_ptr<const std::string> shownName_;
  void* handle_ = nullptr;
};

}  // namespace tools
