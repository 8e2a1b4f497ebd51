"""The package gives the C library's bits: whole signals, streams cut into
chunks of random sizes, ratio ramps and steps, and pull mode."""

import numpy as np
import pytest

import quilvane
from conftest import cut_to, exact_frames, make_signal

CASES = [(converter, channels) for converter in quilvane.Converter for channels in (1, 2, 6)]
IDS = [f"{converter.name.lower()}-{channels}ch" for converter, channels in CASES]
RATES = [(44100, 48000), (96000, 44100), (8000, 22050), (48000, 16000), (1, 2)]


def assert_same_bits(got: np.ndarray, expected: np.ndarray) -> None:
    assert got.dtype == np.float32
    assert got.shape == expected.shape
    assert np.array_equal(got.view(np.uint32), expected.view(np.uint32)), (
        f"{np.count_nonzero(got != expected)} of {got.size} samples differ")


def as_given(block: np.ndarray, channels: int) -> np.ndarray:
    """Mono goes in and comes out 1-D."""
    return block[:, 0].copy() if channels == 1 else block


def frames_of(out: np.ndarray) -> np.ndarray:
    return out[:, None] if out.ndim == 1 else out


def random_cuts(rng: np.random.Generator, frames: int, largest: int) -> list:
    cuts = []
    while sum(cuts) < frames:
        cuts.append(int(min(rng.integers(0, largest), frames - sum(cuts))))
    return cuts


@pytest.mark.parametrize("converter,channels", CASES, ids=IDS)
def test_whole_signals_and_simple_match_the_c_library(clib, converter, channels):
    x = make_signal(2500, channels)
    for in_rate, out_rate in RATES:
        ratio = out_rate / in_rate
        expected = clib.whole(x, ratio, converter)
        got = quilvane.resample(as_given(x, channels), in_rate, out_rate, converter, length="all")
        assert_same_bits(frames_of(got), expected)
        exact = quilvane.resample(as_given(x, channels), in_rate, out_rate, converter)
        assert_same_bits(frames_of(exact), cut_to(expected, exact_frames(len(x), in_rate, out_rate)))

        room = int(np.ceil(len(x) * ratio)) + 64
        simple = quilvane.simple(as_given(x, channels), ratio, converter)
        assert_same_bits(frames_of(simple), clib.simple(x, ratio, converter, room))


@pytest.mark.parametrize("converter,channels", CASES, ids=IDS)
def test_streams_in_random_chunks_match_the_c_library(clib, converter, channels):
    rng = np.random.default_rng(converter * 10 + channels)
    x = make_signal(3000, channels)
    for ratio in (48000 / 44100, 0.37, 2.0):
        cuts = random_cuts(rng, len(x), 700) + [0]  # the last, empty chunk ends the input
        stream = quilvane.Resampler(converter, channels)
        pieces, start = [], 0
        for index, frames in enumerate(cuts):
            chunk = as_given(x[start:start + frames], channels)
            pieces.append(frames_of(stream.process(chunk, ratio, end=index == len(cuts) - 1)))
            start += frames
        got = np.concatenate(pieces)
        assert_same_bits(got, clib.stream(x, converter, [(n, ratio) for n in cuts]))

        # At a constant ratio any cut gives the bits of one call, wherever
        # the C library itself does.
        whole = quilvane.resample(x, 1.0, ratio, converter, length="all")
        if not np.array_equal(clib.stream(x, converter, [(n, ratio) for n in cuts]), clib.whole(x, ratio, converter)):
            pytest.xfail("the C library's own output depends on how the stream is cut: a fault of the library")
        assert_same_bits(got, whole)


@pytest.mark.parametrize("converter,channels", CASES, ids=IDS)
def test_ramps_and_steps_match_the_c_library(clib, converter, channels):
    """A new ratio with each chunk ramps across it; the ratio setter steps."""
    rng = np.random.default_rng(100 + converter * 10 + channels)
    x = make_signal(3000, channels)
    cuts = random_cuts(rng, len(x), 500) + [0]
    ratios = [float(r) for r in np.geomspace(0.5, 3.0, len(cuts))]
    rng.shuffle(ratios)
    steps = {2: 1.25, len(cuts) // 2: 0.8}
    stream = quilvane.Resampler(converter, channels)
    pieces, start = [], 0
    for index, (frames, ratio) in enumerate(zip(cuts, ratios)):
        if index in steps:
            stream.ratio = steps[index]
        chunk = as_given(x[start:start + frames], channels)
        pieces.append(frames_of(stream.process(chunk, ratio, end=index == len(cuts) - 1)))
        start += frames
    expected = clib.stream(x, converter, list(zip(cuts, ratios)), set_ratio_before=steps)
    assert_same_bits(np.concatenate(pieces), expected)


@pytest.mark.parametrize("converter,channels", CASES, ids=IDS)
def test_pull_mode_matches_the_c_library(clib, converter, channels):
    rng = np.random.default_rng(200 + converter * 10 + channels)
    x = make_signal(3000, channels)
    cuts = [n for n in random_cuts(rng, len(x), 600) if n > 0]
    chunks = np.split(x, np.cumsum(cuts)[:-1])
    # A constant ratio, then a ramp from read to read, then reads past the end.
    reads = [(int(rng.integers(1, 900)), 48000 / 44100) for _ in range(4)]
    reads += [(int(rng.integers(1, 900)), float(r)) for r in np.linspace(1.1, 0.6, 4)]
    reads += [(4000, 0.6), (100, 0.6)]
    supplied = iter(as_given(c, channels) for c in chunks)
    asked = [0]

    def supply():
        asked[0] += 1
        return next(supplied, None)

    stream = quilvane.CallbackResampler(supply, converter, channels)
    got, calls = [], []
    for frames, ratio in reads:
        got.append(frames_of(stream.read(frames, ratio)))
        calls.append(asked[0])
    expected_calls: list = []
    expected = clib.pull(chunks, converter, reads, expected_calls)
    for index, (g, e) in enumerate(zip(got, expected)):
        assert_same_bits(g, e), f"read {index}"
    # The supply function is asked exactly when the library's own pull loop asks.
    assert calls == expected_calls
    assert len(got[-2]) < reads[-2][0] and len(got[-1]) == 0  # the stream ended
