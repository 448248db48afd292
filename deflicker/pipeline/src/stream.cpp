// One camera stream's caller-side work around libdeflicker, in the order every pipeline does it:
// the settings and the format checked together, the configuration, one library instance, and
// per frame the statistics, the library's table and the gains applied to the frame's planes.
// Everything is allocated when the stream starts; a frame allocates nothing.
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "banding_guard.h"
#include "banding_motion.h"
#include "deflicker_pipeline.h"
#include "phase_alignment.h"
#include "plane_shape.h"
#include "saturate.h"
#include "scene_flattening.h"

// Zero-filled by calloc in deflicker_stream_create and then filled by start, so any pointer that
// start has not yet set is still null when deflicker_stream_destroy runs after a failed start.
struct DeflickerStream {
  DeflickerEntryPoints library;
  // Null until library.init succeeds; deflicker_stream_destroy calls deinit only when it is set.
  DeflickerContext* instance;
  DeflickerConfig config;
  DeflickerDetectionWindow window;
  DeflickerApplier* applier;
  DeflickerStatsGrid grid;
  uint16_t* linear;  // statistics in linear light: 2^depth entries, or nullptr
  int32_t* counts;   // grid.rows x grid.columns each
  int32_t* sums;
  // grid.rows * grid.columns: the element count of counts, sums, library_sums and scene.average,
  // and the capacity handed to deflicker_plane_statistics.
  size_t capacity;
  uint32_t width;
  uint32_t height;
  uint32_t bits;
  // The depth sample_format gives for the format; linear has 2^depth entries, and matches_format
  // compares each plane against it.
  uint32_t depth;
  // Rounded to whole microseconds once, then copied into every frame's statistics.
  uint32_t exposure_us;
  uint32_t frame_id;  // number of the next frame
  uint32_t target;    // DeflickerTableTarget
  // The identity unless align_phase is set; stream_table applies it to every table that is not all
  // ones.
  deflicker_pipeline::PhaseAlignment alignment;
  bool guarded;
  deflicker_pipeline::BandingGuard guard;
  bool flattened;  // the library takes statistics with the scene averaged out
  bool detrended;  // the library takes statistics with each frame's trend divided out
  deflicker_pipeline::SceneFlattening scene;
  int32_t* library_sums;  // the sums handed to the library when flattened
  // Next-frame application: the table this frame's statistics set up for the next frame.
  DeflickerGainTable pending;
  // Zero from calloc, so the first frame in next-frame mode applies the ones table from start with
  // status 0, and outcome_of reports it as DEFLICKER_FRAME_WAITING.
  int32_t pending_status;
};

namespace deflicker_pipeline {
namespace {

// Equal to the slack line_time_of in stream_config.cpp applies, so a readout that readout_serves
// accepts is not then refused by deflicker_config_from_timing.
constexpr double kReadoutSlack = 1.000001;  // a readout may take the whole frame period

// Starting value of pending, and the table that replaces a refused or held one; all_ones
// recognises it by its gains.
DeflickerGainTable ones_table() {
  DeflickerGainTable table;
  table.header[0] = 1;
  table.header[1] = 1;
  for (float& gain : table.gain) gain = 1.0f;
  return table;
}

// Compares gains only, not the header; an exact comparison is enough because ones_table writes
// exactly 1.0f.
bool all_ones(const DeflickerGainTable& table) {
  for (float gain : table.gain) {
    if (gain != 1.0f) return false;
  }
  return true;
}

// ---- Problems ----------------------------------------------------------------------------------

struct Problem {
  // May be null, in which case every message is dropped but the check still fails.
  DeflickerStreamProblem* out;

  // Always false, so that a check can return it.
  bool operator()(const char* setting, const char* format, ...) const
      __attribute__((format(printf, 3, 4)));
};

// vsnprintf cuts the text to the size of out->text. Always returning false lets a check fail and
// report in one statement: return problem(...).
bool Problem::operator()(const char* setting, const char* format, ...) const {
  if (out == nullptr) return false;
  out->setting = setting;
  va_list args;
  va_start(args, format);
  vsnprintf(out->text, sizeof out->text, format, args);
  va_end(args);
  return false;
}

// The library names the first setting that breaks its rule; the message gives that setting's value
// and rule, plus the automatic value and its meaning when the setting has one.
bool settings_serve(const DeflickerStreamSettings& settings, const Problem& problem) {
  const DeflickerSettingInfo* broken = deflicker_stream_settings_check(&settings);
  if (broken == nullptr) return true;
  char rule[160];
  deflicker_stream_setting_rule(broken, rule, sizeof rule);
  const double value = deflicker_stream_setting_get(&settings, broken);
  // A NaN automatic leaves the automatic alternative out of the message.
  if (isnan(broken->automatic)) {
    return problem(broken->name, "%s %g: must be %s", broken->name, value, rule);
  }
  return problem(broken->name, "%s %g: must be %s, or %g: %s", broken->name, value, rule,
                 broken->automatic, broken->automatic_meaning);
}

bool format_serves(const DeflickerStreamFormat& format, const Problem& problem) {
  PlaneShape shape;
  // !(rate > 0) also rejects NaN, and finiteness is tested as a float because the config stores
  // the rate as one: 1e39 is a finite double but an infinite float, so it is refused.
  if (!(format.frame_rate > 0.0) || !isfinite(static_cast<float>(format.frame_rate))) {
    return problem(nullptr, "the stream has no usable frame rate (%g frames per second)",
                   format.frame_rate);
  }
  // Only the result of sample_format matters here; the shape it fills is not used.
  if (format.width == 0 || format.height == 0 ||
      !sample_format(format.bits, format.depth, &shape)) {
    return problem(nullptr, "the format (%ux%u, %u-bit samples of depth %u) cannot be served",
                   format.width, format.height, format.bits, format.depth);
  }
  return true;
}

bool grid_serves(const DeflickerStreamSettings& settings, const DeflickerStreamFormat& format,
                 uint32_t depth, const Problem& problem) {
  const DeflickerStatsGrid grid{settings.grid_rows, settings.grid_columns, settings.grid_subsample,
                                nullptr};
  // Multiplied in size_t so that a large rows * columns cannot wrap in 32 bits.
  const size_t regions = static_cast<size_t>(grid.rows) * grid.columns;
  switch (deflicker_grid_problem(format.width, format.height, depth, &grid, regions)) {
    case DEFLICKER_GRID_FITS:
      return true;
    case DEFLICKER_GRID_ROWS:
      return problem("grid-rows", "grid-rows %u: more grid rows than the frame's %u rows",
                     grid.rows, format.height);
    case DEFLICKER_GRID_COLUMNS:
      return problem("grid-columns", "grid-columns %u: more regions than the frame's %u columns",
                     grid.columns, format.width);
    case DEFLICKER_GRID_SUBSAMPLE:
      return problem("grid-subsample",
                     "grid-subsample %u: a step larger than the smallest region of the %ux%u "
                     "grid on a %ux%u frame (%u rows, %u columns)",
                     grid.subsample, grid.rows, grid.columns, format.width, format.height,
                     format.height / grid.rows, format.width / grid.columns);
    // Any other answer is reported as a region whose sum could pass 2^31, the limit the 32-bit row
    // kernels rely on.
    default:
      return problem("grid-rows",
                     "grid-rows %u, grid-columns %u: a region of the %ux%u frame could sum its "
                     "%u-bit samples beyond 2^31; use more grid rows or columns",
                     grid.rows, grid.columns, format.width, format.height, depth);
  }
}

// A readout of zero or less, or NaN, means the whole frame period: at 30 frames per second, 1e6 /
// 30 ≈ 33333.3 us.
double readout_us_of(const DeflickerStreamSettings& settings, double frame_rate) {
  return settings.readout_us > 0.0 ? settings.readout_us : 1e6 / frame_rate;
}

bool readout_serves(const DeflickerStreamSettings& settings, const DeflickerStreamFormat& format,
                    const Problem& problem) {
  const double period_us = 1e6 / format.frame_rate;
  // At 30 frames per second the limit is about 33333.37 us, so a readout computed as exactly one
  // period still passes despite rounding.
  if (readout_us_of(settings, format.frame_rate) <= period_us * kReadoutSlack) return true;
  return problem("readout-time",
                 "readout-time %g us: longer than a frame period (%g us at %g frames per second)",
                 settings.readout_us, period_us, format.frame_rate);
}

// band_amplitude and gain_offset: fitted to the light a row integrates over the exposure when
// the exposure is known and the model asks for it, else the lamp's own shape; a value given
// explicitly wins.
bool light_model_of(const DeflickerStreamSettings& settings, DeflickerLightModel* model,
                    const Problem& problem) {
  const DeflickerLamp lamp{settings.mains_hz, settings.lamp_depth, 0.0};
  // The exposure fit is used only when an exposure is known; otherwise the lamp's shape is used
  // even if the exposure model was asked for.
  const bool by_exposure =
      settings.amplitude_model == DEFLICKER_AMPLITUDE_EXPOSURE && settings.exposure_us > 0.0;
  const int status = by_exposure
                         ? deflicker_light_model_exposure(&lamp, settings.exposure_us, model)
                         : deflicker_light_model_lamp(&lamp, model);
  if (status != 0) {
    return problem("exposure-time",
                   "no light model for a %g Hz lamp of depth %g at exposure-time %g us",
                   settings.mains_hz, settings.lamp_depth, settings.exposure_us);
  }
  // A negative value, or NaN, keeps the fitted value; zero or more replaces it.
  if (settings.band_amplitude >= 0.0) model->band_amplitude = settings.band_amplitude;
  if (settings.gain_offset >= 0.0) model->gain_offset = settings.gain_offset;
  return true;
}

// The light model comes first because deflicker_config_from_timing copies its two values; the
// three settings assigned afterwards overwrite the usual values that call writes.
bool configure(const DeflickerStreamSettings& settings, const DeflickerStreamFormat& format,
               DeflickerConfig* config, const Problem& problem) {
  DeflickerLightModel model;
  if (!light_model_of(settings, &model, problem)) return false;
  DeflickerSensorTiming timing;
  // Zeroing leaves line_time_us at 0, so the line time is derived as readout / rows; it also
  // leaves statistics_rows at 0, which makes scale_b sensor_rows / sensor_rows.
  memset(&timing, 0, sizeof timing);
  timing.frame_rate = format.frame_rate;
  timing.readout_us = readout_us_of(settings, format.frame_rate);
  timing.sensor_rows = format.height;
  if (deflicker_config_from_timing(&timing, &model, config) != 0) {
    return problem("readout-time", "no line time for readout-time %g us over %u rows",
                   settings.readout_us, format.height);
  }
  config->freq_resolution_hz = static_cast<float>(settings.freq_resolution_hz);
  config->min_frames = settings.min_frames;
  config->result_param_count = settings.result_param_count;
  return true;
}

// The library places a frame's grid rows in its row signal only when a frame period holds at
// least as many whole samples of it. A readout of the whole frame period (the default) on a
// height the grid rows divide gives exactly as many; in the library's single precision the line
// time may round up and leave one fewer, and then no frame is ever placed and every result comes
// from an empty signal. A line time a few floats shorter (parts in ten million, far below any
// timing a sensor states) keeps every frame's rows in its slot.
constexpr int kLineTimeNudges = 16;

// Up to 17 tries: the first with the configured line time, then 16 more, each one float step
// shorter toward zero. config is changed in place, so the nudged line time is the one that the
// alignment, the guard and the library instance later read.
bool rows_fit_frame_period(DeflickerConfig* config, uint32_t grid_rows, uint32_t region_height,
                           DeflickerDetectionWindow* window) {
  for (int nudge = 0;; ++nudge) {
    deflicker_detection_window(config, region_height, window);
    if (window->samples_per_frame >= grid_rows) return true;
    if (nudge == kLineTimeNudges) return false;
    config->line_time_us = nextafterf(config->line_time_us, 0.0f);
  }
}

bool window_serves(DeflickerConfig* config, uint32_t grid_rows, uint32_t region_height,
                   DeflickerDetectionWindow* window, const Problem& problem) {
  if (!rows_fit_frame_period(config, grid_rows, region_height, window)) {
    return problem("readout-time",
                   "readout-time: a frame period holds %u samples of the library's row signal, "
                   "fewer than the %u grid rows, and the library would place no frame; use a "
                   "shorter readout-time or fewer grid-rows",
                   window->samples_per_frame, grid_rows);
  }
  if (window->fits) return true;
  // Computed as a double so the product cannot wrap; 30 frames of 16 samples gives 480.
  const double spanned = static_cast<double>(window->samples_per_frame) * window->frames;
  return problem("freq-resolution",
                 "freq-resolution %g Hz: the library's detection window would take an FFT of "
                 "%llu samples or %u frames of %u samples (%.0f), more than the %u its signal "
                 "holds, and it would refuse every frame; raise freq-resolution or use fewer "
                 "grid-rows",
                 static_cast<double>(config->freq_resolution_hz),
                 static_cast<unsigned long long>(window->fft_length), window->frames,
                 window->samples_per_frame, spanned, DEFLICKER_SIGNAL_NUM_MAX);
}

// ---- Allocation ---------------------------------------------------------------------------------

bool allocate(DeflickerStream* stream, const DeflickerStreamFormat& format,
              const Problem& problem) {
  // On any failure below, whatever has been allocated stays in the stream, and the caller's
  // deflicker_stream_destroy frees it.
  const DeflickerApplierSetup setup{format.bits, format.depth, format.decode};
  stream->applier = deflicker_applier_create(&setup);
  if (stream->applier == nullptr) {
    return problem(nullptr, "the decode table of the format cannot serve the gains");
  }
  stream->counts = static_cast<int32_t*>(calloc(stream->capacity, sizeof(int32_t)));
  stream->sums = static_cast<int32_t*>(calloc(stream->capacity, sizeof(int32_t)));
  if (stream->counts == nullptr || stream->sums == nullptr) {
    return problem(nullptr, "out of memory");
  }
  // Both flattening and detrending write into library_sums; the scene average and its region count
  // are allocated and set in either case.
  if (stream->flattened || stream->detrended) {
    stream->library_sums = static_cast<int32_t*>(calloc(stream->capacity, sizeof(int32_t)));
    stream->scene.average = static_cast<float*>(calloc(stream->capacity, sizeof(float)));
    stream->scene.regions = stream->capacity;
    if (stream->library_sums == nullptr || stream->scene.average == nullptr) {
      return problem(nullptr, "out of memory");
    }
  }
  // Without a decode table both linear and grid.linear stay null.
  if (format.decode == nullptr) return true;
  // 2^depth entries of 16 bits, for example 1024 entries (2048 bytes) at depth 10. The size_t
  // shift keeps large depths from overflowing an int.
  stream->linear = static_cast<uint16_t*>(calloc(size_t{1} << stream->depth, sizeof(uint16_t)));
  if (stream->linear == nullptr) return problem(nullptr, "out of memory");
  if (deflicker_linear_table(format.decode, stream->depth, stream->linear) != 0) {
    return problem(nullptr, "the decode table of the format gives no linear-light statistics");
  }
  // grid.linear is set only once the table has been filled successfully.
  stream->grid.linear = stream->linear;
  return true;
}

// Each check relies on the ones before it: a valid depth, then a grid that fits, a readout within
// the period, a config, and finally a window built from that config. The region height is height /
// grid_rows, for example 1080 / 16 = 67 rows.
bool check(const DeflickerStreamSettings& settings, const DeflickerStreamFormat& format,
           DeflickerConfig* config, DeflickerDetectionWindow* window, const Problem& problem) {
  PlaneShape shape{};
  if (!settings_serve(settings, problem) || !format_serves(format, problem)) return false;
  // The result is ignored because format_serves has already accepted this format.
  sample_format(format.bits, format.depth, &shape);
  return grid_serves(settings, format, shape.depth, problem) &&
         readout_serves(settings, format, problem) &&
         configure(settings, format, config, problem) &&
         window_serves(config, settings.grid_rows, format.height / settings.grid_rows, window,
                       problem);
}

bool flattens(const DeflickerStreamSettings& settings, const DeflickerStreamFormat& format) {
  return settings.flatten_scene != 0 && banding_moves(settings.mains_hz, format.frame_rate);
}

AlignmentGeometry alignment_geometry(const DeflickerStreamSettings& settings,
                                     const DeflickerStreamFormat& format) {
  AlignmentGeometry geometry;
  geometry.rows = format.height;
  geometry.grid_rows = settings.grid_rows;
  geometry.subsample = settings.grid_subsample;
  // 1 for the next-frame target, since a table there is applied one frame after the statistics
  // that produced it.
  geometry.frame_distance = settings.table_target == DEFLICKER_TABLE_NEXT_FRAME ? 1 : 0;
  geometry.mains_hz = settings.mains_hz;
  geometry.detected_lead = 0.0;
  if (flattens(settings, format)) {
    const Phasor share =
        share_beside_average(banding_advance(settings.mains_hz, format.frame_rate));
    // atan2 gives the phasor's angle in radians, in [-pi, pi]; it stays 0 when the scene is not
    // flattened.
    geometry.detected_lead = atan2(share.im, share.re);
  }
  return geometry;
}

GuardGeometry guard_geometry(const DeflickerStreamSettings& settings,
                             const DeflickerStreamFormat& format, const DeflickerConfig& config) {
  GuardGeometry geometry;
  geometry.rows = format.height;
  geometry.grid_rows = settings.grid_rows;
  geometry.subsample = settings.grid_subsample;
  geometry.line_time_us = config.line_time_us;
  const float num = static_cast<float>(config.scale_b.num);
  const float den = static_cast<float>(config.scale_b.den);
  // num / den * den is num up to float rounding, and 0.0078125 is 1/128. With scale_b = 1080 /
  // 1080 and 30 us lines this gives 1080 * 30 / 128 ≈ 253 us.
  geometry.band_step_us = (num / den * den) * (config.line_time_us * 0.0078125f);
  geometry.mains_hz = settings.mains_hz;
  geometry.frame_rate = format.frame_rate;
  geometry.lamp_depth = settings.lamp_depth;
  geometry.exposure_us = settings.exposure_us;
  return geometry;
}

bool start(DeflickerStream* stream, const DeflickerStreamSettings& settings,
           const DeflickerStreamFormat& format, const Problem& problem) {
  // check runs first because the alignment and guard below read the config and window it fills,
  // including any nudged line time.
  if (!check(settings, format, &stream->config, &stream->window, problem)) return false;
  PlaneShape shape{};
  sample_format(format.bits, format.depth, &shape);
  stream->grid = DeflickerStatsGrid{settings.grid_rows, settings.grid_columns,
                                    settings.grid_subsample, nullptr};
  stream->capacity = static_cast<size_t>(settings.grid_rows) * settings.grid_columns;
  stream->width = format.width;
  stream->height = format.height;
  stream->bits = format.bits;
  stream->depth = shape.depth;
  stream->exposure_us = round_to<uint32_t>(settings.exposure_us);
  stream->target = settings.table_target;
  stream->alignment = settings.align_phase != 0
                          ? phase_alignment(alignment_geometry(settings, format), stream->config)
                          : identity_alignment();
  stream->flattened = flattens(settings, format);
  // Detrending takes over only when flattening was asked for but flattens said no, so the two are
  // never both set.
  stream->detrended = settings.flatten_scene != 0 && !stream->flattened;
  stream->guarded = settings.guard != 0;
  if (stream->guarded)
    banding_guard_start(&stream->guard, guard_geometry(settings, format, stream->config));
  // Set before allocate so that the first next-frame frame applies ones even though no statistics
  // came before it.
  stream->pending = ones_table();
  if (!allocate(stream, format, problem)) return false;
  // The instance is started last; a failure before this point leaves instance null, and destroy
  // then skips deinit.
  if (stream->library.init(&stream->config, &stream->instance) != 0) {
    stream->instance = nullptr;
    return problem(nullptr, "libdeflicker could not start an instance (deflicker_init failed)");
  }
  return true;
}

// init is called in start, process on every frame and deinit in destroy, so all three are
// required.
bool entry_points_given(const DeflickerEntryPoints* library) {
  return library != nullptr && library->init != nullptr && library->process != nullptr &&
         library->deinit != nullptr;
}

// ---- Frames -------------------------------------------------------------------------------------

bool matches_format(const DeflickerStream& stream, const DeflickerPlane& plane) {
  // A plane depth of 0 stands for the full bit width: a 16-bit plane with depth 0 matches only a
  // stream of depth 16.
  const uint32_t depth = plane.depth != 0 ? plane.depth : plane.bits;
  return plane.width == stream.width && plane.height == stream.height &&
         plane.bits == stream.bits && depth == stream.depth;
}

// The library's table for frame `target`: its answer, or all ones when it refused the frame.
int32_t library_table(DeflickerStream* stream, const DeflickerFrameStats& stats, uint32_t target,
                      DeflickerGainTable* table) {
  const int32_t status = stream->library.process(stream->instance, &stats, target, table);
  // A refused frame therefore leaves the picture unchanged, while the nonzero status is still
  // returned for the report.
  if (status != 0) *table = ones_table();
  return status;
}

// The table the stream applies for the library's: aligned on the banding when asked.
DeflickerGainTable stream_table(const DeflickerStream& stream, const DeflickerGainTable& library) {
  DeflickerGainTable table = library;
  // Reads the library's gains and writes the aligned ones into the copy; a ones table is left as
  // it is.
  if (!all_ones(library)) align_table(stream.alignment, library.gain, table.gain);
  return table;
}

// Checked in priority order: refused, guarded, waiting (all ones), compensated. For example status
// 0, not held and a gain of 1.02 gives DEFLICKER_FRAME_COMPENSATED.
uint32_t outcome_of(const DeflickerGainTable& applied, int32_t status, bool held) {
  if (status != 0) return DEFLICKER_FRAME_REFUSED;
  if (held) return DEFLICKER_FRAME_GUARDED;
  return all_ones(applied) ? DEFLICKER_FRAME_WAITING : DEFLICKER_FRAME_COMPENSATED;
}

// Whether the guard holds this frame's table back; a table of ones is nothing to hold.
bool held_back(DeflickerStream* stream, const DeflickerFrameStats& stats, DeflickerGainTable* due) {
  if (!stream->guarded) return false;
  const bool from_result = !all_ones(*due);
  // The guard sees every frame's statistics, a ones table included, so its state follows the
  // stream; only a table that came from the library can be held back.
  return !banding_guard_frame(&stream->guard, stats, due, from_result) && from_result;
}

}  // namespace
}  // namespace deflicker_pipeline

extern "C" int deflicker_stream_check(const DeflickerStreamSettings* settings,
                                      const DeflickerStreamFormat* format, DeflickerConfig* config,
                                      DeflickerDetectionWindow* window,
                                      DeflickerStreamProblem* problem) {
  using namespace deflicker_pipeline;
  // A null problem is allowed; the messages are then dropped.
  const Problem report{problem};
  if (settings == nullptr || format == nullptr) {
    report(nullptr, "no settings or format were given");
    return -1;
  }
  DeflickerConfig made;
  DeflickerDetectionWindow planned;
  // Both start zeroed, so anything check never reached stays zero in what is copied out, even when
  // the check fails.
  memset(&made, 0, sizeof made);
  memset(&planned, 0, sizeof planned);
  const bool starts = check(*settings, *format, &made, &planned, report);
  if (config != nullptr) *config = made;
  if (window != nullptr) *window = planned;
  return starts ? 0 : -1;
}

extern "C" DeflickerStream* deflicker_stream_create(const DeflickerEntryPoints* library,
                                                    const DeflickerStreamSettings* settings,
                                                    const DeflickerStreamFormat* format,
                                                    DeflickerStreamProblem* problem) {
  using namespace deflicker_pipeline;
  const Problem report{problem};
  if (!entry_points_given(library) || settings == nullptr || format == nullptr) {
    report(nullptr, "no library entry points, settings or format were given");
    return nullptr;
  }
  // calloc's zeroes are relied on: null pointers for destroy after a failed start, frame_id 0, and
  // pending_status 0.
  auto* stream = static_cast<DeflickerStream*>(calloc(1, sizeof(DeflickerStream)));
  if (stream == nullptr) {
    report(nullptr, "out of memory");
    return nullptr;
  }
  stream->library = *library;
  if (!start(stream, *settings, *format, report)) {
    // Frees whatever start had allocated before it stopped.
    deflicker_stream_destroy(stream);
    return nullptr;
  }
  return stream;
}

extern "C" void deflicker_stream_destroy(DeflickerStream* stream) {
  if (stream == nullptr) return;
  // The library instance is released before the buffers it was given statistics from.
  if (stream->instance != nullptr) stream->library.deinit(stream->instance);
  deflicker_applier_destroy(stream->applier);
  free(stream->counts);
  free(stream->sums);
  free(stream->linear);
  free(stream->library_sums);
  free(stream->scene.average);
  free(stream);
}

extern "C" int deflicker_stream_frame(DeflickerStream* stream, const DeflickerPlane* light,
                                      uint64_t timestamp_us, DeflickerFrameReport* report) {
  using namespace deflicker_pipeline;
  // The plane must have the shape the stream started with; frame_id advances only after the
  // statistics succeed, so a rejected frame does not use up a number.
  if (stream == nullptr || light == nullptr || !matches_format(*stream, *light)) return -1;
  DeflickerFrameStats stats;
  memset(&stats, 0, sizeof stats);
  stats.timestamp_us = timestamp_us;
  stats.frame_id = stream->frame_id;
  stats.exposure_us = stream->exposure_us;
  if (deflicker_plane_statistics(light, &stream->grid, stream->counts, stream->sums,
                                 stream->capacity, &stats) != 0) {
    return -1;
  }
  ++stream->frame_id;
  // The library's statistics: the frame's own, or with the scene averaged out.
  DeflickerFrameStats library_stats = stats;
  if (stream->flattened) {
    flatten_scene(&stream->scene, stats, stream->library_sums);
    library_stats.sums = stream->library_sums;
  } else if (stream->detrended) {
    flatten_trend(stats, stream->library_sums);
    library_stats.sums = stream->library_sums;
  }
  DeflickerGainTable table;
  DeflickerGainTable applied;
  int32_t status;
  int32_t applied_status;
  // Same-frame mode: this frame's table comes from its own statistics.
  if (stream->target == DEFLICKER_TABLE_SAME_FRAME) {
    status = library_table(stream, library_stats, stats.frame_id, &table);
    applied = stream_table(*stream, table);
    applied_status = status;
  } else {
    // The table the previous frame set up is this frame's; this frame's statistics set up the
    // next one.
    applied = stream->pending;
    applied_status = stream->pending_status;
    // Frame 7's statistics ask for frame 8's table, and frame 8 applies it from pending.
    status = library_table(stream, library_stats, stats.frame_id + 1, &table);
    stream->pending = stream_table(*stream, table);
    stream->pending_status = status;
  }
  const bool held = held_back(stream, stats, &applied);
  // A held table is replaced by ones only after the guard has seen it.
  if (held) applied = ones_table();
  // deflicker_stream_apply applies whatever was prepared last, so each frame's planes are applied
  // after this call.
  deflicker_applier_prepare(stream->applier, &applied);
  if (report != nullptr) {
    report->frame_id = stats.frame_id;
    report->outcome = outcome_of(applied, applied_status, held);
    // This is the status of the call made for this frame, while the outcome uses applied_status,
    // which in next-frame mode belongs to the previous frame's call.
    report->library_status = status;
    report->guard_state =
        stream->guarded ? stream->guard.state : static_cast<uint32_t>(DEFLICKER_GUARD_OFF);
    report->frames_guarded = stream->guarded ? stream->guard.held : 0;
    // The library's table as returned, or ones when it refused, before alignment and before the
    // guard.
    report->library = table;
    report->applied = applied;
  }
  return 0;
}

extern "C" int deflicker_stream_apply(const DeflickerStream* stream, const DeflickerPlane* plane,
                                      int role) {
  if (stream == nullptr) return -1;
  // Uses the table prepared by the most recent deflicker_stream_frame; role is passed on
  // unchanged.
  return deflicker_applier_apply(stream->applier, plane, role);
}

extern "C" uint32_t deflicker_stream_frames(const DeflickerStream* stream) {
  // The number of frames whose statistics succeeded.
  return stream != nullptr ? stream->frame_id : 0;
}

extern "C" const DeflickerConfig* deflicker_stream_config(const DeflickerStream* stream) {
  // Points into the stream and stays valid until deflicker_stream_destroy; it holds the line time
  // as nudged by rows_fit_frame_period.
  return stream != nullptr ? &stream->config : nullptr;
}

extern "C" const DeflickerDetectionWindow* deflicker_stream_window(const DeflickerStream* stream) {
  return stream != nullptr ? &stream->window : nullptr;
}
