// A library loaded by file name, as its callers load it, and its entry points by name.
#pragma once

#include <memory>
#include <string>

namespace behaviour {

class SharedLibrary {
 public:
  // Loads `path` with its own symbol scope; null with the reason in *error when it cannot.
  static std::unique_ptr<SharedLibrary> open(const std::string& path, std::string* error);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // The entry point `name`, or null when the library has none.
  void* symbol(const char* name) const;

  template <typename Fn>
  Fn entry(const char* name) const {
    return reinterpret_cast<Fn>(symbol(name));
  }

  const std::string& path() const { return path_; }

 private:
  SharedLibrary(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}

  void* handle_;
  std::string path_;
};

}  // namespace behaviour
