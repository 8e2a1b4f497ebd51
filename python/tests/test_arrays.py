"""dtypes, layouts, axes and empty input: what goes in comes back the same
way, with the C library's samples."""

import numpy as np
import pytest

import quilvane
from conftest import cut_to, exact_frames, make_signal

RATIO = 48000 / 44100


def c_whole(clib, frames: np.ndarray, converter: int = 1) -> np.ndarray:
    """What resample(frames, 44100, 48000) gives by default: the C library's
    whole stream at its exact length."""
    block = clib.whole(np.ascontiguousarray(frames, dtype=np.float32), RATIO, converter)
    return cut_to(block, exact_frames(len(frames), 44100, 48000))


@pytest.mark.parametrize(
    "make,axis",
    [
        (lambda x: x[:, 0].copy(), 0),                 # mono, 1-D
        (lambda x: x[:, 0].copy(), -1),
        (lambda x: x, 0),                              # frames x channels, C order
        (lambda x: np.asfortranarray(x), 0),           # frames x channels, Fortran order
        (lambda x: np.ascontiguousarray(x.T), 1),      # channels x frames, C order
        (lambda x: np.ascontiguousarray(x.T), -1),
        (lambda x: np.asfortranarray(x.T), 1),         # channels x frames, Fortran order
        (lambda x: x[::2, ::-1], 0),                   # strided, channels reversed
        (lambda x: x[::-1, :].T, 1),                   # a transposed reversed view
    ],
    ids=["1d", "1d-axis-1", "c", "f", "c-channels-first", "c-axis-1", "f-channels-first", "strided", "view"],
)
def test_layouts_and_axes(clib, make, axis):
    given = make(make_signal(1500, 3))
    got = quilvane.resample(given, 44100, 48000, "medium", axis=axis)
    # The reference: the same frames, interleaved, through the C library.
    frames = given[:, None] if given.ndim == 1 else np.moveaxis(given, axis, 0)
    expected = c_whole(clib, frames)
    assert got.dtype == given.dtype and got.ndim == given.ndim
    got_frames = got[:, None] if got.ndim == 1 else np.moveaxis(got, axis, 0)
    assert np.array_equal(got_frames, expected)
    # The layout follows the input's: Fortran stays Fortran, anything else is C.
    fortran = given.ndim == 2 and given.flags.f_contiguous and not given.flags.c_contiguous
    assert got.flags.f_contiguous if fortran else got.flags.c_contiguous


def test_float64_goes_through_float32(clib):
    x = make_signal(2000, 2).astype(np.float64) + 1e-9  # bits below float32 precision
    got = quilvane.resample(x, 44100, 48000, "medium")
    assert got.dtype == np.float64
    assert np.array_equal(got, c_whole(clib, x.astype(np.float32)).astype(np.float64))


@pytest.mark.parametrize("dtype", [">f4", ">f8", ">i2", ">i4"])
def test_big_endian_samples_convert_as_their_values(dtype):
    x = (make_signal(1000, 2) * 3000).astype(dtype)
    got = quilvane.resample(x, 44100, 48000, "fastest")
    assert got.dtype == x.dtype.newbyteorder("=")
    assert np.array_equal(got, quilvane.resample(x.astype(got.dtype), 44100, 48000, "fastest"))


@pytest.mark.parametrize("dtype", [np.int16, np.int32])
def test_integers_go_through_the_sample_helpers_with_clipping(clib, dtype):
    # A full-scale square wave: the sinc filter rings past full scale at its
    # edges, so the way back to integers has to clip.
    top = np.iinfo(dtype).max
    square = np.where((np.arange(3000) // 50) % 2 == 0, top, -top - 1).astype(dtype)
    x = np.stack([square, (square // 3).astype(dtype)], axis=1)
    got = quilvane.resample(x, 44100, 48000, "best")
    assert got.dtype == dtype and got.shape[1] == 2

    to_float, from_float = ((clib.short_to_float, clib.float_to_short) if dtype == np.int16
                            else (clib.int_to_float, clib.float_to_int))
    floats = cut_to(clib.whole(to_float(x), RATIO, 0), exact_frames(len(x), 44100, 48000))
    assert np.abs(floats[:, 0]).max() > 1.0, "the test signal should overshoot full scale"
    assert np.array_equal(got, from_float(floats))
    assert got[:, 0].max() == top and got[:, 0].min() == -top - 1


def test_integer_streams_give_the_whole_signal(clib):
    x = (make_signal(2000, 2) * 20000).astype(np.int16)
    stream = quilvane.Resampler("fastest", 2)
    pieces = [stream.process(x[:700], 2.0), stream.process(x[700:], 2.0, end=True)]
    assert np.array_equal(np.concatenate(pieces), quilvane.resample(x, 1, 2, "fastest"))


@pytest.mark.parametrize("converter", list(quilvane.Converter))
@pytest.mark.parametrize("shape,axis", [((0,), 0), ((0, 3), 0), ((3, 0), 1)], ids=["1d", "frames-first", "channels-first"])
def test_empty_input(clib, converter, shape, axis):
    x = np.zeros(shape, np.int16)
    got = quilvane.resample(x, 44100, 48000, converter, axis=axis)
    channels = 1 if len(shape) == 1 else 3
    expected = clib.whole(np.zeros((0, channels), np.float32), RATIO, int(converter))
    assert got.dtype == np.int16 and got.ndim == len(shape)
    assert got.shape[axis] == len(expected)
    stream = quilvane.Resampler(converter, channels)
    assert len(stream.process(np.zeros((0, channels), np.float32), RATIO, end=True)) == len(expected)


# shape, refused without an axis: more channels than frames reads as a
# channels x frames array given the other way round.
SHAPES_WITHOUT_AXIS = [
    ((2, 1000), True),
    ((1, 2), True),
    ((2, 2), False),
    ((0, 2), False),  # no frames: read channels-first it would have no channels
    ((1000, 2), False),
    ((1000,), False),
]


@pytest.mark.parametrize("converter", list(quilvane.Converter))
@pytest.mark.parametrize("shape,refused", SHAPES_WITHOUT_AXIS)
def test_more_channels_than_frames_needs_an_axis(converter, shape, refused):
    x = np.ones(shape, np.float32)
    for call in (lambda **axis: quilvane.resample(x, 44100, 48000, converter, **axis),
                 lambda **axis: quilvane.simple(x, 48000 / 44100, converter, **axis)):
        if not refused:
            assert np.array_equal(call(), call(axis=0))
            continue
        with pytest.raises(quilvane.Error, match="axis=1") as raised:
            call()
        assert raised.value.code is None
        # Given, the axis is taken at its word.
        assert call(axis=1).shape[0] == shape[0]


def test_channels_first_with_axis_1_converts_each_channel():
    x = make_signal(1000, 2)
    got = quilvane.resample(np.ascontiguousarray(x.T), 44100, 48000, "linear", axis=1)
    assert np.array_equal(got, quilvane.resample(x, 44100, 48000, "linear").T)
