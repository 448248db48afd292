// Console output of the benchmarks, followed by the ratios the figures are judged by.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace deflicker_bench {

// Prints every run like the default console reporter and keeps each benchmark's CPU time per
// iteration: the median of the repetitions when there are several, with their coefficient of
// variation as the noise figure.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}  // no colour codes: the output goes to files
  void ReportRuns(const std::vector<Run>& runs) override;

  // The comparisons: fun_fft against FFTW, KissFFT and the literal order; one window, lean
  // against literal; the per-frame path against the plain read. Ratios below 1 mean faster.
  void printRatios() const;

 private:
  struct Timing {
    double cpu_us = 0.0;
    double cv = 0.0;  // coefficient of variation of the repetitions; 0 for a single run
    bool is_median = false;
  };

  void printRatio(const char* label, const std::string& numerator,
                  const std::string& denominator) const;

  std::map<std::string, Timing> timings_;
};

}  // namespace deflicker_bench
