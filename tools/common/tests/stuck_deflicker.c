/* A library named like libdeflicker, with all its entry points, whose deflicker_init never
 * returns, as an instance whose start waits for a worker that never comes: a caller must give up
 * on the call at its deadline and name the library and the entry point. */
#include <unistd.h>

#include "deflicker.h"

int32_t deflicker_init(const DeflickerConfig* config, DeflickerContext** handle) {
  (void)config;
  (void)handle;
  for (;;) pause();
}

int32_t deflicker_process(DeflickerContext* ctx, const DeflickerFrameStats* stats,
                          uint32_t target_frame_id, DeflickerGainTable* out) {
  (void)ctx;
  (void)stats;
  (void)target_frame_id;
  (void)out;
  return -1;
}

int32_t deflicker_deinit(DeflickerContext* ctx) {
  (void)ctx;
  return 0;
}

void get_bit_rev_table(uint32_t N, uint32_t* bit_rev) {
  (void)N;
  (void)bit_rev;
}

void get_twiddle(uint32_t N, float* twiddle) {
  (void)N;
  (void)twiddle;
}

void fun_fft(int32_t N, float* real, float* imag, const float* twiddle, const uint32_t* bit_rev) {
  (void)N;
  (void)real;
  (void)imag;
  (void)twiddle;
  (void)bit_rev;
}
