/*
 * The two lines libdeflicker's worker prints on standard output for every detection window, in
 * one place: the worker prints with the *_PRINT formats, and a caller that reads the lines back
 * (deflicker_trace_parse_plan and deflicker_trace_parse_result of deflicker_pipeline) scans
 * with the *_SCAN formats, which share the field lists. Hosts and the behaviour baseline read
 * these lines byte for byte: the headings and field names are fixed as they are.
 */
#ifndef DEFLICKER_TRACE_LINES_H
#define DEFLICKER_TRACE_LINES_H

/* Before the transform: the window's plan. */
#define DEFLICKER_TRACE_PLAN_HEADING "++main_loop"
#define DEFLICKER_TRACE_PLAN_FIELDS "(df, dt_in_sec, require_frames, fft_N) = "
#define DEFLICKER_TRACE_PLAN_PRINT \
  "\n" DEFLICKER_TRACE_PLAN_HEADING "\n\t" DEFLICKER_TRACE_PLAN_FIELDS "(%f, %f, %d, %d)\n"
/* One line as captured, leading white space allowed: df, dt_in_sec (double), two ints. */
#define DEFLICKER_TRACE_PLAN_SCAN " " DEFLICKER_TRACE_PLAN_FIELDS "(%lf, %lf, %d, %d)"

/* After the peak search: the chosen bin, its label and phase. */
#define DEFLICKER_TRACE_RESULT_HEADING "--detection_freq_phase()"
#define DEFLICKER_TRACE_RESULT_FIELDS "(N, df, idx_freq, freq, phase) = "
#define DEFLICKER_TRACE_RESULT_PRINT                                       \
  "\n" DEFLICKER_TRACE_RESULT_HEADING "\n\t" DEFLICKER_TRACE_RESULT_FIELDS \
  "(%d, %f, %d, %f, %f)\n\n"
/* One line as captured: N (int), df (double), idx_freq (int), freq and phase (double). */
#define DEFLICKER_TRACE_RESULT_SCAN " " DEFLICKER_TRACE_RESULT_FIELDS "(%d, %lf, %d, %lf, %lf)"

#endif /* DEFLICKER_TRACE_LINES_H */
