// Every call into a loaded library under a deadline. A library is code the tool does not
// control: an entry point that never returns would hang the tool, and no thread can be stopped
// from outside. So while a call runs, a watchdog thread keeps the time; when the call outlives
// the deadline it prints "<tool>: error: <library>: <entry point> did not return within <n> s
// (--call-timeout sets the deadline)" on standard error and ends the process with exit status 1,
// at once (_exit): the thread inside the library may hold any lock, so nothing else may run.
//
// The watchdog starts with the first call and wakes ten times a second; a call sets and clears
// one record under a mutex, so a call costs two lock operations and a clock read. It signals no
// condition variable, so the count of signals that tells a tool when libdeflicker's worker has
// published (worker_publication.h) sees none of it. Our tools call libraries from one thread at
// a time; a call inside a call (a load inside an entry point) is watched until it returns, and
// the outer one after it.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tools {

// The deadline of a call unless the tool is told otherwise, and the longest one it may be given.
inline constexpr std::chrono::seconds kDefaultCallDeadline{30};
inline constexpr unsigned kLongestCallDeadlineSeconds = 3600;

// The tool whose message ends a call that outlives `deadline` (the program's name until set).
void setCallDeadline(std::string_view tool, std::chrono::milliseconds deadline);

// --call-timeout's value: a whole number of seconds from 1 to kLongestCallDeadlineSeconds.
// Throws UsageError naming the option and the rule.
std::chrono::seconds parseCallTimeout(std::string_view text);

// While it lives, the calling thread is inside `entry` of `library` (as messages show them; both
// must outlive it) and the deadline runs.
class LibraryCall {
 public:
  LibraryCall(const std::string& library, const char* entry);
  ~LibraryCall();
  LibraryCall(const LibraryCall&) = delete;
  LibraryCall& operator=(const LibraryCall&) = delete;

 private:
  const std::string* outerLibrary_;
  const char* outerEntry_;
  std::chrono::steady_clock::time_point outerStart_;
};

template <class Fn>
class LibraryEntry;

// A function of a loaded library, called like the function itself, each call under the
// deadline and named in its message by the library (as shown in messages) and `name`. Empty
// (false, equal to nullptr) where the library has no such function.
template <class Result, class... Args>
class LibraryEntry<Result (*)(Args...)> {
 public:
  using Function = Result (*)(Args...);

  LibraryEntry() = default;
  LibraryEntry(Function address, std::shared_ptr<const std::string> library, const char* entry)
      : function_(address), library_(std::move(library)), name_(entry) {}

  Result operator()(Args... args) const {
    const LibraryCall call(*library_, name_);
    return function_(args...);
  }

  explicit operator bool() const { return function_ != nullptr; }
  bool operator==(std::nullptr_t) const { return function_ == nullptr; }
  Function function() const { return function_; }
  const char* name() const { return name_; }

 private:
  Function function_ = nullptr;
  std::shared_ptr<const std::string> library_;
  const char* name_ = "";
};

}  // namespace tools
