/*
 * deflicker_pipeline: the code every image pipeline writes around libdeflicker, once.
 *
 *  - Statistics: a frame's DeflickerFrameStats from an image plane (8- or 16-bit samples, any
 *    stride), on a grid of R rows by C regions, optionally subsampled and in linear light.
 *  - Application: the 128 gains of a DeflickerGainTable applied to the planes of a frame, the
 *    rows of each plane spread over the 128 bands in readout order; directly on the samples or
 *    in linear light through per-band tables built once per frame; chroma scaled around its
 *    neutral value so that colours keep their hue.
 *  - Configuration: band_amplitude and gain_offset fitted to the light a row integrates over its
 *    exposure, and a DeflickerConfig filled from the sensor's timing.
 *  - The library's trace lines read back into numbers.
 *
 * A static library with C linkage; it calls nothing of libdeflicker (it fills and reads the
 * library's records), needs only the C library and the math library, and allocates only in
 * deflicker_applier_create. Every function checks its arguments: a geometry or value it cannot
 * serve is refused with -1 (or NULL), never read or written past.
 */
#ifndef DEFLICKER_PIPELINE_H
#define DEFLICKER_PIPELINE_H

#include <stddef.h>
#include <stdint.h>

#include "deflicker.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Image planes ------------------------------------------------------------------------- */

/*
 * One plane of an image: `height` rows of `width` samples, `stride` bytes apart. Samples are
 * uint8_t (bits 8) or uint16_t in the machine's byte order (bits 16), with `depth` significant
 * bits: values 0 .. 2^depth - 1 (depth 0 means depth = bits). Interleaved chroma (the UV plane
 * of NV12) is one plane of 2 x chroma-width samples per row.
 */
typedef struct DeflickerPlane {
  void* data;      /* the first sample of the top row: read by the statistics, written in place
                     by deflicker_applier_apply */
  size_t stride;   /* bytes from one row to the next: at least width x bytes per sample */
  uint32_t width;  /* samples per row, at least 1 */
  uint32_t height; /* rows, at least 1 */
  uint32_t bits;   /* 8 or 16 */
  uint32_t depth;  /* 1 .. bits, or 0 for bits */
} DeflickerPlane;

/* The gain band of row `row` of a plane of `rows` rows: row * 128 / rows (0 when rows is 0). */
uint32_t deflicker_band_of_row(uint32_t row, uint32_t rows);

/* ---- Statistics --------------------------------------------------------------------------- */

/*
 * The statistics grid. Grid row r covers plane rows r*h .. r*h + h - 1 with h = height / rows:
 * every grid row has the same height, as the library's timing needs, and the height % rows
 * rows at the bottom that do not fill a grid row are left out. Region c of a grid row covers
 * columns c*width/columns .. (c+1)*width/columns - 1, so the regions cover the whole width.
 */
typedef struct DeflickerStatsGrid {
  uint32_t rows;          /* R: 1 .. DEFLICKER_ROW_NUM_MAX, at most the plane's height */
  uint32_t columns;       /* C: regions per grid row, 1 .. the plane's width */
  uint32_t subsample;     /* n: only samples whose column and row are multiples of n, as an ISP
                             subsamples its statistics; 0 or 1: every sample. Every region must
                             hold at least n rows and n columns. */
  const uint16_t* linear; /* NULL: the samples as they are. Else 2^depth entries, the value of
                             every sample in linear light on the samples' scale (0 .. 2^depth -
                             1; larger entries count as 2^depth - 1): build it once with
                             deflicker_linear_table. */
} DeflickerStatsGrid;

/*
 * Sums and counts of every region of the grid into counts[] and sums[] (row-major, R*C entries
 * each, `capacity` entries available in each), and the grid fields of *stats: regions_per_row,
 * row_num, region_height (plane rows per grid row), counts and sums. The other fields of *stats
 * (timestamp, frame number, exposure) are the caller's and left alone. Returns 0, or -1 without
 * writing anything when the plane or grid is refused: a null pointer, a size, stride, bits or
 * depth out of range, more grid rows or regions than rows or columns, a region smaller than
 * the subsampling step, R*C above capacity, or a region whose sum could reach 2^31.
 */
int deflicker_plane_statistics(const DeflickerPlane* plane, const DeflickerStatsGrid* grid,
                               int32_t* counts, int32_t* sums, size_t capacity,
                               DeflickerFrameStats* stats);

/*
 * The linear-light table of the statistics from a decode table: decode[] holds 2^depth values,
 * the linear light of every sample value, non-decreasing, with decode[2^depth - 1] the white
 * (any positive scale; a transfer function's decode over 0..1 serves as it is). table[x] =
 * decode[x] / decode[2^depth - 1] x (2^depth - 1), rounded. Returns 0, or -1 for a depth
 * outside 1..16, a null pointer or a decode table that is not finite, not non-decreasing or
 * whose white is not above 0.
 */
int deflicker_linear_table(const float* decode, uint32_t depth, uint16_t* table);

/* ---- Applying the gains ------------------------------------------------------------------- */

/* What a plane holds, and so how a gain acts on it. */
typedef enum DeflickerPlaneRole {
  /* Light: luma, grey, or one colour of R'G'B'. A sample x becomes x * gain. */
  DEFLICKER_PLANE_LIGHT = 0,
  /* A colour difference (Cb, Cr, or interleaved CbCr) around the neutral value
     n = 2^(depth - 1): x becomes n + (x - n) * gain, so that a band made brighter keeps its
     saturation and no colour tints. In linear light the gain is the one the light plane's
     per-band table gives at the neutral value, as a factor on the coded value. */
  DEFLICKER_PLANE_CHROMA = 1
} DeflickerPlaneRole;

typedef struct DeflickerApplierSetup {
  uint32_t bits;  /* 8 or 16: the sample size of the planes it applies to */
  uint32_t depth; /* significant bits, 1 .. bits, or 0 for bits */
  /* NULL: the gains scale the coded samples directly, each gain taken to 1/65536 (fixed
     point in 16- or 32-bit lanes, exact to that gain). Else the gains act on linear light:
     decode[] holds 2^depth values, the linear light of every sample value, non-decreasing
     (any scale; copied at creation). Per frame, every band gets a table that maps a sample to
     the sample whose light is nearest the gain times its light (found by search in decode[];
     a sample whose light the gain leaves as it is keeps its value, as black and the footroom
     of limited range do, whose light is 0, where the table has a flat step): 8-bit samples
     through 256 entries, one lookup per sample; 16-bit samples through the table's value at
     every 2^(depth - 10)-th sample value (1025 entries per band; depth 10 or less: one entry
     per value), interpolated linearly in between, within two codes of the nearest (the end
     steps of decode[] are extended beyond black and white, so that the interpolation meets
     the clamp where the curve does). */
  const float* decode;
} DeflickerApplierSetup;

/* Per-stream state of the application: the copied decode table and the per-band tables. */
typedef struct DeflickerApplier DeflickerApplier;

/*
 * Creates an applier: the one allocation of the module, once per stream (or per format).
 * Returns NULL for a setup it refuses (bits, depth, a decode table that is not finite or not
 * non-decreasing) or when the allocation fails.
 */
DeflickerApplier* deflicker_applier_create(const DeflickerApplierSetup* setup);

/* Frees the applier. A null pointer is ignored. */
void deflicker_applier_destroy(DeflickerApplier* applier);

/*
 * Takes the frame's 128 gains and builds the per-band tables: once per frame, before the
 * planes are applied. Each gain is bounded to 0 .. 16 first; a NaN gain counts as 1 (the band
 * is left as it is). Returns 0, or -1 for a null pointer.
 */
int deflicker_applier_prepare(DeflickerApplier* applier, const DeflickerGainTable* table);

/*
 * Applies the prepared gains to a plane in place, `role` being a DeflickerPlaneRole (passed as an
 * int, so that any value a caller passes is one the function can test): row r of a plane of H rows
 * takes the gain of band r * 128 / H (so a chroma row of a plane of half the height takes the band
 * of the first luma row it belongs to), and every result is rounded to the nearest value (halves
 * up) and clamped to 0 .. 2^depth - 1; a band whose gain is exactly 1 is left as it is. Until the
 * first prepare the gains are all 1. Returns 0, or -1 when the plane is refused (null data, a size
 * or stride out of range, or bits or depth other than the applier's) or the role is unknown.
 */
int deflicker_applier_apply(const DeflickerApplier* applier, const DeflickerPlane* plane, int role);

/* ---- The light model: band_amplitude and gain_offset ---------------------------------------- */

/*
 * A lamp on the mains: its light follows the rectified sine of its supply,
 * L(t) = (1 - depth) + depth * |sin(2 pi mains_hz t + phase_rad)|, pulsing at twice the mains
 * frequency; depth 0 is steady light, 1 a fully rectified sine.
 */
typedef struct DeflickerLamp {
  double mains_hz;  /* above 0: 50 or 60, 90 for the 180 Hz class */
  double depth;     /* 0 .. 1 */
  double phase_rad; /* supply phase at time 0; the fits depend on it only through where their
                       1024 points fall, by a few parts in a million */
} DeflickerLamp;

/* The library's light model, offset + amplitude * |cos|, relative to the mean light. */
typedef struct DeflickerLightModel {
  double band_amplitude;
  double gain_offset;
} DeflickerLightModel;

/*
 * The model fitted to the light a row records: every row integrates the lamp over its
 * exposure, and that moving average over one flicker period (1024 points) is fitted by least
 * squares with offset + amplitude * |cos| aligned on the exposure window's centre, the
 * alignment (or, between one and two flicker periods and in every other odd span, the turned
 * alignment) with the larger amplitude; the amplitude is never below 0. A short exposure gives
 * the lamp's own shape, an exposure of whole flicker periods amplitude 0 and offset 1 (the
 * gains stay 1). Returns 0, or -1 for a null pointer, a lamp out of range or an exposure that
 * is not a finite number above 0.
 */
int deflicker_light_model_exposure(const DeflickerLamp* lamp, double exposure_us,
                                   DeflickerLightModel* model);

/* The lamp's own shape, whatever the exposure: depth / mean, (1 - depth) / mean. Returns 0 or
   -1 as above. */
int deflicker_light_model_lamp(const DeflickerLamp* lamp, DeflickerLightModel* model);

/*
 * The amplitude, relative to the mean, of the flicker-frequency component of the light a row
 * integrates over the exposure: the banding that reaches the sensor. Below about 1e-3 no
 * banding worth a table reaches it. Returns 0 or -1 as above.
 */
int deflicker_sensor_banding(const DeflickerLamp* lamp, double exposure_us, double* amplitude);

/* The lamp's light at time t_s (seconds), its mean over whole periods, and its integral over
   [t0_s, t1_s] in closed form (light x seconds). */
double deflicker_lamp_light(const DeflickerLamp* lamp, double t_s);
double deflicker_lamp_mean(const DeflickerLamp* lamp);
double deflicker_lamp_integral(const DeflickerLamp* lamp, double t0_s, double t1_s);

/* ---- The configuration from the sensor's timing ------------------------------------------- */

typedef struct DeflickerSensorTiming {
  double frame_rate;    /* frames per second, above 0 */
  double line_time_us;  /* from one row's readout to the next; 0: readout_us / sensor_rows */
  double readout_us;    /* from the first row's readout to the end of the last row's (sensor_rows
                           line times); used when line_time_us is 0 */
  uint32_t sensor_rows; /* rows a frame reads out: the rows that the 128 bands span */
  uint32_t statistics_rows; /* rows of the image the statistics are taken on; 0: sensor_rows */
} DeflickerSensorTiming;

/*
 * Fills *config for a stream: every byte zero, then scale_a = {1, 1}, scale_b = {sensor_rows,
 * statistics_rows}, line_time_us, frame_rate, band_amplitude and gain_offset from *model, and
 * the detection settings at their usual values (freq_resolution_hz 2, min_frames 2,
 * result_param_count 2), which the caller may change before deflicker_init. Returns 0, or -1
 * without writing for a null pointer, a value that is not finite, a frame rate or line time
 * not above 0, no rows, or a readout longer than the frame period.
 */
int deflicker_config_from_timing(const DeflickerSensorTiming* timing,
                                 const DeflickerLightModel* model, DeflickerConfig* config);

/* ---- The library's trace lines -------------------------------------------------------------- */

/* The plan line of every detection window: "(df, dt_in_sec, require_frames, fft_N) = (...)". */
typedef struct DeflickerTracePlan {
  double df_hz;
  double dt_in_sec;
  int32_t require_frames;
  int32_t fft_n;
} DeflickerTracePlan;

/* The result line of every detection window: "(N, df, idx_freq, freq, phase) = (...)". */
typedef struct DeflickerTraceResult {
  int32_t fft_n;
  double df_hz;
  int32_t bin;       /* the spectral peak chosen: its frequency is bin x df_hz */
  double flicker_hz; /* the label: 100, 120 or 180 */
  double phase_rad;  /* as found, before the offset the worker subtracts when it publishes */
} DeflickerTraceResult;

/* One line of the library's standard output (with or without its line end): 0 and the numbers
   when it is that kind of line, else -1. */
int deflicker_trace_parse_plan(const char* line, DeflickerTracePlan* plan);
int deflicker_trace_parse_result(const char* line, DeflickerTraceResult* result);

/* ---- The statistics grid against a plane's size -----------------------------------------------
 */

/* Why a grid cannot serve a plane of a given size (DEFLICKER_GRID_FITS when it can). */
typedef enum DeflickerGridProblem {
  DEFLICKER_GRID_FITS = 0,
  DEFLICKER_GRID_ROWS = 1,      /* no rows, more than DEFLICKER_ROW_NUM_MAX or than the plane's */
  DEFLICKER_GRID_COLUMNS = 2,   /* no regions, or more than the plane's columns */
  DEFLICKER_GRID_CAPACITY = 3,  /* more regions than the caller's arrays hold */
  DEFLICKER_GRID_SUBSAMPLE = 4, /* a region smaller than the subsampling step */
  DEFLICKER_GRID_SUM = 5        /* the widest region's sum could reach 2^31 */
} DeflickerGridProblem;

/*
 * The check deflicker_plane_statistics makes of its grid, for a plane of width x height samples
 * of `depth` significant bits and arrays of `capacity` entries: a DeflickerGridProblem, or -1
 * for a null grid or a depth outside 1 .. 16.
 */
int deflicker_grid_problem(uint32_t width, uint32_t height, uint32_t depth,
                           const DeflickerStatsGrid* grid, size_t capacity);

/* ---- The detection window ------------------------------------------------------------------ */

/*
 * The detection window libdeflicker plans on a stream's first frame, worked out beforehand from
 * the configuration and the statistics' region height, by the library's own steps in single
 * precision: the sampling interval of its row signal, the observation time (whole frame periods
 * finer than freq_resolution_hz), the FFT length and the frames that fill it. The library
 * refuses every frame of a plan that does not fit its signal of DEFLICKER_SIGNAL_NUM_MAX samples.
 */
typedef struct DeflickerDetectionWindow {
  float sample_interval_s;     /* dt_in_sec: one statistics row of the signal */
  float observation_s;         /* whole frame periods that give the resolution */
  uint64_t fft_length;         /* fft_N */
  uint32_t frames;             /* require_frames */
  uint32_t samples_per_frame;  /* num_data_between_sof: from one frame start to the next */
  uint32_t fits;               /* 1: the library takes the plan; 0: it refuses every frame */
  uint32_t first_result_frame; /* with min_frames: the first frame whose call can return a table
                                  from a result (frame numbers from 0) */
} DeflickerDetectionWindow;

/* Returns 0, or -1 for a null pointer. */
int deflicker_detection_window(const DeflickerConfig* config, uint32_t region_height,
                               DeflickerDetectionWindow* window);

/* ---- The stream: settings ---------------------------------------------------------------------
 */

/* Which frame a frame's table is applied to. */
typedef enum DeflickerTableTarget {
  DEFLICKER_TABLE_SAME_FRAME = 0, /* a software pipeline: the frame the statistics come from */
  DEFLICKER_TABLE_NEXT_FRAME = 1  /* a hardware ISP: statistics of one frame set up the next */
} DeflickerTableTarget;

/* Where band_amplitude and gain_offset come from when they are not given. */
typedef enum DeflickerAmplitudeModel {
  DEFLICKER_AMPLITUDE_EXPOSURE = 0, /* fitted to the light a row integrates over the exposure */
  DEFLICKER_AMPLITUDE_LAMP = 1      /* the lamp's own shape, whatever the exposure */
} DeflickerAmplitudeModel;

/*
 * What a stream is told of its sensor, its lamps and how to work. Every field is a setting of
 * the table below, which holds its name, range and default: deflicker_stream_settings_init
 * fills the defaults, and the front ends (a GStreamer element's properties, a tool's options)
 * are made from the table.
 */
typedef struct DeflickerStreamSettings {
  double readout_us;           /* first row's readout to the last row's; 0: one frame period */
  double exposure_us;          /* 0: not known (the lamp's own shape is taken) */
  double mains_hz;             /* 50 or 60 (100 / 120 Hz flicker), 90 (180 Hz) */
  double lamp_depth;           /* 0 steady .. 1 a fully rectified sine */
  uint32_t amplitude_model;    /* DeflickerAmplitudeModel */
  double band_amplitude;       /* 0 .. 16, or below 0: from the amplitude model */
  double gain_offset;          /* 0 .. 16, or below 0: from the amplitude model */
  uint32_t grid_rows;          /* statistics grid rows */
  uint32_t grid_columns;       /* regions per grid row */
  uint32_t grid_subsample;     /* statistics of every n-th row and column */
  double freq_resolution_hz;   /* the detection's frequency resolution */
  uint32_t min_frames;         /* fewest frames in one detection window */
  uint32_t result_param_count; /* the library's result_param_count */
  uint32_t table_target;       /* DeflickerTableTarget */
  uint32_t align_phase;        /* 1: the table applied where the banding is; 0: as the library
                                  gives it, as a hardware ISP applies it */
  uint32_t guard;              /* 1: a table is applied only while the frames show that it
                                  reduces the banding */
  uint32_t flatten_scene;      /* 1: where the banding moves between frames, the library is
                                  handed statistics with the scene averaged out */
} DeflickerStreamSettings;

/* How a setting's value is held. */
typedef enum DeflickerSettingKind {
  DEFLICKER_SETTING_TIME = 0,   /* double microseconds (a GStreamer property: nanoseconds) */
  DEFLICKER_SETTING_NUMBER = 1, /* double */
  DEFLICKER_SETTING_COUNT = 2,  /* uint32_t whole number */
  DEFLICKER_SETTING_SWITCH = 3, /* uint32_t, 0 off or 1 on */
  DEFLICKER_SETTING_CHOICE = 4  /* uint32_t, the index of one of `choices` */
} DeflickerSettingKind;

typedef struct DeflickerSettingChoice {
  const char* name;    /* "same-frame" */
  const char* meaning; /* a sentence */
} DeflickerSettingChoice;

typedef struct DeflickerSettingInfo {
  const char* name;        /* "grid-rows": the property's name */
  const char* title;       /* "Grid rows" */
  const char* description; /* what it does */
  const char* unit;        /* "Hz", "us", or "" */
  uint32_t kind;           /* DeflickerSettingKind */
  double minimum;          /* the range of values that serve */
  double maximum;
  double fallback;       /* the default */
  const double* allowed; /* a number: the only values of the range that serve; NULL: any */
  uint32_t allowed_count;
  double automatic;              /* a number: the value below the range meaning "derived", or NaN */
  const char* automatic_meaning; /* what that value does */
  const DeflickerSettingChoice* choices; /* a choice: its values, by index */
  uint32_t choice_count;
  size_t offset; /* of the field in DeflickerStreamSettings */
} DeflickerSettingInfo;

/* The settings, in the order the front ends show them. */
uint32_t deflicker_stream_setting_count(void);
const DeflickerSettingInfo* deflicker_stream_setting(uint32_t index);
/* The setting of that name, or NULL. */
const DeflickerSettingInfo* deflicker_stream_setting_named(const char* name);

/* Every setting at its default. */
void deflicker_stream_settings_init(DeflickerStreamSettings* settings);

/* A setting's value as a double (NaN for a null pointer). */
double deflicker_stream_setting_get(const DeflickerStreamSettings* settings,
                                    const DeflickerSettingInfo* info);

/* Sets a setting: 0, or -1 leaving it unchanged for a value outside its rule (a fraction for a
   whole number, a value outside the range or not allowed, other than the automatic value). */
int deflicker_stream_setting_set(DeflickerStreamSettings* settings,
                                 const DeflickerSettingInfo* info, double value);

/* Stores a value as it is, converted to the field's type (a whole number truncated toward zero,
   saturating), for a front end that lets deflicker_stream_create refuse a value outside the rule
   by name when the stream starts. Returns 0, or -1 for a null pointer or a value that is not a
   number. */
int deflicker_stream_setting_store(DeflickerStreamSettings* settings,
                                   const DeflickerSettingInfo* info, double value);

/* Whether a value keeps the setting's rule: 1 or 0. */
int deflicker_stream_setting_accepts(const DeflickerSettingInfo* info, double value);

/* The range in words ("a number from 0.01 to 10000 Hz", "50, 60 or 90 Hz", "same-frame or
   next-frame"; the automatic value is the front end's to add), written into text (at most size
   bytes, terminated). Returns the length the whole text needs, as snprintf does, or -1. */
int deflicker_stream_setting_rule(const DeflickerSettingInfo* info, char* text, size_t size);

/* The first setting whose value breaks its rule, or NULL when every value serves. */
const DeflickerSettingInfo* deflicker_stream_settings_check(
    const DeflickerStreamSettings* settings);

/* ---- The stream: one camera stream's caller-side work ------------------------------------------
 */

/* libdeflicker's stream entry points, passed in so that a caller can drive any build of the
   library, one it links or one it loaded at run time. */
typedef struct DeflickerEntryPoints {
  int32_t (*init)(const DeflickerConfig* config, DeflickerContext** handle);
  int32_t (*process)(DeflickerContext* ctx, const DeflickerFrameStats* stats,
                     uint32_t target_frame_id, DeflickerGainTable* out);
  int32_t (*deinit)(DeflickerContext* ctx);
} DeflickerEntryPoints;

/* The stream's video: its frame rate and its light (luma or grey) plane. */
typedef struct DeflickerStreamFormat {
  double frame_rate;   /* frames per second, above 0 */
  uint32_t width;      /* of the light plane */
  uint32_t height;     /* rows of the light plane: the rows the 128 bands span */
  uint32_t bits;       /* 8 or 16 bits per sample, in every plane */
  uint32_t depth;      /* significant bits, or 0 for bits */
  const float* decode; /* 2^depth linear-light values per sample value (copied), or NULL when
                          the samples are linear light already */
} DeflickerStreamFormat;

/* Why a stream could not start: the setting to change (its name), or NULL when none would help
   (the format, the library, the memory); and a sentence. */
typedef struct DeflickerStreamProblem {
  const char* setting;
  char text[480];
} DeflickerStreamProblem;

typedef struct DeflickerStream DeflickerStream;

/*
 * The checks a stream makes when it starts, without starting it: every setting against its
 * rule, then the settings and the format together (the grid against the frame, the readout
 * against the frame period, the light model, the library's detection window, and room in a
 * frame period of its row signal for every grid row: where the library's single precision
 * would leave one sample fewer, as a readout of the whole frame period may, the line time is
 * taken a few floats shorter). Fills *config and *window (each when not NULL) with what the
 * stream would hand the library, as far as the checks got (zero beyond), and returns 0, or -1
 * and fills *problem (when not NULL).
 */
int deflicker_stream_check(const DeflickerStreamSettings* settings,
                           const DeflickerStreamFormat* format, DeflickerConfig* config,
                           DeflickerDetectionWindow* window, DeflickerStreamProblem* problem);

/*
 * Starts a stream: deflicker_stream_check's checks, then the applier, the statistics' arrays and
 * one library instance. The stream's allocations are all made here. Returns NULL and fills *problem
 * (when not NULL) with the reason when anything fails.
 */
DeflickerStream* deflicker_stream_create(const DeflickerEntryPoints* library,
                                         const DeflickerStreamSettings* settings,
                                         const DeflickerStreamFormat* format,
                                         DeflickerStreamProblem* problem);

/* Ends the library instance and frees the stream. A null pointer is ignored. */
void deflicker_stream_destroy(DeflickerStream* stream);

/* What became of a frame. */
typedef enum DeflickerFrameOutcome {
  DEFLICKER_FRAME_COMPENSATED = 0, /* a table from one of the library's results is applied */
  DEFLICKER_FRAME_WAITING = 1,     /* no result yet: the frame's table is all ones */
  DEFLICKER_FRAME_REFUSED = 2,     /* the library refused the frame that set up this one's
                                      table: all ones */
  DEFLICKER_FRAME_GUARDED = 3      /* the guard held the table back: the frame passes as it came */
} DeflickerFrameOutcome;

/* What the guard makes of the stream's tables, after a frame. */
typedef enum DeflickerGuardState {
  DEFLICKER_GUARD_OFF = 0,             /* no guard: every table is applied */
  DEFLICKER_GUARD_WAITING = 1,         /* no table from a result yet, or too few frames judged */
  DEFLICKER_GUARD_OPEN = 2,            /* the table reduces the banding: it is applied */
  DEFLICKER_GUARD_NO_REDUCTION = 3,    /* the table does not reduce the banding the frames show
                                          (no flicker, or not this table's) */
  DEFLICKER_GUARD_WRONG_FREQUENCY = 4, /* the table's period is not the mains' flicker */
  DEFLICKER_GUARD_BLIND = 5            /* a frame spans too little of a flicker period to judge */
} DeflickerGuardState;

/* The guard state's name: "off", "waiting", "open", "no-reduction", "wrong-frequency", "blind"
   ("?" for another value). */
const char* deflicker_guard_state_name(uint32_t state);

typedef struct DeflickerFrameReport {
  uint32_t frame_id;          /* the frame's number in the stream, from 0 */
  uint32_t outcome;           /* DeflickerFrameOutcome */
  int32_t library_status;     /* what deflicker_process returned for this frame's statistics */
  uint32_t guard_state;       /* DeflickerGuardState after this frame */
  uint32_t frames_guarded;    /* frames so far whose table from a result the guard held back */
  DeflickerGainTable library; /* the library's table for this frame's statistics, for the
                                 frame it targets (this one, or the next) */
  DeflickerGainTable applied; /* the gains applied to this frame's planes */
} DeflickerFrameReport;

/*
 * One frame: the statistics of its light plane (before any plane of it is changed), the
 * library's table and the gains due to this frame, prepared for deflicker_stream_apply. Returns
 * 0 and fills *report (when not NULL), or -1 without touching the library when the plane does
 * not match the stream's format.
 */
int deflicker_stream_frame(DeflickerStream* stream, const DeflickerPlane* light,
                           uint64_t timestamp_us, DeflickerFrameReport* report);

/* Applies the frame's gains to one of its planes in place (deflicker_applier_apply). */
int deflicker_stream_apply(const DeflickerStream* stream, const DeflickerPlane* plane, int role);

/* Frames the stream has been given. */
uint32_t deflicker_stream_frames(const DeflickerStream* stream);

/* The configuration handed to the library. */
const DeflickerConfig* deflicker_stream_config(const DeflickerStream* stream);

/* The library's detection window for the stream. */
const DeflickerDetectionWindow* deflicker_stream_window(const DeflickerStream* stream);

#ifdef __cplusplus
}
#endif

#endif /* DEFLICKER_PIPELINE_H */
