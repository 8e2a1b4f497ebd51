"""Stream objects: reset, clone, the ratio, and a supply function that
raises or misbehaves without losing input."""

import copy

import numpy as np
import pytest

import quilvane
from conftest import make_signal


def run(stream, x, cuts, ratio):
    pieces, start = [], 0
    for index, frames in enumerate(cuts):
        pieces.append(stream.process(x[start:start + frames], ratio, end=index == len(cuts) - 1))
        start += frames
    return np.concatenate(pieces)


@pytest.mark.parametrize("converter", ["best", "zoh", "linear"])
def test_reset_and_clone(converter):
    x = make_signal(4000, 2)
    cuts = [1000, 1500, 1500, 0]
    fresh = run(quilvane.Resampler(converter, 2), x, cuts, 1.3)

    used = quilvane.Resampler(converter, 2)
    run(used, x[::-1].copy(), cuts, 0.7)
    used.reset()
    assert used.ratio is None
    assert np.array_equal(run(used, x, cuts, 1.3), fresh)

    # A clone made mid-stream goes on exactly as its source, independently.
    source = quilvane.Resampler(converter, 2)
    head = source.process(x[:1000], 1.3)
    for clone in (source.clone(), copy.copy(source), copy.deepcopy(source)):
        tail = run(clone, x[1000:], cuts[1:], 1.3)
        assert np.array_equal(np.concatenate([head, tail]), fresh)
        assert (clone.channels, clone.converter, clone.ratio) == (2, source.converter, 1.3)
    assert np.array_equal(np.concatenate([head, run(source, x[1000:], cuts[1:], 1.3)]), fresh)


def test_ratio_property():
    stream = quilvane.Resampler("linear")
    assert stream.ratio is None
    stream.process(np.zeros(10, np.float32), 2.0)
    assert stream.ratio == 2.0
    stream.ratio = 0.5
    assert stream.ratio == 0.5
    # A step: the next chunk starts at the ratio set, so it makes half as
    # many frames as it takes from the first frame on.
    out = stream.process(np.ones(1000, np.float32), 0.5)
    assert abs(len(out) - 500) <= 2


class FlakySupply:
    """Hands out chunks, raising first wherever asked."""

    def __init__(self, chunks, fail_at):
        self.chunks = list(chunks)
        self.calls = 0
        self.fail_at = set(fail_at)

    def __call__(self):
        self.calls += 1
        if self.calls in self.fail_at:
            raise KeyError(f"call {self.calls}")
        return self.chunks.pop(0) if self.chunks else None


def read_all(stream, sizes, ratio):
    """Reads until the end, trying again after each error; returns what
    each read gave and the errors seen."""
    out, errors = [], []
    for size in sizes:
        while True:
            try:
                out.append(stream.read(size, ratio))
                break
            except KeyError as error:
                errors.append(str(error))
    return out, errors


@pytest.mark.parametrize("converter", ["best", "fastest", "zoh", "linear"])
@pytest.mark.parametrize("channels", [1, 2])
def test_supply_errors_propagate_and_lose_nothing(converter, channels):
    x = make_signal(5000, channels)
    x = x[:, 0].copy() if channels == 1 else x
    chunks = np.array_split(x, 25)
    # Small reads meet an error on their first supply call, large ones after
    # frames are already made.
    sizes = [50, 3000, 120, 2500, 7, 4000, 4000, 4000]
    clean, none = read_all(quilvane.CallbackResampler(FlakySupply(chunks, []), converter, channels), sizes, 1.7)
    assert none == []
    flaky = FlakySupply(chunks, [1, 4, 5, 9, 16, 23, 27, 29])
    got, errors = read_all(quilvane.CallbackResampler(flaky, converter, channels), sizes, 1.7)
    assert errors == [f"'call {n}'" for n in sorted(flaky.fail_at)]
    # A read either raises or gives what it gives without errors: never a
    # short read before the end.
    assert [len(part) for part in got] == [len(part) for part in clean]
    got, clean = np.concatenate(got), np.concatenate(clean)
    assert got.shape == clean.shape and np.array_equal(got, clean)
    assert len(clean) > 5000 * 1.7 - 10  # the whole stream, drained


def test_bad_chunks_raise_and_the_stream_goes_on():
    good = np.arange(200, dtype=np.float32).reshape(100, 2)
    chunks = [good, np.ones((100, 3), np.float32), "text", (good * 100).astype(np.int16)]
    stream = quilvane.CallbackResampler(lambda: chunks.pop(0) if chunks else np.zeros((0, 2)), "linear", 2)
    with pytest.raises(quilvane.Error, match="has 3 channels"):
        stream.read(1000, 1.0)
    with pytest.raises(TypeError):
        stream.read(1000, 1.0)
    # The frames made before the errors come first, then the next good
    # chunk; an empty array ends the input.
    rest = stream.read(1000, 1.0)
    assert np.array_equal(rest, quilvane.resample(np.concatenate([good, good * 100 / 32768]), 1, 1, "linear"))
    assert stream.read(10, 1.0).shape == (0, 2)


def test_a_supply_that_reads_its_own_stream_is_refused():
    holder = {}

    def supply():
        holder["stream"].read(10, 1.0)

    holder["stream"] = quilvane.CallbackResampler(supply)
    with pytest.raises(RuntimeError, match="already in use"):
        holder["stream"].read(10, 1.0)


def test_pull_output_dtype_and_reset():
    x = (make_signal(3000, 1)[:, 0] * 30000).astype(np.int16)
    supplied = iter(np.array_split(x, 7))
    stream = quilvane.CallbackResampler(lambda: next(supplied, None), "medium", dtype=np.int16)
    first = stream.read(1000, 2.0)
    assert first.dtype == np.int16 and first.ndim == 1
    stream.reset()
    supplied = iter(np.array_split(x, 3))
    whole = np.concatenate([stream.read(100000, 2.0), stream.read(10, 2.0)])
    assert np.array_equal(whole, quilvane.resample(x, 1, 2, "medium"))


@pytest.mark.parametrize("converter", ["best", "zoh"])
@pytest.mark.parametrize("make_supply", [
    lambda chunks: iter(chunks).__next__,
    lambda chunks: (lambda it: lambda: next(it))(iter(chunks)),
    lambda chunks: (lambda gen: gen.__next__)(chunk for chunk in chunks),
], ids=["iterator", "next", "generator"])
def test_stop_iteration_from_supply_ends_the_input(converter, make_supply):
    """next() on a spent iterator is the natural supply; its StopIteration
    must end the input, not leave read() half-way (where, inside a
    generator, it would end the caller's loop or become a RuntimeError)."""
    chunks = np.array_split(make_signal(3000, 2), 7)

    def reads(stream):
        while len(out := stream.read(1000, 1.7)):
            yield out

    stream = quilvane.CallbackResampler(make_supply(chunks), converter, 2)
    got = np.concatenate(list(reads(stream)))
    # The same stream ended by None, the other way to say it.
    rest = iter(chunks)
    expected = np.concatenate(list(reads(quilvane.CallbackResampler(lambda: next(rest, None), converter, 2))))
    assert np.array_equal(got, expected) and len(got) > 3000 * 1.7 - 10
    assert stream.read(10, 1.7).shape == (0, 2)  # asked again after the end: still the end


@pytest.mark.parametrize("channels,dtype", [(1, np.float32), (2, np.int16), (3, np.float64)])
def test_reading_no_frames_gives_an_empty_array(channels, dtype):
    x = make_signal(2000, channels)
    x = x[:, 0].copy() if channels == 1 else x

    def stream_of(chunks):
        supplied = FlakySupply(chunks, [])
        return quilvane.CallbackResampler(supplied, "medium", channels, dtype=dtype), supplied

    chunks = np.array_split(x, 4)
    plain, _ = stream_of(chunks)
    expected = [plain.read(n, 1.3) for n in (700, 700, 10000)]

    stream, supplied = stream_of(chunks)
    empty_shape = (0,) if channels == 1 else (0, channels)
    got = []
    for n in (700, 700, 10000):
        # Before the first read, mid-stream and after the end: nothing asked
        # of supply(), nothing taken from the stream.
        calls = supplied.calls
        empty = stream.read(0, 1.3)
        assert empty.shape == empty_shape and empty.dtype == dtype
        assert supplied.calls == calls
        got.append(stream.read(n, 1.3))
    assert stream.read(0, 1.3).shape == empty_shape
    for g, e in zip(got, expected):
        assert np.array_equal(g, e)
