"""Errors: the library's codes and messages, the layer's own checks, and
TypeError for values of the wrong type; never a crash."""

import importlib.metadata
import pickle
import typing

import numpy as np
import pytest

import quilvane

MONO = np.zeros(100, np.float32)


def pull(ratio):
    return quilvane.CallbackResampler(lambda: MONO).read(10, ratio)


def set_ratio(value):
    quilvane.Resampler().ratio = value


# (call, library code): the library's own check refuses these, and its
# message says all there is to say.
LIBRARY_ERRORS = [
    (lambda: quilvane.Resampler("best", 0), 11),
    (lambda: quilvane.Resampler("linear", -3), 11),
    (lambda: quilvane.CallbackResampler(lambda: None, "zoh", 0), 11),
    (lambda: quilvane.resample(np.zeros((10, 0), np.float32), 1, 2), 11),
]


@pytest.mark.parametrize("call,code", LIBRARY_ERRORS)
def test_library_errors_carry_the_code_and_exact_message(clib, call, code):
    with pytest.raises(quilvane.Error) as raised:
        call()
    assert raised.value.code == code
    assert str(raised.value) == clib.strerror(code)
    assert isinstance(raised.value, ValueError)


# (call, library code, what the message must show): refusals that carry the
# library's code, where its message alone would hide what was passed or
# mislead ("Channel count must be >= 1." for 129 channels).
EXPLAINED_LIBRARY_ERRORS = [
    (lambda: quilvane.resample(MONO, 44100, 44100 * 300), 6, ["SRC ratio outside", "13230000 / 44100 = 300.0"]),
    (lambda: quilvane.resample(MONO, 44100 * 300, 44100), 6, ["SRC ratio outside", "44100 / 13230000 = 0.0033"]),
    (lambda: quilvane.resample(MONO, 0.5, 200.0), 6, ["200 / 0.5 = 400.0"]),
    (lambda: quilvane.Resampler().process(MONO, float("nan")), 6, ["SRC ratio outside", "ratio=nan"]),
    (lambda: quilvane.Resampler().process(MONO, 0.0), 6, ["ratio=0.0"]),
    (lambda: set_ratio(257.0), 6, ["ratio=257.0"]),
    (lambda: pull(1 / 300), 6, ["ratio=0.00333"]),
    (lambda: quilvane.simple(MONO, 1000.0), 6, ["ratio=1000.0"]),
    (lambda: quilvane.Resampler("medium", 129), 11, ["at most 128 channels, not 129"]),
    (lambda: quilvane.CallbackResampler(lambda: None, "best", 500), 11, ["at most 128 channels, not 500"]),
    (lambda: quilvane.resample(np.zeros((10, 200), np.float32), 1, 2, "fastest", axis=0), 11,
     ["at most 128 channels, not 200"]),
    (lambda: quilvane.simple(np.zeros((300, 129), np.float32), 2.0, "best"), 11, ["at most 128 channels"]),
    # The sample rates where a converter and a channel count belong.
    (lambda: quilvane.Resampler(44100, 48000), 10,
     ["Bad converter number.", "converter=44100 and channels=48000", "sample rates", "process()"]),
    (lambda: quilvane.CallbackResampler(lambda: None, 44100, 48000), 10,
     ["converter=44100 and channels=48000", "read()"]),
    (lambda: quilvane.Resampler(5), 10, ["Bad converter number.", "converter=5 is none of 'best'"]),
    (lambda: quilvane.Resampler(-1), 10, ["converter=-1"]),
    (lambda: quilvane.resample(MONO, 1, 2, converter=2**40), 10, [f"converter={2**40}"]),
    (lambda: quilvane.simple(MONO, 2.0, converter=7), 10, ["Bad converter number.", "converter=7", "0 to 4"]),
    (lambda: quilvane.CallbackResampler(lambda: None, 9), 10, ["converter=9"]),
]


@pytest.mark.parametrize("call,code,shown", EXPLAINED_LIBRARY_ERRORS)
def test_library_refusals_say_what_was_passed(call, code, shown):
    with pytest.raises(quilvane.Error) as raised:
        call()
    assert raised.value.code == code
    for text in shown:
        assert text in str(raised.value)


def test_channel_limits_are_where_the_messages_say():
    quilvane.Resampler("best", 128)
    quilvane.Resampler("linear", 129)
    assert quilvane.resample(np.zeros((200, 129), np.float32), 1, 2, "zoh").shape[1] == 129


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
    (lambda: quilvane.resample(MONO, 1, 2, length="round"), "'exact' or 'all', not 'round'"),
    (lambda: quilvane.Resampler("best", 2).process(np.zeros((2, 50), np.float32), 1.0), r"transposed \(\.T\)"),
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
    lambda: quilvane.resample(MONO, 1, 2, length=None),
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


def test_converter_names_come_from_the_librarys_table():
    from quilvane import _converters, _quilvane

    table = dict(_quilvane.CONVERTER_ALIASES)
    # The type hints name every word of the table (the ids are ints there).
    assert set(typing.get_args(_converters.ConverterName)) == {name for name in table if not name.isdigit()}
    assert [member.name.lower() for member in quilvane.Converter] == list(_quilvane.CONVERTER_NAMES)
    assert [info.key for info in quilvane.converters()] == list(_quilvane.CONVERTER_NAMES)
    # Every spelling selects its converter, in any case.
    x = np.sin(np.arange(300, dtype=np.float32) / 5)
    for name, number in table.items():
        assert quilvane.Resampler(name.upper()).converter == number, name
        assert np.array_equal(quilvane.resample(x, 3, 2, name), quilvane.resample(x, 3, 2, number)), name
    assert table["hold"] == quilvane.Converter.ZOH and table["sinc-best"] == quilvane.Converter.BEST


def test_version(clib):
    assert quilvane.version() == clib.lib.src_get_version().decode()
    assert quilvane.version().startswith(f"quilvane-{quilvane.__version__} ")
    assert importlib.metadata.version("quilvane") == quilvane.__version__


def test_errors_pickle_with_their_code():
    error = pickle.loads(pickle.dumps(quilvane.Error("Bad converter number.", 10)))
    assert (type(error), str(error), error.code) == (quilvane.Error, "Bad converter number.", 10)
