// What the libraries print: standard output goes to a scratch file while the cases run, and the
// text written since the last look is taken after each call. The libraries print through the
// process's stdout buffer (the worker of libdeflicker too), so each look flushes it first.
#pragma once

#include <cstdio>
#include <string>

namespace behaviour {

class PrintCapture {
 public:
  // Sends file descriptor 1 to a scratch file; throws std::runtime_error when it cannot.
  PrintCapture();
  ~PrintCapture();
  PrintCapture(const PrintCapture&) = delete;
  PrintCapture& operator=(const PrintCapture&) = delete;

  // The text printed since the previous call.
  std::string take();

 private:
  std::FILE* scratch_ = nullptr;
  int savedStdout_ = -1;
  long taken_ = 0;
};

}  // namespace behaviour
