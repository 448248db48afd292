// Exposure entries of the matrix.
#include "matrix_axes.h"

#include <charconv>
#include <cmath>

#include "formatted.h"

namespace flicker {

namespace {

constexpr std::string_view kPeriodWord = "period";
constexpr int kMostPeriods = 100;

}  // namespace

double ExposureEntry::exposureUs(double supply_hz) const {
  if (flicker_periods == 0) return us;
  // The flicker runs at twice the supply frequency, so one flicker period lasts 1e6 / (2 *
  // supply_hz) us: 3 periods at 50 Hz give 3 * 1e6 / 100 = 30000 us, and at 60 Hz 25000 us.
  return flicker_periods * 1e6 / (2.0 * supply_hz);
}

std::string ExposureEntry::label() const {
  if (flicker_periods == 0) return formatted("%.0f us", us);
  return formatted("%d flicker period%s", flicker_periods, flicker_periods == 1 ? "" : "s");
}

bool parseExposureEntry(std::string_view text, ExposureEntry* entry) {
  if (text.ends_with(kPeriodWord)) {
    const std::string_view count = text.substr(0, text.size() - kPeriodWord.size());
    int periods = 1;
    // A bare "period" keeps the count of 1; otherwise the whole prefix must parse as an integer,
    // so "2.5period" fails.
    if (!count.empty()) {
      const auto [stop, code] = std::from_chars(count.data(), count.data() + count.size(), periods);
      if (code != std::errc() || stop != count.data() + count.size()) return false;
    }
    if (periods < 1 || periods > kMostPeriods) return false;
    *entry = ExposureEntry{0.0, periods};
    return true;
  }
  double us = 0.0;
  const auto [stop, code] = std::from_chars(text.data(), text.data() + text.size(), us);
  // Trailing text such as "100us", infinities and NaN are refused, as is anything under
  // kLeastExposureUs.
  if (code != std::errc() || stop != text.data() + text.size() || !std::isfinite(us) ||
      us < kLeastExposureUs) {
    return false;
  }
  *entry = ExposureEntry{us, 0};
  return true;
}

}  // namespace flicker
