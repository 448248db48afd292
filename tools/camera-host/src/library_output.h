// Captures what a library prints on standard output during a call. Some plug-ins print trace
// lines with printf; the host collects them so that a report, JSON above all, stays whole and
// shows them in their own place.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace camera_host {

class LibraryOutputCapture {
 public:
  // Sends file descriptor 1 to a temporary file until finish() or destruction.
  LibraryOutputCapture();
  ~LibraryOutputCapture();
  LibraryOutputCapture(const LibraryOutputCapture&) = delete;
  LibraryOutputCapture& operator=(const LibraryOutputCapture&) = delete;

  // Restores standard output and returns the captured lines without their line ends.
  std::vector<std::string> finish();

 private:
  void restore();

  std::FILE* capture_ = nullptr;
  int savedStdout_ = -1;
};

// Runs `call` under a capture and appends what it printed to `lines`.
template <class Call>
auto captureLibraryOutput(std::vector<std::string>& lines, Call&& call) {
  LibraryOutputCapture capture;
  auto result = call();
  for (std::string& line : capture.finish()) lines.push_back(std::move(line));
  return result;
}

}  // namespace camera_host
