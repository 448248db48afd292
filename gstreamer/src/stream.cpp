// One stream of the element: a libdeflicker instance with the caller-side module around it.
#include "stream.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace gst_deflicker {

// Everything one library instance needs, owned by stream_create and freed by stream_destroy;
// calloc zero-fills it, so any member not yet set up is nullptr or 0.
struct Stream {
  DeflickerConfig config;
  DeflickerContext* library;
  DeflickerApplier* applier;
  DeflickerStatsGrid grid;
  int32_t* counts;  // grid.rows * grid.columns each
  int32_t* sums;
  uint16_t* linear;  // statistics in linear light: 2^depth entries, or nullptr
  // Number of grid regions, rows times columns, and the length of counts and sums.
  size_t capacity;
  uint32_t exposure_us;
  uint32_t frame_id;  // number of the next frame
  // Whether a frame gets the gains computed from its own statistics or the ones prepared at the
  // frame before it.
  TableTarget target;
};

namespace {

constexpr double kNanosecondsPerMicrosecond = 1000.0;

// A table of unit gains, used in place of the library's answer when it refuses a frame.
DeflickerGainTable ones_table() {
  DeflickerGainTable table{};
  table.header[0] = 1;
  table.header[1] = 1;
  for (float& gain : table.gain) gain = 1.0f;
  return table;
}

// Rounds and saturates: 5000000 ns gives 5000 us, and anything at or past 4294967295 us gives
// UINT32_MAX.
uint32_t exposure_microseconds(uint64_t exposure_ns) {
  const double us = round(static_cast<double>(exposure_ns) / kNanosecondsPerMicrosecond);
  return us >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(us);
}

// band_amplitude and gain_offset: fitted to the light a row integrates over the exposure when
// the exposure is known, the lamp's own shape when not; a value given explicitly wins.
bool light_model(const StreamSettings& settings, DeflickerLightModel* model) {
  const DeflickerLamp lamp{settings.mains_hz, settings.lamp_depth, 0.0};
  const double exposure_us = static_cast<double>(settings.exposure_ns) / kNanosecondsPerMicrosecond;
  // An exposure of 0 counts as unknown, so the model falls back to the lamp's own shape.
  const int status = settings.exposure_ns > 0
                         ? deflicker_light_model_exposure(&lamp, exposure_us, model)
                         : deflicker_light_model_lamp(&lamp, model);
  if (status != 0) return false;
  // A negative value means the setting was not given, and the fitted value stays.
  if (settings.band_amplitude >= 0.0) model->band_amplitude = settings.band_amplitude;
  if (settings.gain_offset >= 0.0) model->gain_offset = settings.gain_offset;
  return true;
}

// Builds the library's configuration from the sensor timing, then overrides the two values the
// settings give directly.
bool stream_config_of(const StreamSettings& settings, const StreamFormat& format,
                      const DeflickerLightModel& model, DeflickerConfig* config) {
  DeflickerSensorTiming timing{};
  timing.frame_rate = format.frame_rate;
  // A readout time of 0 is taken as the whole frame period: at 30 frames per second, 1e6 / 30 =
  // 33333.3 us.
  timing.readout_us = settings.readout_ns > 0
                          ? static_cast<double>(settings.readout_ns) / kNanosecondsPerMicrosecond
                          : 1e6 / format.frame_rate;
  timing.sensor_rows = format.height;
  if (deflicker_config_from_timing(&timing, &model, config) != 0) return false;
  config->freq_resolution_hz = static_cast<float>(settings.freq_resolution_hz);
  config->min_frames = settings.min_frames;
  return true;
}

// Every region holds at least one row and column of the subsampling lattice.
bool grid_fits(const StreamSettings& settings, const StreamFormat& format) {
  const uint32_t step = settings.grid_subsample > 1 ? settings.grid_subsample : 1;
  return settings.grid_rows >= 1 && settings.grid_rows <= DEFLICKER_ROW_NUM_MAX &&
         settings.grid_columns >= 1 && format.height / settings.grid_rows >= step &&
         format.width / settings.grid_columns >= step;
}

// Returns the failure's text, or nullptr; on failure whatever was already allocated stays in the
// stream for stream_destroy.
const char* allocate_buffers(Stream* stream, const StreamFormat& format) {
  DeflickerApplierSetup setup{format.bits, format.depth, format.decode};
  stream->applier = deflicker_applier_create(&setup);
  if (stream->applier == nullptr) return "the applier of the gains could not be created";
  stream->capacity = static_cast<size_t>(stream->grid.rows) * stream->grid.columns;
  stream->counts = static_cast<int32_t*>(calloc(stream->capacity, sizeof(int32_t)));
  stream->sums = static_cast<int32_t*>(calloc(stream->capacity, sizeof(int32_t)));
  if (stream->counts == nullptr || stream->sums == nullptr) return "out of memory";
  // Without a decode table the samples are linear and no linear-light table is needed.
  if (format.decode == nullptr) return nullptr;
  // One entry per sample value: a depth of 10 gives 1 << 10 = 1024 entries.
  stream->linear = static_cast<uint16_t*>(calloc(size_t{1} << format.depth, sizeof(uint16_t)));
  if (stream->linear == nullptr) return "out of memory";
  if (deflicker_linear_table(format.decode, format.depth, stream->linear) != 0) {
    return "the transfer function of the caps gives no usable linear-light table";
  }
  // The grid points at the linear table only after the table was filled, so the statistics never
  // read an unfilled one.
  stream->grid.linear = stream->linear;
  return nullptr;
}

// The cheap checks come first, so a setting the frame cannot serve is reported before anything is
// allocated.
const char* start_stream(Stream* stream, const StreamSettings& settings,
                         const StreamFormat& format) {
  if (!grid_fits(settings, format)) {
    return "the statistics grid's regions are smaller than the frame allows (grid-rows, "
           "grid-columns, grid-subsample)";
  }
  DeflickerLightModel model{};
  if (!light_model(settings, &model)) {
    return "no light model for this lamp and exposure (mains-frequency, lamp-depth, "
           "exposure-time)";
  }
  if (!stream_config_of(settings, format, model, &stream->config)) {
    return "the readout time is longer than a frame period at the stream's frame rate "
           "(readout-time)";
  }
  stream->grid.rows = settings.grid_rows;
  stream->grid.columns = settings.grid_columns;
  stream->grid.subsample = settings.grid_subsample;
  stream->exposure_us = exposure_microseconds(settings.exposure_ns);
  stream->target = settings.target;
  if (const char* failed = allocate_buffers(stream, format)) return failed;
  if (deflicker_init(&stream->config, &stream->library) != 0) {
    // Cleared so that stream_destroy does not deinit an instance that never started.
    stream->library = nullptr;
    return "libdeflicker refused the configuration or could not start an instance";
  }
  return nullptr;
}

// The library's table for frame `target`: its answer, or all ones when it refused the frame.
bool library_table(Stream* stream, const DeflickerFrameStats& stats, uint32_t target,
                   DeflickerGainTable* table) {
  // Any nonzero result counts as a refusal, and the frame gets unit gains.
  if (deflicker_process(stream->library, &stats, target, table) == 0) return true;
  *table = ones_table();
  return false;
}

void apply_planes(const Stream* stream, const FramePlanes& frame) {
  for (uint32_t p = 0; p < frame.count; ++p) {
    deflicker_applier_apply(stream->applier, &frame.plane[p], frame.role[p]);
  }
}

}  // namespace

// On failure *why holds the reason as a string constant and nothing is left allocated.
Stream* stream_create(const StreamSettings& settings, const StreamFormat& format,
                      const char** why) {
  auto* stream = static_cast<Stream*>(calloc(1, sizeof(Stream)));
  if (stream == nullptr) {
    *why = "out of memory";
    return nullptr;
  }
  if (const char* failed = start_stream(stream, settings, format)) {
    *why = failed;
    stream_destroy(stream);
    return nullptr;
  }
  return stream;
}

void stream_destroy(Stream* stream) {
  // Accepts nullptr, so a caller can destroy without checking.
  if (stream == nullptr) return;
  if (stream->library != nullptr) deflicker_deinit(stream->library);
  deflicker_applier_destroy(stream->applier);
  free(stream->counts);
  free(stream->sums);
  free(stream->linear);
  free(stream);
}

// Returns BadFrame without touching the frame when its statistics cannot be taken; otherwise
// applies gains to every plane.
FrameOutcome stream_process(Stream* stream, const FramePlanes& frame, uint64_t timestamp_us) {
  DeflickerFrameStats stats{};
  stats.timestamp_us = timestamp_us;
  stats.frame_id = stream->frame_id;
  stats.exposure_us = stream->exposure_us;
  // An out-of-range light plane is rejected before the statistics read it.
  if (frame.light >= frame.count ||
      deflicker_plane_statistics(&frame.plane[frame.light], &stream->grid, stream->counts,
                                 stream->sums, stream->capacity, &stats) != 0) {
    return FrameOutcome::BadFrame;
  }
  // The frame number advances only for frames with statistics; stats.frame_id keeps this frame's
  // number.
  ++stream->frame_id;
  DeflickerGainTable table;
  bool answered = false;
  // Same frame: the library answers for this frame before its gains are applied.
  if (stream->target == TableTarget::SameFrame) {
    answered = library_table(stream, stats, stats.frame_id, &table);
    deflicker_applier_prepare(stream->applier, &table);
    apply_planes(stream, frame);
  } else {
    // The table prepared at the previous frame is this frame's; this frame's statistics set up
    // the next one.
    apply_planes(stream, frame);
    // The library is asked for the table of frame_id + 1, the frame that comes next.
    answered = library_table(stream, stats, stats.frame_id + 1, &table);
    deflicker_applier_prepare(stream->applier, &table);
  }
  // Refused still means the planes were touched, with the unit gains of ones_table.
  return answered ? FrameOutcome::Compensated : FrameOutcome::Refused;
}

// frame_id starts at 0 and counts only frames that got statistics, so it equals the number of
// frames processed.
uint32_t stream_frames(const Stream* stream) {
  return stream->frame_id;
}

// The reference stays valid as long as the stream lives.
const DeflickerConfig& stream_config(const Stream* stream) {
  return stream->config;
}

}  // namespace gst_deflicker
