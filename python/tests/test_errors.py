"""Errors: the library's codes and messages, the layer's own checks, and
TypeError for values of the wrong type; never a crash."""

import importlib.metadata
import pickle

import numpy as np
import pytest

import quilvane

MONO = np.zeros(100, np.float32)


def pull(ratio):
    return quilvane.CallbackResampler(lambda: MONO).read(10, ratio)


def set_ratio(value):
    quilvane.Resampler().ratio = value


# (call, library code): the library's own check refuses these.
LIBRARY_ERRORS = [
    (lambda: quilvane.resample(MONO, 44100, 44100 * 300), 6),
    (lambda: quilvane.resample(MONO, 44100 * 300, 44100), 6),
    (lambda: quilvane.Resampler().process(MONO, float("nan")), 6),
    (lambda: quilvane.Resampler().process(MONO, 0.0), 6),
    (lambda: set_ratio(257.0), 6),
    (lambda: pull(1 / 300), 6),
    (lambda: quilvane.simple(MONO, 1000.0), 6),
    (lambda: quilvane.Resampler("best", 0), 11),
    (lambda: quilvane.Resampler("medium", 129), 11),
    (lambda: quilvane.Resampler("linear", -3), 11),
    (lambda: quilvane.CallbackResampler(lambda: None, "zoh", 0), 11),
    (lambda: quilvane.resample(np.zeros((10, 0), np.float32), 1, 2), 11),
    (lambda: quilvane.resample(np.zeros((10, 200), np.float32), 1, 2, "fastest"), 11),
    (lambda: quilvane.Resampler(5), 10),
    (lambda: quilvane.Resampler(-1), 10),
    (lambda: quilvane.resample(MONO, 1, 2, converter=2**40), 10),
    (lambda: quilvane.simple(MONO, 2.0, converter=7), 10),
    (lambda: quilvane.CallbackResampler(lambda: None, 9), 10),
]


@pytest.mark.parametrize("call,code", LIBRARY_ERRORS)
def test_library_errors_carry_the_code_and_exact_message(clib, call, code):
    with pytest.raises(quilvane.Error) as raised:
        call()
    assert raised.value.code == code
    assert str(raised.value) == clib.strerror(code)
    assert isinstance(raised.value, ValueError)


# The layer's own checks: quilvane.Error without a library code.
LAYER_ERRORS = [
    (lambda: quilvane.resample(np.zeros(10, np.uint8), 1, 2), "dtype uint8"),
    (lambda: quilvane.resample(np.zeros(10, np.int64), 1, 2), "dtype int64"),
    (lambda: quilvane.resample(np.zeros(10, np.complex64), 1, 2), "dtype complex64"),
    (lambda: quilvane.resample(np.zeros((2, 2, 2), np.float32), 1, 2), "not 3-D"),
    (lambda: quilvane.resample(np.float32(1.0), 1, 2), "not 0-D"),
    (lambda: quilvane.resample(MONO, 1, 2, axis=1), "axis 1 is out of range"),
    (lambda: quilvane.resample(MONO, 0, 48000), "positive and finite"),
    (lambda: quilvane.resample(MONO, -44100, -48000), "positive and finite"),
    (lambda: quilvane.resample(MONO, 44100, float("inf")), "positive and finite"),
    (lambda: quilvane.resample(MONO, 1, 2, "sinc"), "unknown converter 'sinc'"),
    (lambda: quilvane.Resampler("best", 2).process(MONO, 1.0), "1-D, but the stream has 2 channels"),
    (lambda: quilvane.Resampler("best", 2).process(np.zeros((5, 3), np.float32), 1.0), "has 3 channels"),
    (lambda: quilvane.CallbackResampler(lambda: None).read(-1, 1.0), "0 or more"),
    (lambda: quilvane.CallbackResampler(lambda: None, dtype=np.uint8), "dtype uint8"),
    (lambda: quilvane.Resampler("linear", 2**31), "at most"),
    (lambda: quilvane.simple(MONO, 2.0, out_frames=-1), "0 or more"),
]


@pytest.mark.parametrize("call,text", LAYER_ERRORS)
def test_layer_errors_say_what_is_wrong(call, text):
    with pytest.raises(quilvane.Error, match=text) as raised:
        call()
    assert raised.value.code is None


WRONG_TYPES = [
    lambda: quilvane.resample("not audio", 1, 2),
    lambda: quilvane.resample([object()], 1, 2),
    lambda: quilvane.resample(MONO, "44100", 48000),
    lambda: quilvane.resample(MONO, 1, 2, converter=2.5),
    lambda: quilvane.resample(MONO, 1, 2, converter=True),
    lambda: quilvane.resample(MONO, 1, 2, converter=None),
    lambda: quilvane.resample(MONO, 1, 2, axis=0.0),
    lambda: quilvane.Resampler("best", "2"),
    lambda: quilvane.Resampler().process(MONO, "2"),
    lambda: quilvane.CallbackResampler("not callable"),
    lambda: quilvane.CallbackResampler(lambda: None).read(2.5, 1.0),
]


@pytest.mark.parametrize("call", WRONG_TYPES)
def test_wrong_types_raise_type_error(call):
    with pytest.raises(TypeError):
        call()


def test_converters_by_name_number_and_member(clib):
    x = np.sin(np.arange(500, dtype=np.float32) / 7)
    listed = quilvane.converters()
    assert [info.converter for info in listed] == list(quilvane.Converter)
    for info in listed:
        assert info.name == clib.lib.src_get_name(int(info.converter)).decode()
        assert info.description == clib.lib.src_get_description(int(info.converter)).decode()
        by_name = quilvane.resample(x, 2, 3, info.key)
        for same in (info.key.upper(), int(info.converter), info.converter, np.int64(info.converter)):
            assert np.array_equal(quilvane.resample(x, 2, 3, same), by_name)
        stream = quilvane.Resampler(info.key)
        assert (stream.converter, stream.name, stream.description) == (info.converter, info.name, info.description)
    assert [info.key for info in listed] == ["best", "medium", "fastest", "zoh", "linear"]


def test_version(clib):
    assert quilvane.version() == clib.lib.src_get_version().decode()
    assert quilvane.version().startswith(f"quilvane-{quilvane.__version__} ")
    assert importlib.metadata.version("quilvane") == quilvane.__version__


def test_errors_pickle_with_their_code():
    error = pickle.loads(pickle.dumps(quilvane.Error("Bad converter number.", 10)))
    assert (type(error), str(error), error.code) == (quilvane.Error, "Bad converter number.", 10)
