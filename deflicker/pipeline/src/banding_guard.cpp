// The guard's evidence, frame by frame.
#include "banding_guard.h"

#include <math.h>
#include <string.h>

#include "sampled_rows.h"

namespace deflicker_pipeline {
namespace {

constexpr int kBands = DEFLICKER_GAIN_BANDS;
// The banding energies average over about five frames.
constexpr double kEnergyWeight = 0.2;
// A table is applied while it leaves at most half the banding (a quarter of its energy), and
// kept while it leaves at most 0.7 of it; after a few frames judged.
constexpr double kOpenResidual = 0.25;
constexpr double kKeepResidual = 0.49;
// Where the banding stands still the frame's profile holds the scene's component beside the
// banding's: a table must leave at most a tenth of the energy (0.4 when kept).
constexpr double kOpenStandingResidual = 0.1;
constexpr double kKeepStandingResidual = 0.16;
constexpr uint32_t kFramesToJudge = 1;
// Where the banding stands still, the profile at twice the flicker frequency must be within 0.7
// of the banding the lamp's pulses put there.
constexpr double kSecondResidual = 0.5;
// ... unless the table leaves at most 3 % of the energy at the flicker frequency: within about
// 17 % of the banding's amplitude and 10 degrees of its phase.
constexpr double kExplainedResidual = 0.03;
// Where the banding moves, the table is applied with the strength the banding asks for, within
// these bounds (a gain g becomes g^strength).
constexpr double kLeastStrength = 0.5;
constexpr double kMostStrength = 1.5;
// Points of one flicker period of the light a row records.
constexpr int kLightPoints = 1024;
// The moving banding's scene average needs this many frames before it holds the scene.
constexpr uint32_t kSceneFrames = 8;
// A frame must span a third of a flicker period for its profile to show the banding's phase.
constexpr double kLeastSpanPeriods = 0.33;
// Candidate flicker frequencies of a table: the library's three labels.
constexpr double kLabelsHz[] = {100.0, 120.0, 180.0};
// The bands the library's smoothing does not clamp.
constexpr int kFirstInterior = 3;
constexpr int kLastInterior = kBands - 4;

// ---- Least squares of a tone --------------------------------------------------------------------

constexpr int kMostTerms = 6;

// Solves the n x n system a x = b in place (Gaussian elimination with partial pivoting); false
// when it is singular to working precision.
bool solve(double a[kMostTerms][kMostTerms], double b[kMostTerms], int n) {
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    for (int r = col + 1; r < n; ++r) {
      if (fabs(a[r][col]) > fabs(a[pivot][col])) pivot = r;
    }
    if (!(fabs(a[pivot][col]) > 1e-12)) return false;
    for (int c = 0; c < n; ++c) {
      const double t = a[col][c];
      a[col][c] = a[pivot][c];
      a[pivot][c] = t;
    }
    const double t = b[col];
    b[col] = b[pivot];
    b[pivot] = t;
    for (int r = col + 1; r < n; ++r) {
      const double f = a[r][col] / a[col][col];
      for (int c = col; c < n; ++c) a[r][c] -= f * a[col][c];
      b[r] -= f * b[col];
    }
  }
  for (int r = n - 1; r >= 0; --r) {
    for (int c = r + 1; c < n; ++c) b[r] -= a[r][c] * b[c];
    b[r] /= a[r][r];
  }
  return true;
}

// What a fit takes in besides the tone at the flicker frequency.
struct FitTerms {
  bool trend;   // a straight trend, for a scene's slow change across the rows
  bool second;  // the tone at twice the flicker frequency
};

// The components of values over times (microseconds) at angular rate omega (and 2 omega), each
// Re(phasor * exp(i k omega t)), fitted by least squares with a mean (and a trend). Values that
// are not finite do not count. False when the fit is degenerate.
bool fit_tones(const double* values, const double* times, uint32_t count, double omega,
               FitTerms terms, Phasor* first, Phasor* second) {
  const int n = 3 + (terms.trend ? 1 : 0) + (terms.second ? 2 : 0);
  double gram[kMostTerms][kMostTerms] = {};
  double rhs[kMostTerms] = {};
  const double centre = 0.5 * (times[0] + times[count - 1]);
  const double scale = fabs(times[count - 1] - times[0]) + 1.0;
  uint32_t used = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (!isfinite(values[i])) continue;
    double basis[kMostTerms] = {cos(omega * times[i]), sin(omega * times[i]), 1.0};
    int k = 3;
    if (terms.second) {
      basis[k++] = cos(2.0 * omega * times[i]);
      basis[k++] = sin(2.0 * omega * times[i]);
    }
    if (terms.trend) basis[k++] = (times[i] - centre) / scale;
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < n; ++c) gram[r][c] += basis[r] * basis[c];
      rhs[r] += basis[r] * values[i];
    }
    ++used;
  }
  if (used < static_cast<uint32_t>(n) + 1 || !solve(gram, rhs, n)) return false;
  // a cos + b sin = Re((a - i b) exp(i omega t))
  *first = Phasor{rhs[0], -rhs[1]};
  if (second != nullptr) *second = terms.second ? Phasor{rhs[3], -rhs[4]} : Phasor{0.0, 0.0};
  return true;
}

bool fit_tone(const double* values, const double* times, uint32_t count, double omega, bool trend,
              Phasor* tone) {
  return fit_tones(values, times, count, omega, FitTerms{trend, false}, tone, nullptr);
}

// ---- The frame's rows ---------------------------------------------------------------------------

uint32_t region_height(const GuardGeometry& g) {
  return g.rows / g.grid_rows;
}

void row_log_means(const DeflickerFrameStats& stats, double* means) {
  for (uint32_t r = 0; r < stats.row_num; ++r) {
    double sums = 0.0;
    double counts = 0.0;
    for (uint32_t c = 0; c < stats.regions_per_row; ++c) {
      sums += stats.sums[r * stats.regions_per_row + c];
      counts += stats.counts[r * stats.regions_per_row + c];
    }
    means[r] = sums > 0.0 && counts > 0.0 ? log(sums / counts) : NAN;
  }
}

// The log of the gain every statistics row would take from the table: the mean over its sampled
// rows of their band's log gain.
bool row_log_gains(const GuardGeometry& g, const DeflickerGainTable& table, double* gains) {
  double band_log[kBands];
  for (int band = 0; band < kBands; ++band) {
    if (!(table.gain[band] > 0.0f)) return false;
    band_log[band] = log(static_cast<double>(table.gain[band]));
  }
  const uint32_t height = region_height(g);
  for (uint32_t r = 0; r < g.grid_rows; ++r) {
    double total = 0.0;
    uint32_t count = 0;
    for_sampled_rows(r * height, height, g.subsample, [&](uint32_t y) {
      total += band_log[deflicker_band_of_row(y, g.rows)];
      ++count;
    });
    gains[r] = count > 0 ? total / count : 0.0;
  }
  return true;
}

// ---- The table's period -------------------------------------------------------------------------

// The label whose tone fits the table's interior best (least residual), or 0 when the table
// spans too little of a period to tell or holds no tone at all.
double table_flicker_hz(const GuardGeometry& g, const DeflickerGainTable& table) {
  const int count = kLastInterior - kFirstInterior + 1;
  if (count * g.band_step_us * 1e-6 * kLabelsHz[0] < 1.0) return 0.0;
  double values[kBands];
  double times[kBands];
  double mean = 0.0;
  for (int i = 0; i < count; ++i) {
    values[i] = log(static_cast<double>(table.gain[kFirstInterior + i]));
    times[i] = (kFirstInterior + i) * g.band_step_us;
    mean += values[i] / count;
  }
  double spread = 0.0;
  for (int i = 0; i < count; ++i) spread += (values[i] - mean) * (values[i] - mean);
  if (!(spread > 1e-12)) return 0.0;
  double best = 0.0;
  double least = INFINITY;
  for (double label : kLabelsHz) {
    Phasor tone;
    if (!fit_tone(values, times, count, 2.0 * M_PI * label * 1e-6, false, &tone)) continue;
    // What the tone leaves of the table's spread: the spread less the tone's share.
    const double left = spread - 0.5 * squared(tone) * count;
    if (left < least) {
      least = left;
      best = label;
    }
  }
  return best;
}

// ---- The banding
// ----------------------------------------------------------------------------------

void update_scene(BandingGuard* guard, const double* log_means) {
  const uint32_t rows = guard->geometry.grid_rows;
  for (uint32_t r = 0; r < rows; ++r) {
    if (!isfinite(log_means[r])) continue;
    guard->scene[r] = guard->scene_frames == 0 || !isfinite(guard->scene[r])
                          ? log_means[r]
                          : guard->scene[r] + kSceneWeight * (log_means[r] - guard->scene[r]);
  }
  ++guard->scene_frames;
}

// A profile's components: at the flicker frequency, and, where the banding stands still, at
// twice it (there the |cos| pulses of a lamp tell banding from a scene's row texture).
struct Components {
  Phasor first;
  Phasor second;
};

FitTerms standing_terms() {
  return FitTerms{true, true};
}

// The frame's banding, or false when it cannot be told yet.
bool frame_banding(const BandingGuard& guard, const double* log_means, Components* banding) {
  const uint32_t rows = guard.geometry.grid_rows;
  if (!guard.moving) {
    return fit_tones(log_means, guard.row_time, rows, guard.omega, standing_terms(),
                     &banding->first, &banding->second);
  }
  if (guard.scene_frames < kSceneFrames) return false;
  double beside[DEFLICKER_ROW_NUM_MAX];
  for (uint32_t r = 0; r < rows; ++r) beside[r] = log_means[r] - guard.scene[r];
  Phasor seen;
  if (!fit_tone(beside, guard.row_time, rows, guard.omega, false, &seen)) return false;
  banding->first = quotient(seen, guard.moving_share);
  banding->second = Phasor{0.0, 0.0};
  return true;
}

bool table_components(const BandingGuard& guard, const DeflickerGainTable& table,
                      Components* tones) {
  double gains[DEFLICKER_ROW_NUM_MAX];
  if (!row_log_gains(guard.geometry, table, gains)) return false;
  const FitTerms terms = guard.moving ? FitTerms{false, false} : standing_terms();
  return fit_tones(gains, guard.row_time, guard.geometry.grid_rows, guard.omega, terms,
                   &tones->first, &tones->second);
}

void start_over(BandingGuard* guard, uint32_t state) {
  guard->held_share = 0.0;
  guard->table_energy = 0.0;
  guard->strength = 1.0;
  guard->banding_energy = 0.0;
  guard->residual_energy = 0.0;
  guard->second_energy = 0.0;
  guard->second_residual_energy = 0.0;
  guard->judged = 0;
  guard->state = state;
}

// The banding at twice the flicker frequency that goes with banding `first` at the flicker
// frequency, by the shape of the light a row records: its components move together in time,
// the second twice as fast, and scale together with the depth.
Phasor expected_second(const BandingGuard& guard, const Phasor& first) {
  const double scale = sqrt(squared(first) / squared(guard.light_first));
  const double turn =
      2.0 * (atan2(first.im, first.re) - atan2(guard.light_first.im, guard.light_first.re));
  const Phasor rotation{cos(turn), sin(turn)};
  return Phasor{
      scale * (guard.light_second.re * rotation.re - guard.light_second.im * rotation.im),
      scale * (guard.light_second.re * rotation.im + guard.light_second.im * rotation.re)};
}

// Whether the table may be applied after this frame's evidence: it must take out most of the
// banding at the flicker frequency and, where the banding stands still, the profile must show
// at twice that frequency what the lamp's pulses put there beside the banding the table cancels,
// which a scene's row texture of the flicker's period does not.
bool judge(BandingGuard* guard, const Components& banding, const Components& table) {
  // How much of the table the banding holds: the strength that leaves the least of it, from
  // the averages (moving banding alone, where the frames show the banding without the scene).
  const double weight = guard->judged == 0 ? 1.0 : kEnergyWeight;
  const double held = -(banding.first.re * table.first.re + banding.first.im * table.first.im);
  guard->held_share += weight * (held - guard->held_share);
  guard->table_energy += weight * (squared(table.first) - guard->table_energy);
  guard->strength = 1.0;
  if (guard->moving && guard->table_energy > 0.0) {
    guard->strength =
        fmin(fmax(guard->held_share / guard->table_energy, kLeastStrength), kMostStrength);
  }
  const Phasor scaled{guard->strength * table.first.re, guard->strength * table.first.im};
  const double without = squared(banding.first);
  const double with = squared(sum(banding.first, scaled));
  const Phasor expected = expected_second(*guard, Phasor{-table.first.re, -table.first.im});
  const double second_without = squared(expected);
  const double second_with =
      squared(Phasor{banding.second.re - expected.re, banding.second.im - expected.im});
  guard->banding_energy += weight * (without - guard->banding_energy);
  guard->residual_energy += weight * (with - guard->residual_energy);
  guard->second_energy += weight * (second_without - guard->second_energy);
  guard->second_residual_energy += weight * (second_with - guard->second_residual_energy);
  ++guard->judged;
  const bool open = guard->state == DEFLICKER_GUARD_OPEN;
  const double allowed = guard->moving ? (open ? kKeepResidual : kOpenResidual)
                                       : (open ? kKeepStandingResidual : kOpenStandingResidual);
  const bool first_reduced =
      guard->residual_energy <= allowed * guard->banding_energy && with <= without;
  // A table that explains the banding at the flicker frequency almost exactly (its phase, and
  // the depth the light model predicts) needs no second witness.
  const bool explained = guard->residual_energy <= kExplainedResidual * guard->banding_energy;
  const bool second_reduced =
      guard->moving || explained ||
      guard->second_residual_energy <= kSecondResidual * guard->second_energy;
  const bool reduces = guard->judged >= kFramesToJudge && first_reduced && second_reduced;
  guard->state = reduces ? DEFLICKER_GUARD_OPEN
                         : (guard->judged >= kFramesToJudge ? DEFLICKER_GUARD_NO_REDUCTION
                                                            : DEFLICKER_GUARD_WAITING);
  return reduces;
}

// The log light a row records over one flicker period, and its components at the flicker
// frequency and at twice it (times from 0).
void light_components(BandingGuard* guard) {
  const GuardGeometry& g = guard->geometry;
  const DeflickerLamp lamp{g.mains_hz, g.lamp_depth, 0.0};
  const double period_s = 1.0 / (2.0 * g.mains_hz);
  const double exposure_s = g.exposure_us * 1e-6;
  Phasor first{0.0, 0.0};
  Phasor second{0.0, 0.0};
  for (int i = 0; i < kLightPoints; ++i) {
    const double t = period_s * i / kLightPoints;
    const double light = exposure_s > 0.0
                             ? deflicker_lamp_integral(&lamp, t - exposure_s, t) / exposure_s
                             : deflicker_lamp_light(&lamp, t);
    const double value = light > 0.0 ? log(light) : 0.0;
    const double angle = 2.0 * M_PI * i / kLightPoints;
    first.re += 2.0 * value * cos(angle) / kLightPoints;
    first.im += 2.0 * value * sin(angle) / kLightPoints;
    second.re += 2.0 * value * cos(2.0 * angle) / kLightPoints;
    second.im += 2.0 * value * sin(2.0 * angle) / kLightPoints;
  }
  // a cos + b sin = Re((a - i b) e^{i angle}): the sums above gathered a and b.
  guard->light_first = Phasor{first.re, -first.im};
  guard->light_second = Phasor{second.re, -second.im};
}

}  // namespace

void banding_guard_start(BandingGuard* guard, const GuardGeometry& geometry) {
  memset(guard, 0, sizeof *guard);
  guard->geometry = geometry;
  const double flicker_hz = 2.0 * geometry.mains_hz;
  guard->omega = 2.0 * M_PI * flicker_hz * 1e-6;
  guard->moving = banding_moves(geometry.mains_hz, geometry.frame_rate);
  guard->moving_share =
      share_beside_average(banding_advance(geometry.mains_hz, geometry.frame_rate));
  const uint32_t height = region_height(geometry);
  for (uint32_t r = 0; r < geometry.grid_rows; ++r) {
    const uint32_t top = r * height;
    double offsets = 0.0;
    uint32_t sampled = 0;
    for_sampled_rows(top, height, geometry.subsample, [&](uint32_t y) {
      offsets += y;
      ++sampled;
    });
    guard->row_time[r] = (sampled > 0 ? offsets / sampled : top) * geometry.line_time_us;
  }
  const double span_us = guard->row_time[geometry.grid_rows - 1] - guard->row_time[0];
  guard->blind = span_us * 1e-6 * flicker_hz < kLeastSpanPeriods;
  light_components(guard);
  // Without pulses no standing banding can be told from the scene.
  if (!guard->moving && !(squared(guard->light_first) > 1e-12)) guard->blind = true;
  guard->state = DEFLICKER_GUARD_WAITING;
}

bool banding_guard_frame(BandingGuard* guard, const DeflickerFrameStats& stats,
                         DeflickerGainTable* table, bool from_result) {
  double log_means[DEFLICKER_ROW_NUM_MAX];
  row_log_means(stats, log_means);
  Components banding{};
  const bool seen = frame_banding(*guard, log_means, &banding);
  update_scene(guard, log_means);
  if (!from_result) {
    if (guard->state != DEFLICKER_GUARD_WAITING) start_over(guard, DEFLICKER_GUARD_WAITING);
    return false;
  }
  bool apply = false;
  const double table_hz = guard->blind ? 0.0 : table_flicker_hz(guard->geometry, *table);
  if (guard->blind) {
    guard->state = DEFLICKER_GUARD_BLIND;
  } else if (table_hz != 0.0 && table_hz != 2.0 * guard->geometry.mains_hz) {
    if (guard->state != DEFLICKER_GUARD_WRONG_FREQUENCY) {
      start_over(guard, DEFLICKER_GUARD_WRONG_FREQUENCY);
    }
  } else {
    if (guard->state == DEFLICKER_GUARD_WRONG_FREQUENCY) start_over(guard, DEFLICKER_GUARD_WAITING);
    Components components;
    apply =
        seen && table_components(*guard, *table, &components) && judge(guard, banding, components);
    if (apply && guard->strength != 1.0) {
      for (float& gain : table->gain) gain = powf(gain, static_cast<float>(guard->strength));
    }
  }
  if (!apply) ++guard->held;
  return apply;
}

}  // namespace deflicker_pipeline

extern "C" const char* deflicker_guard_state_name(uint32_t state) {
  static const char* const kNames[] = {"off",          "waiting",         "open",
                                       "no-reduction", "wrong-frequency", "blind"};
  return state < sizeof kNames / sizeof kNames[0] ? kNames[state] : "?";
}
