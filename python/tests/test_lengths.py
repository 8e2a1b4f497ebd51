"""The length of a whole signal: round(frames x out_rate / in_rate) by
default, halves rounded up, as the command-line tool gives; every frame the
stream makes with length="all"."""

import numpy as np
import pytest

import quilvane
from conftest import cut_to, make_signal

# in_rate, out_rate, frames, channels, converter, the frames expected. The
# cases include streams that make a frame more than that (dropped) and a
# frame fewer (filled with silence), a half rounded up, rates that are not
# whole numbers, and ratios at both ends of the range.
CASES = [
    (44100, 48000, 44100, 2, "best", 48000),     # the whole stream makes 48001
    (44100, 48000, 44100, 1, "best", 48000),
    (44100, 48000, 1500, 1, "medium", 1633),     # the whole stream makes 1632
    (48000, 44100, 4800, 2, "fastest", 4410),
    (44100.0, 48000.0, 2205, 3, "zoh", 2400),
    (48000, 44100, 147, 1, "linear", 135),       # 135.056...
    (2, 1, 1, 1, "linear", 1),                   # 0.5: a half, rounded up
    (2, 1, 3, 2, "best", 2),                     # 1.5
    (1, 1.5, 3, 1, "medium", 5),                 # 4.5, from a rate that is no whole number
    (3, 0.1, 1000, 1, "fastest", 33),            # 33.33...
    (256, 1, 1000, 2, "best", 4),                # 3.90625
    (1, 256, 5, 1, "zoh", 1280),
    (44100, 48000, 0, 2, "best", 0),
]


@pytest.mark.parametrize("in_rate,out_rate,frames,channels,converter,expected", CASES)
def test_exact_length_is_the_whole_stream_cut_or_filled(in_rate, out_rate, frames, channels, converter, expected):
    x = make_signal(frames, channels)
    every = quilvane.resample(x, in_rate, out_rate, converter, length="all")
    got = quilvane.resample(x, in_rate, out_rate, converter)
    assert got.shape == (expected, channels)
    assert np.array_equal(quilvane.resample(x, in_rate, out_rate, converter, length="exact"), got)
    # The same frames as the whole stream, and silence where it fell short.
    kept = min(len(every), expected)
    assert np.array_equal(got[:kept], every[:kept])
    assert not got[kept:].any()
    assert abs(len(every) - expected) <= 1


def test_the_issue_case_makes_a_frame_more_than_exact():
    """The case that showed the fault: one second of stereo at 44100 to
    48000 Hz made 48001 frames where users and peers expect 48000."""
    x = make_signal(44100, 2)
    assert len(quilvane.resample(x, 44100, 48000, "best", length="all")) == 48001
    assert len(quilvane.resample(x, 44100, 48000, "best")) == 48000


@pytest.mark.parametrize("dtype", [np.int16, np.int32, np.float64])
@pytest.mark.parametrize("channels,axis", [(1, None), (2, None), (2, 1), (3, 1)])
def test_exact_length_in_every_dtype_and_layout(dtype, channels, axis):
    x = (make_signal(1500, channels) * 1000).astype(dtype)
    x = x[:, 0].copy() if channels == 1 else (x if axis is None else np.ascontiguousarray(x.T))
    got = quilvane.resample(x, 44100, 48000, "medium", axis=axis)
    every = quilvane.resample(x, 44100, 48000, "medium", axis=axis, length="all")
    time = 0 if axis is None else 1
    assert got.dtype == dtype and got.ndim == x.ndim and got.shape[time] == 1633
    frames = every[:, None] if every.ndim == 1 else np.moveaxis(every, time, 0)
    got_frames = got[:, None] if got.ndim == 1 else np.moveaxis(got, time, 0)
    assert np.array_equal(got_frames, cut_to(frames, 1633))


def test_streams_still_give_every_frame():
    x = make_signal(44100, 2)
    stream = quilvane.Resampler("best", 2)
    out = np.concatenate([stream.process(x[:20000], 48000 / 44100), stream.process(x[20000:], 48000 / 44100, end=True)])
    assert np.array_equal(out, quilvane.resample(x, 44100, 48000, "best", length="all"))
