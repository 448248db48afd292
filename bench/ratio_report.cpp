// Collects the benchmark timings and prints the ratios between them.
#include "ratio_report.h"

#include <algorithm>
#include <cstdio>

#include "bench_signal.h"

namespace deflicker_bench {

// Each run is keyed by its run name, so iteration runs and aggregates of one benchmark share one
// Timing. Runs that ended in error are dropped, so no ratio is printed for them. Once the runs are
// recorded, they still go to the console reporter.
void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    Timing& timing = timings_[run.run_name.str()];
    // A plain iteration sets the time only until a median has been recorded. A later iteration run
    // under the same key cannot replace the median.
    if (run.run_type == Run::RT_Iteration && !timing.is_median) {
      timing.cpu_us = run.GetAdjustedCPUTime();
    } else if (run.aggregate_name == "median") {
      timing.cpu_us = run.GetAdjustedCPUTime();
      timing.is_median = true;
    } else if (run.aggregate_name == "cv") {
      // The cv aggregate's accumulated time is kept as a fraction. printRatio multiplies it by 100
      // to show a percentage.
      timing.cv = run.cpu_accumulated_time;
    }
  }
  // Forwarding keeps Google Benchmark's usual table in the output ahead of the ratios.
  ConsoleReporter::ReportRuns(runs);
}

// Looks up both names in the recorded timings and prints numerator time over denominator time,
// with both times and the noise. For example, 12.5 us over 25 us prints 0.500.
void RatioReporter::printRatio(const char* label, const std::string& numerator,
                               const std::string& denominator) const {
  const auto top = timings_.find(numerator);
  const auto bottom = timings_.find(denominator);
  // Nothing is printed when either benchmark is absent (filtered out or errored) or the
  // denominator time is not positive, which also avoids dividing by zero.
  if (top == timings_.end() || bottom == timings_.end() || bottom->second.cpu_us <= 0.0) return;
  // The larger coefficient of variation of the two timings bounds how far the ratio can be
  // trusted.
  const double noise = std::max(top->second.cv, bottom->second.cv);
  std::printf("  %-44s %9.3f   (%10.2f us / %10.2f us, cv up to %4.1f%%)\n", label,
              top->second.cpu_us / bottom->second.cpu_us, top->second.cpu_us, bottom->second.cpu_us,
              100.0 * noise);
}

// Rebuilds each registered name, such as "fun_fft/1024", from the same length and size lists the
// benchmarks were registered with. Each lookup must match a name exactly, or that line is skipped.
void RatioReporter::printRatios() const {
  // Names are formatted into buffers: string concatenation trips GCC 12's -Wrestrict at -O3.
  char top[64], bottom[64], label[64];
  std::printf("\nRatios of CPU time per iteration (medians when repeated; below 1 = faster)\n");
  for (int64_t n : kFftLengths) {
    const long long len = n;
    std::printf("N = %lld\n", len);
    const char* const others[][2] = {{"FFTW", "fun_fft / FFTW"},
                                     {"KissFFT", "fun_fft / KissFFT"},
                                     {"literal_order", "fun_fft / literal order"}};
    for (const auto& other : others) {
      // At N = 1024, for example, "fun_fft/1024" is divided by "FFTW/1024", "KissFFT/1024" and
      // "literal_order/1024" in turn.
      std::snprintf(top, sizeof top, "fun_fft/%lld", len);
      std::snprintf(bottom, sizeof bottom, "%s/%lld", other[0], len);
      printRatio(other[1], top, bottom);
    }
    // The table builders go in the numerator, so each line shows a table's cost as a share of one
    // transform.
    for (const char* table : {"get_bit_rev_table", "get_twiddle"}) {
      std::snprintf(top, sizeof top, "%s/%lld", table, len);
      std::snprintf(bottom, sizeof bottom, "fun_fft/%lld", len);
      std::snprintf(label, sizeof label, "%s / fun_fft", table);
      printRatio(label, top, bottom);
    }
  }
  std::printf("One detection window (tables, transform, peak search, phase)\n");
  for (int64_t n : kWindowLengths) {
    const long long len = n;
    std::snprintf(top, sizeof top, "window_lean/%lld", len);
    std::snprintf(bottom, sizeof bottom, "window_literal/%lld", len);
    std::snprintf(label, sizeof label, "lean / literal, N = %lld", len);
    printRatio(label, top, bottom);
  }
  std::printf("deflicker_process per frame against a plain read of the statistics\n");
  // Both process states are divided by the same plain read of their grid.
  for (const char* grid : {"64x16", "512x64"}) {
    std::snprintf(bottom, sizeof bottom, "plain_read/%s", grid);
    std::snprintf(top, sizeof top, "process_accumulating/%s", grid);
    std::snprintf(label, sizeof label, "accumulating / plain read, %s", grid);
    printRatio(label, top, bottom);
    std::snprintf(top, sizeof top, "process_pending/%s", grid);
    std::snprintf(label, sizeof label, "detection pending / plain read, %s", grid);
    printRatio(label, top, bottom);
  }
  std::printf("deflicker_pipeline per I420 frame against a copy of the frame\n");
  for (const char* size : {"1080p", "4k"}) {
    std::snprintf(bottom, sizeof bottom, "memcpy_i420/%s", size);
    const char* const parts[][2] = {{"pipeline_i420", "statistics and gains"},
                                    {"pipeline_i420_linear", "the same in linear light"},
                                    {"statistics_luma", "statistics alone"},
                                    {"statistics_luma_linear", "statistics in linear light"},
                                    {"apply_i420", "gains alone"}};
    for (const auto& part : parts) {
      std::snprintf(top, sizeof top, "%s/%s", part[0], size);
      std::snprintf(label, sizeof label, "%s / memcpy, %s", part[1], size);
      printRatio(label, top, bottom);
    }
  }
  // The element group is printed only when the element's 1080p harness run was recorded. Builds
  // without DEFLICKER_BENCH_ELEMENT, filters, or a skipped warm-up leave the whole group out.
  if (timings_.count("element_i420/1080p") == 0) return;
  std::printf("The deflicker element per I420 frame against a copy of the frame\n");
  for (const char* size : {"1080p", "4k"}) {
    std::snprintf(bottom, sizeof bottom, "memcpy_i420/%s", size);
    const char* const parts[][2] = {
        {"element_stream_i420", "element's work, linear light"},
        {"element_stream_i420_direct", "element's work, direct"},
        {"element_stream_i420_subsample2", "the same, grid-subsample=2"},
        {"element_stream_i420_direct_subsample2", "direct, grid-subsample=2"},
        {"element_i420", "in GStreamer, linear light"},
        {"element_i420_direct", "in GStreamer, direct"}};
    for (const auto& part : parts) {
      std::snprintf(top, sizeof top, "%s/%s", part[0], size);
      std::snprintf(label, sizeof label, "%s / memcpy, %s", part[1], size);
      printRatio(label, top, bottom);
    }
  }
}

}  // namespace deflicker_bench
