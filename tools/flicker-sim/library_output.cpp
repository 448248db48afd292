// Capture and parsing of the library's standard-output lines.
#include "library_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace flicker {

std::optional<DetectionPlan> parseDetectionPlan(const std::string& line) {
  DetectionPlan plan;
  if (std::sscanf(line.c_str(), " (df, dt_in_sec, require_frames, fft_N) = (%lf, %lf, %d, %d)",
                  &plan.df_hz, &plan.dt_s, &plan.require_frames, &plan.fft_n) != 4) {
    return std::nullopt;
  }
  return plan;
}

std::optional<DetectionResult> parseDetectionResult(const std::string& line) {
  DetectionResult result;
  if (std::sscanf(line.c_str(), " (N, df, idx_freq, freq, phase) = (%d, %lf, %d, %lf, %lf)",
                  &result.fft_n, &result.df_hz, &result.bin, &result.flicker_hz,
                  &result.phase_rad) != 5) {
    return std::nullopt;
  }
  return result;
}

StdoutCapture::StdoutCapture() {
  // The library shares this process's stdout stream; line buffering hands each of its lines to
  // the pipe as soon as it is complete.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int fds[2];
  if (pipe(fds) != 0) return;
  saved_fd_ = dup(STDOUT_FILENO);
  if (saved_fd_ < 0 || dup2(fds[1], STDOUT_FILENO) < 0) {
    close(fds[0]);
    close(fds[1]);
    return;
  }
  close(fds[1]);
  read_fd_ = fds[0];
  fcntl(read_fd_, F_SETFL, fcntl(read_fd_, F_GETFL) | O_NONBLOCK);
  report_ = fdopen(saved_fd_, "w");
  if (report_ != nullptr) std::setvbuf(report_, nullptr, _IOLBF, 0);
}

StdoutCapture::~StdoutCapture() {
  std::fflush(stdout);
  if (report_ != nullptr) {
    std::fflush(report_);
    dup2(saved_fd_, STDOUT_FILENO);
    std::fclose(report_);
  }
  if (read_fd_ >= 0) close(read_fd_);
}

std::vector<std::string> StdoutCapture::takeLines() {
  std::vector<std::string> lines;
  if (read_fd_ < 0) return lines;
  std::fflush(stdout);
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(read_fd_, buffer, sizeof buffer);
    if (got > 0) {
      pending_.append(buffer, static_cast<size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    break;
  }
  size_t start = 0;
  for (size_t newline = pending_.find('\n'); newline != std::string::npos;
       newline = pending_.find('\n', start)) {
    lines.push_back(pending_.substr(start, newline - start));
    start = newline + 1;
  }
  pending_.erase(0, start);
  return lines;
}

}  // namespace flicker
