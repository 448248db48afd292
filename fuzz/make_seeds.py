#!/usr/bin/env python3
"""Writes the committed seed corpus of the fuzz targets (corpus/<target>/).

Run by hand when a target's input layout changes; the fuzz script never grows the committed
corpus. Each seed is a realistic or edge-case input in the layout its target reads (see the
LLVMFuzzerTestOneInput of each target): records in field order, little-endian.
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
NAN = float("nan")
INF = float("inf")


def write(target, name, data):
    directory = os.path.join(HERE, "corpus", target)
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, name), "wb") as f:
        f.write(data)


# ---- sensor host records -------------------------------------------------------------------

def reg_setting(address, data, address_type=2, data_type=1, aux=0):
    return struct.pack("<III4sI4sI12s", address, address_type, data_type, b"\x11" * 4, aux,
                       b"\x22" * 4, data, b"\x33" * 12)


def reg_list(entries, count=None):
    body = b"".join(reg_setting(*e) for e in entries)
    body += b"\x00" * (400 - len(body))
    return struct.pack("<I4s", len(entries) if count is None else count, b"\x44" * 4) + body


def register_info(pre, post, pre_count=None, post_count=None):
    return (reg_list(pre, pre_count) + reg_list(post, post_count) +
            struct.pack("<I4sIIIII", 0x0340, b"\x55" * 4, 0x0202, 0x0224, 0x0204, 0x0216,
                        0x020E))


def exposure_request(gain, lines, third_gain=0.0, third_lines=0, second_gain=0.0,
                     second_lines=0, mode=0):
    return struct.pack("<fIfIfII", gain, lines, third_gain, third_lines, second_gain,
                       second_lines, mode)


def fill_request(analog, digital, lines, frame_length, second=(0, 0, 0), third=(0, 0, 0),
                 second_enabled=0, third_enabled=0, mode=0):
    return (struct.pack("<QIIII4s", 0, analog, digital, lines, frame_length, b"\x66" * 4) +
            struct.pack("<IIIIII", second[0], second[1], third[0], third[1], second[2],
                        third[2]) +
            b"\x77" * 128 + struct.pack("<II16sI", second_enabled, third_enabled, b"\x88" * 16,
                                        mode))


RESULT_PREFILL = bytes(range(72))
HOST_TABLE = bytes((i * 7 + 3) & 0xFF for i in range(128))
TYPICAL_PRE = [(0x0104, 1), (0x3000, 0x10, 2, 1, 9)]
TYPICAL_POST = [(0x0104, 0, 2, 1, 5)]
FULL = [(0x4000 + i, i, 2, 1, i) for i in range(10)]


def stats_block(seed):
    groups = []
    for g in range(144):
        value = (g * 2654435761 + seed) & 0xFFFFFF
        groups.append(struct.pack(">I", value)[1:] + bytes([seed & 0xFF, 0xEE]))
    return b"".join(groups)


def parsed_stats_prefill():
    return bytes((i * 13 + 1) & 0xFF for i in range(192))


def imx586_seed(ceiling, request, fill, info, line=(1000, 0), verify=(512, 0), wb=(1.0, 1.5, 0.5),
                stats_seed=1):
    return (struct.pack("<d", ceiling) + request + RESULT_PREFILL + info + fill +
            struct.pack("<IIIIf", line[0], line[1], verify[0], verify[1], -3.0) +
            struct.pack("<fff", *wb) + HOST_TABLE + stats_block(stats_seed) +
            parsed_stats_prefill())


def sensor_seeds():
    typical = register_info(TYPICAL_PRE, TYPICAL_POST)
    full = register_info(FULL, FULL)
    empty = register_info([], [])
    too_many = register_info(TYPICAL_PRE, TYPICAL_POST, pre_count=11, post_count=4294967295)

    write("imx586", "typical", imx586_seed(
        64.0, exposure_request(2.0, 1000), fill_request(512, 256, 1000, 1200), typical))
    write("imx586", "three_exposures_full_lists", imx586_seed(
        64.0, exposure_request(64.0, 1000, 4.0, 500, 0.5, 1000, mode=3),
        fill_request(1008, 256, 200000, 0x1234, (0, 256, 1000), (768, 256, 500), 1, 1, mode=3),
        full, line=(65535, 3), verify=(1016, 3), stats_seed=7))
    write("imx586", "two_exposures_shortened", imx586_seed(
        128.0, exposure_request(64.0, 1000, 0.0, 0, 0.5, 1000, mode=0),
        fill_request(960, 1024, 65536, 4000, (0, 256, 70000), second_enabled=1), empty,
        line=(14, 2), verify=(1000, 1)))
    write("imx586", "nan_and_infinities", imx586_seed(
        NAN, exposure_request(NAN, 0, -INF, 0, INF, 4294967295, mode=4294967295),
        fill_request(4294967295, 4294967295, 8388608, 4294967295, (1, 2, 3), (4, 5, 6), 1, 2,
                     mode=2), too_many, line=(0, 0), verify=(4294967295, 2),
        wb=(NAN, -1.0, 256.0), stats_seed=0xFFFFFF))
    write("imx586", "huge_gains_zero_ceiling", imx586_seed(
        0.0, exposure_request(1000.0, 8388607, 1e30, 3, 1e-30, 1, mode=1),
        fill_request(0, 0, 0, 0, second_enabled=1, third_enabled=1), typical,
        wb=(1.999, 65536.0, 1e10)))
    write("imx586", "short_input", b"\x00" * 16)

    for sensor, cases in {
        "imx219": [
            ("typical", exposure_request(10.0, 1000), fill_request(200, 256, 0x0ABC, 0x1234),
             typical),
            ("split_gain", exposure_request(30.0, 2000), fill_request(250, 256, 2000, 2200),
             full),
            ("nan_and_infinities", exposure_request(NAN, 4294967295),
             fill_request(4294967295, 7, 4294967295, 4294967295), too_many),
            ("infinite_gain", exposure_request(INF, 0), fill_request(231, 0, 0, 0), empty),
        ],
        "ov2685": [
            ("typical", exposure_request(2.5, 0x1234), fill_request(40, 1, 0x1234, 0x0ABC),
             typical),
            ("top_gain", exposure_request(16.0, 0x12345), fill_request(248, 1, 0x12345, 3000),
             full),
            ("nan_and_infinities", exposure_request(NAN, 4294967295),
             fill_request(4294967295, 0, 4294967295, 4294967295), too_many),
            ("negative_gain", exposure_request(-INF, 0), fill_request(16, 0, 0, 0), empty),
        ],
    }.items():
        for name, request, fill, info in cases:
            write(sensor, name, request + RESULT_PREFILL + info + fill + HOST_TABLE)
        write(sensor, "short_input", b"\x01" * 8)

    write("lt7911uxc", "host_table", HOST_TABLE)
    write("lt7911uxc", "all_ones", b"\xff" * 128)
    write("lt7911uxc", "empty", b"")


# ---- FFT -----------------------------------------------------------------------------------

def fft_seed(log2n, values):
    return bytes([log2n]) + b"".join(struct.pack("<f", v) for v in values)


def fft_seeds():
    write("fft", "length_0", fft_seed(17, [1.0, 2.0]))
    write("fft", "length_1", fft_seed(0, [3.5]))
    write("fft", "length_2", fft_seed(1, [1.0, -2.0]))
    write("fft", "length_8_impulse", fft_seed(3, [1.0] + [0.0] * 7))
    write("fft", "length_64_cosine", fft_seed(
        6, [2.0 * math.cos(2 * math.pi * 3 * n / 64 + 0.7) for n in range(64)]))
    write("fft", "length_256_constant", fft_seed(8, [0.25]))
    write("fft", "length_1024_two_tones", fft_seed(
        10, [math.sin(2 * math.pi * 37 * n / 1024) + 0.5 * math.cos(2 * math.pi * 100 * n / 1024)
             for n in range(1024)]))
    write("fft", "length_4096_nan_inf", fft_seed(12, [NAN, INF, -INF, 1.0, 0.0, -0.0]))
    write("fft", "length_16384_large", fft_seed(14, [1e30, -1e30, 3e29, 1e-38]))
    write("fft", "length_65536_pattern", fft_seed(16, [1.0, 0.5, -0.25, 0.125, 2.0]) +
          struct.pack("<HHHHHH", 1, 2, 3, 65535, 32767, 12345))


# ---- libdeflicker --------------------------------------------------------------------------

WAIT, END, SAME_TARGET = 1, 2, 4


def config(scale_a=(1, 1), scale_b=(1, 1), line_time_us=10.0, result_param_count=2,
           frame_rate=30.0, min_frames=0, freq_resolution_hz=2.0, band_amplitude=0.2,
           gain_offset=1.0):
    return struct.pack("<IIIIfIfIfff", scale_a[0], scale_a[1], scale_b[0], scale_b[1],
                       line_time_us, result_param_count, frame_rate, min_frames,
                       freq_resolution_hz, band_amplitude, gain_offset)


def frame(index, region_height=50, rows=32, regions=8, action=0, counts_style=1, sums_style=1,
          seed=None, timestamp=None, exposure=10000, target_offset=1):
    timestamp = 1_000_000 + index * 33_333 if timestamp is None else timestamp
    seed = index * 7 + 5 if seed is None else seed
    return struct.pack("<QIIIIIHHBBB5x", timestamp, index, exposure, index + target_offset,
                       region_height, seed, rows, regions, action, counts_style, sums_style)


def frames(count, **kwargs):
    waits = kwargs.pop("wait_at", ())
    end_at = kwargs.pop("end_at", None)
    out = b""
    for i in range(count):
        action = (WAIT if i in waits else 0) | (END if i == end_at else 0)
        out += frame(i, action=action, **kwargs)
    return out


def deflicker_seeds():
    # 30 fps, 2 Hz resolution, 0.5 ms rows: fft_N 2048, 31 frames per window.
    write("deflicker", "detection_and_tables", config() + frames(40, wait_at=(31, 39)))
    # Negative line time: window of 0 frames, every frame hands over a 2-point window.
    write("deflicker", "hand_over_every_frame", config(line_time_us=-10.0) +
          frames(12, wait_at=(3, 7)))
    # One frame period per window, 1024-point FFT on every frame.
    write("deflicker", "one_frame_windows", config(line_time_us=32.566,
                                                   freq_resolution_hz=20000.0) +
          frames(10, region_height=1, rows=16, regions=4, wait_at=(2, 5, 9)))
    # A 65536-point window, ended right after its hand-over.
    write("deflicker", "end_during_largest_detection",
          config(line_time_us=30.0057, freq_resolution_hz=1.0) +
          frames(62, region_height=1, rows=64, regions=4, end_at=59))
    # 0.01 Hz needs 100 s of signal: refused until a frame's regions are tall enough.
    cfg = config(freq_resolution_hz=0.01)
    write("deflicker", "plan_over_limit", cfg + frame(0) + frame(1) + frame(2, region_height=5000)
          + frame(3, region_height=5000) + frame(4))
    write("deflicker", "rows_over_limit", config() + frame(0, rows=513) + frame(1, rows=512) +
          frame(2, rows=1000, regions=3) + frame(3, rows=512, regions=0))
    for name, cfg in [("zero_frame_rate", config(frame_rate=0.0)),
                      ("nan_frame_rate", config(frame_rate=NAN)),
                      ("infinite_frame_rate", config(frame_rate=INF)),
                      ("negative_resolution", config(freq_resolution_hz=-1.0)),
                      ("zero_resolution", config(freq_resolution_hz=0.0)),
                      ("nan_resolution", config(freq_resolution_hz=NAN))]:
        write("deflicker", name, cfg + frames(3))
    write("deflicker", "huge_min_frames", config(min_frames=4294967295) +
          frames(20, end_at=19))
    write("deflicker", "zero_counts", config() +
          frames(33, counts_style=3, sums_style=2, seed=5, wait_at=(31,)))
    write("deflicker", "empty_grids", config() + frame(0, rows=0) + frame(1, regions=0) +
          frame(2, rows=0, regions=0) + frames(3))
    write("deflicker", "degenerate_scales", config(scale_a=(0, 0), scale_b=(7, 0),
                                                   line_time_us=INF) + frames(6, wait_at=(5,)))
    write("deflicker", "extreme_model", config(result_param_count=4294967295,
                                               band_amplitude=INF, gain_offset=-1e30,
                                               frame_rate=1.0, freq_resolution_hz=30000.0)
          + frames(4, timestamp=18446744073709551615, exposure=4294967295, wait_at=(1, 3)))
    write("deflicker", "full_range_values", config() +
          frames(34, counts_style=0, sums_style=0, wait_at=(31,)))


if __name__ == "__main__":
    sensor_seeds()
    fft_seeds()
    deflicker_seeds()
