// Captures what a library prints on standard output, so that a tool can show it in its own
// place (or keep it out of a JSON document) and a test can check it.
//
// While a StdoutCapture lives, file descriptor 1 points to an unnamed temporary file: every
// line a library prints with printf or puts, from any thread and at any time, lands there and
// nothing is lost or blocks however much is printed. Standard output is flushed when the capture
// starts (what the tool printed before reaches its reader, and survives a crash in the call),
// before every read and when it ends; the destructor puts file descriptor 1 back.
//
// Three ways to use it:
// - around one call:   captureStdout(lines, [&] { return table.CalculateExposure(...); });
// - for the exact bytes of one call (a test of a library's messages):
//                      const std::string printed = printedBy([&] { CalculateExposure(...); });
// - for a whole run, with a library whose worker thread prints at any time: create one capture
//   before loading the library, write the tool's own report to original(), and after each
//   frame take newLines() and show or parse them.
#pragma once

#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tool_common/exit_status.h"

namespace tools {

class StdoutCapture {
 public:
  // Throws Failure when standard output cannot be redirected.
  StdoutCapture();
  ~StdoutCapture();
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  // Everything printed since the capture started.
  std::string text() const;
  // The complete lines printed since the last call, without their line ends. A line still
  // being written waits for the next call.
  std::vector<std::string> newLines();
  // Like newLines(), and a last line without a line end counts too: for the end of a call.
  std::vector<std::string> remainingLines();

  // A stream to what standard output was before the capture (a terminal, a pipe, a file),
  // for the tool's own report while the capture runs. Made on first use; check it with
  // closeChecked() (checked_files.h) through releaseOriginal() if the report matters.
  std::FILE* original();
  // Hands the stream of original() to the caller, who then closes it.
  std::FILE* releaseOriginal();

 private:
  std::string readFrom(long offset) const;

  std::FILE* file_ = nullptr;
  int savedStdout_ = -1;
  std::FILE* original_ = nullptr;
  long consumed_ = 0;
};

// Runs `call` under a capture and appends every line it printed to `lines`; returns what `call`
// returns.
template <class Call>
auto captureStdout(std::vector<std::string>& lines, Call&& call) {
  StdoutCapture capture;
  if constexpr (std::is_void_v<decltype(call())>) {
    call();
    for (std::string& line : capture.remainingLines()) lines.push_back(std::move(line));
  } else {
    auto result = call();
    for (std::string& line : capture.remainingLines()) lines.push_back(std::move(line));
    return result;
  }
}

// Runs `call` under a capture and returns every byte it printed, line ends and all.
template <class Call>
std::string printedBy(Call&& call) {
  StdoutCapture capture;
  call();
  return capture.text();
}

}  // namespace tools
