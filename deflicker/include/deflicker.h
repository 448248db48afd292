/*
 * libdeflicker: cancels the flicker banding of a rolling-shutter sensor under mains lighting.
 *
 * One instance per camera stream. The pipeline creates it with deflicker_init, hands every
 * frame's region statistics to deflicker_process (on one thread at a time, in frame order) and
 * gets back 128 row-band gains for the frame it names, and destroys it with deflicker_deinit.
 * A worker thread per instance finds the flicker frequency and phase; the per-frame path never
 * waits for it.
 *
 * The records below are shared with separately built code: little-endian, natural alignment,
 * 64-bit pointers, every offset pinned. Fields named reserved* belong to the caller and are
 * never read. Usable from C and C++.
 */
#ifndef DEFLICKER_H
#define DEFLICKER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define DEFLICKER_RECORD_ASSERT(cond, text) static_assert(cond, text)
#else
#define DEFLICKER_RECORD_ASSERT(cond, text) _Static_assert(cond, text)
#endif

#if defined(DEFLICKER_BUILDING_LIBRARY)
#define DEFLICKER_API __attribute__((visibility("default")))
#else
#define DEFLICKER_API
#endif

/* Capacity of the signal and FFT buffers in samples: the largest FFT length. */
#define DEFLICKER_SIGNAL_NUM_MAX 65536

/* Most statistics rows a frame may have. */
#define DEFLICKER_ROW_NUM_MAX 512

/* Row bands of the gain table. */
#define DEFLICKER_GAIN_BANDS 128

/* A vertical scale ratio num/den; the other ten words are the caller's. */
typedef struct DeflickerRowScale {
  uint32_t reserved0;
  uint32_t num;
  uint32_t reserved8[5];
  uint32_t den;
  uint32_t reserved32[4];
} DeflickerRowScale;

/* Configuration, copied whole by deflicker_init. */
typedef struct DeflickerConfig {
  DeflickerRowScale scale_a;    /* ratio a of the sampling interval */
  DeflickerRowScale scale_b;    /* ratio b of the sampling interval and of the band step */
  float line_time_us;           /* time of one sensor row in microseconds */
  uint32_t result_param_count;  /* published entries each frame copies: 2 to 4 */
  float frame_rate;             /* frames per second; positive and finite */
  uint8_t reserved108[48];
  uint32_t min_frames;          /* lower bound of frames per detection window */
  uint8_t reserved160[44];
  float freq_resolution_hz;     /* target frequency resolution; positive and finite */
  float band_amplitude;         /* amplitude of the banding model */
  uint8_t reserved212[508];
  float gain_offset;            /* offset of the banding model */
} DeflickerConfig;

/* One frame's region statistics, read only during deflicker_process. */
typedef struct DeflickerFrameStats {
  uint8_t reserved0[8];
  uint64_t timestamp_us;    /* start-of-frame time in microseconds */
  uint8_t reserved16[16];
  uint32_t frame_id;        /* number of the frame the statistics come from */
  uint8_t reserved36[4];
  uint32_t exposure_us;     /* exposure time in microseconds */
  uint8_t reserved44[44];
  uint32_t regions_per_row; /* C: statistics regions per row */
  uint32_t row_num;         /* R: statistics rows, at most DEFLICKER_ROW_NUM_MAX */
  const int32_t* counts;    /* R*C region counts, row-major: divisor of the row mean */
  uint32_t region_height;   /* height of one statistics region in sensor rows */
  uint8_t reserved108[12];
  const int32_t* sums;      /* R*C region sums, row-major: dividend of the row mean */
} DeflickerFrameStats;

/* Per-frame output, owned by the caller. */
typedef struct DeflickerGainTable {
  uint32_t header[2];                /* both set to 1 on every successful call */
  float gain[DEFLICKER_GAIN_BANDS];  /* one gain per row band, in readout order */
} DeflickerGainTable;

/* The instance, opaque to the caller. */
typedef struct DeflickerContext DeflickerContext;

/*
 * Creates an instance from *config (which the caller may release afterwards) and stores it in
 * *handle. Returns 0, or -1 on failure; after a failure *handle is no instance and must be
 * passed neither to deflicker_process nor to deflicker_deinit. A frame_rate or
 * freq_resolution_hz that is not a positive finite number is refused with one line on standard
 * output, before anything is allocated or started; *handle is then untouched, as it is when the
 * allocation fails. When the worker thread cannot be created, or the wait for its start reports
 * an error ("pthread_cond_wait failed!"), the instance is released and *handle is set to null:
 * it never points to freed memory, so a caller that cleans up after a failure cannot free the
 * instance a second time.
 */
DEFLICKER_API int32_t deflicker_init(const DeflickerConfig* config, DeflickerContext** handle);

/*
 * Consumes one frame's statistics and fills *out with the gains for frame target_frame_id.
 * Returns 0, or -1 when the frame was refused (too many rows) or the timing plan failed (its
 * window would not fit into DEFLICKER_SIGNAL_NUM_MAX samples; the next frame plans again); on
 * -1 *out is left untouched. Until the first detection the gains are all 1.0.
 */
DEFLICKER_API int32_t deflicker_process(DeflickerContext* ctx, const DeflickerFrameStats* stats,
                                        uint32_t target_frame_id, DeflickerGainTable* out);

/* Stops the worker and frees the instance. Always returns 0. */
DEFLICKER_API int32_t deflicker_deinit(DeflickerContext* ctx);

/*
 * Swap-partner table of the bit-reversal permutation for length N (N entries): entry i is the
 * larger of i and its bit reversal. For an N that is not a power of two it is the identity.
 */
DEFLICKER_API void get_bit_rev_table(uint32_t N, uint32_t* bit_rev);

/* N/2 twiddle factors e^(-i*2*pi*k/N) as (cos, -sin) pairs (N floats). */
DEFLICKER_API void get_twiddle(uint32_t N, float* twiddle);

/*
 * In-place forward FFT of the real signal in real[0..N-1]; imag is cleared first. Afterwards
 * bin k is (real[k], imag[k]). N is a power of two; the tables come from the two builders.
 * Any other N (zero and negative ones included) leaves the arrays untouched.
 */
DEFLICKER_API void fun_fft(int32_t N, float* real, float* imag, const float* twiddle,
                           const uint32_t* bit_rev);

DEFLICKER_RECORD_ASSERT(sizeof(void*) == 8, "the records assume 64-bit pointers");
DEFLICKER_RECORD_ASSERT(offsetof(DeflickerRowScale, num) == 4, "DeflickerRowScale layout");
DEFLICKER_RECORD_ASSERT(offsetof(DeflickerRowScale, den) == 28, "DeflickerRowScale layout");
DEFLICKER_RECORD_ASSERT(sizeof(DeflickerRowScale) == 48, "DeflickerRowScale size");

DEFLICKER_RECORD_ASSERT(offsetof(DeflickerConfig, scale_a) == 0, "DeflickerConfig layout");
DEFLICKER_RECORD_ASSERT(offsetof(DeflickerConfig, scale_b) == 48, "DeflickerConfig layout");
DEFLICKER_RECORD_ASSERT(offsetof(DeflickerConfig, line_time_us) == 96, "DeflickerConfig layout");
DEFLICKER_RECORD_ASSERT(offsetof(DeflickerConfig, result_param_count) == 100,
                        "DeflickerConfig layout");
DEFLICKER_RECORD_ASSERT(offsetof(DeflickerConfig, frame_rate) == 104, "DeflickerConfig layout");
DEFLICKER_RECORD_ASSERT(offsetof(DeflickerConfig, min_frames) == 156, "DeflickerConfig layout");
DEFLICKER_RECORD_ASSERT(offsetof(DeflickerConfig, freq_resolution_hz) == 204,
                        "DeflickerConfig layout");
DEFLICKER_RECORD_ASSERT(offsetof(DeflickerConfig, band_amplitude) == 208,
                        "DeflickerConfig layout");
DEFLICKER_RECORD_ASSERT(offsetof(DeflickerConfig, gain_offset) == 720, "DeflickerConfig layout");
DEFLICKER_RECORD_ASSERT(sizeof(DeflickerConfig) == 724, "DeflickerConfig size");

DEFLICKER_RECORD_ASSERT(offsetof(DeflickerFrameStats, timestamp_us) == 8, "FrameStats layout");
DEFLICKER_RECORD_ASSERT(offsetof(DeflickerFrameStats, frame_id) == 32, "FrameStats layout");
DEFLICKER_RECORD_ASSERT(offsetof(DeflickerFrameStats, exposure_us) == 40, "FrameStats layout");
DEFLICKER_RECORD_ASSERT(offsetof(DeflickerFrameStats, regions_per_row) == 88,
                        "FrameStats layout");
DEFLICKER_RECORD_ASSERT(offsetof(DeflickerFrameStats, row_num) == 92, "FrameStats layout");
DEFLICKER_RECORD_ASSERT(offsetof(DeflickerFrameStats, counts) == 96, "FrameStats layout");
DEFLICKER_RECORD_ASSERT(offsetof(DeflickerFrameStats, region_height) == 104,
                        "FrameStats layout");
DEFLICKER_RECORD_ASSERT(offsetof(DeflickerFrameStats, sums) == 120, "FrameStats layout");
DEFLICKER_RECORD_ASSERT(sizeof(DeflickerFrameStats) == 128, "FrameStats size");

DEFLICKER_RECORD_ASSERT(offsetof(DeflickerGainTable, header) == 0, "DeflickerGainTable layout");
DEFLICKER_RECORD_ASSERT(offsetof(DeflickerGainTable, gain) == 8, "DeflickerGainTable layout");
DEFLICKER_RECORD_ASSERT(sizeof(DeflickerGainTable) == 520, "DeflickerGainTable size");

#undef DEFLICKER_RECORD_ASSERT

#ifdef __cplusplus
}
#endif

#endif /* DEFLICKER_H */
