"""Whole signals: resample() and simple()."""

import math
import os
from fractions import Fraction
from typing import Any, Literal, Optional, TypeVar, overload

import numpy as np
import numpy.typing as npt

from . import _quilvane
from ._arrays import from_frames, integer, number, to_frames
from ._converters import ConverterLike, check_channels, converter_id
from ._errors import Error
from ._ratio import check_ratio

Length = Literal["exact", "all"]
_Sample = TypeVar("_Sample", bound=np.generic)


@overload
def resample(
    x: npt.NDArray[_Sample], in_rate: float, out_rate: float, converter: ConverterLike = ...,
    *, axis: Optional[int] = ..., length: Length = ..., threads: Optional[int] = ...,
) -> npt.NDArray[_Sample]: ...
@overload
def resample(
    x: npt.ArrayLike, in_rate: float, out_rate: float, converter: ConverterLike = ...,
    *, axis: Optional[int] = ..., length: Length = ..., threads: Optional[int] = ...,
) -> npt.NDArray[Any]: ...


def resample(
    x: Any, in_rate: float, out_rate: float, converter: ConverterLike = "best",
    *, axis: Optional[int] = None, length: Length = "exact", threads: Optional[int] = None,
) -> npt.NDArray[Any]:
    """Converts a whole signal from ``in_rate`` to ``out_rate``.

    ``x`` is 1-D (mono) or 2-D with time along ``axis``, in any order or
    strides: frames x channels by default, ``axis=1`` for channels x frames.
    Without ``axis``, an array with more channels than frames is refused as
    ambiguous. The result has the same dtype, layout and number of
    dimensions.

    The signal is one stream, drained to its end. ``length="exact"`` (the
    default) gives round(len * out_rate / in_rate) frames, halves rounded
    up: the converter's last frame dropped, or a silent one added, as the
    command-line tool does. ``length="all"`` gives every frame the stream
    makes, which may be one more or one fewer.

    float32 gives the C library's bits; float64 goes through float32; int16
    and int32 go through the library's sample helpers, with their clipping.

    ``threads`` is how many threads convert it (None: one per processor
    this process may run on; 1: the calling thread alone). The result is
    the same to the bit for every count. The sinc converters use them; the
    hold and linear converters, whose frames cost about what finding them
    does, always run on one.
    """
    in_value = number(in_rate, "in_rate")
    out_value = number(out_rate, "out_rate")
    if not (math.isfinite(in_value) and in_value > 0 and math.isfinite(out_value) and out_value > 0):
        raise Error(f"sample rates must be positive and finite, not in_rate={in_value!r} and out_rate={out_value!r}")
    exact = _exact_wanted(length)
    ratio = check_ratio(
        out_value / in_value,
        f"out_rate / in_rate = {_rate_text(out_value)} / {_rate_text(in_value)} = {out_value / in_value!r}",
    )
    conv = converter_id(converter)
    count = thread_count(threads)
    block, layout = to_frames(x, axis)
    check_channels(conv, block.shape[1])
    if count == 1 or conv not in SINC_CONVERTERS:
        converted = _quilvane.resample_stream(block, ratio, conv)
    else:
        converted = _quilvane.resample_threads(block, ratio, conv, count)
    if exact:
        converted = _to_length(converted, _exact_frames(len(block), in_value, out_value))
    return from_frames(converted, layout)


# The converters that the threads share a signal for: the sinc ones.
SINC_CONVERTERS = (0, 1, 2)
# The most threads a signal is converted on.
MOST_THREADS = 1024


def thread_count(threads: Optional[int]) -> int:
    """threads=None as the processors this process may run on, else checked."""
    if threads is None:
        try:
            return max(1, len(os.sched_getaffinity(0)))
        except (AttributeError, OSError):
            return os.cpu_count() or 1
    count = integer(threads, "threads")
    if not 1 <= count <= MOST_THREADS:
        raise Error(f"threads must be from 1 to {MOST_THREADS}, not {count}")
    return count


@overload
def simple(
    x: npt.NDArray[_Sample], ratio: float, converter: ConverterLike = ...,
    *, axis: Optional[int] = ..., out_frames: Optional[int] = ...,
) -> npt.NDArray[_Sample]: ...
@overload
def simple(
    x: npt.ArrayLike, ratio: float, converter: ConverterLike = ...,
    *, axis: Optional[int] = ..., out_frames: Optional[int] = ...,
) -> npt.NDArray[Any]: ...


def simple(
    x: Any, ratio: float, converter: ConverterLike = "best", *, axis: Optional[int] = None,
    out_frames: Optional[int] = None,
) -> npt.NDArray[Any]:
    """The library's one-call form (``src_simple``): the signal converted as
    a whole stream at ``ratio`` (output rate / input rate) in one call.

    ``x`` and ``axis`` are as for resample(). ``out_frames`` is the room
    given to that call; by default more than a whole stream makes. Output
    that does not fit is lost, as in C.
    """
    ratio = check_ratio(number(ratio, "ratio"), f"ratio={ratio!r}")
    conv = converter_id(converter)
    block, layout = to_frames(x, axis)
    check_channels(conv, block.shape[1])
    if out_frames is None:
        out_frames = math.ceil(len(block) * ratio) + 64
    else:
        out_frames = integer(out_frames, "out_frames")
        if out_frames < 0:
            raise Error(f"out_frames must be 0 or more, not {out_frames}")
    return from_frames(_quilvane.simple(block, ratio, conv, out_frames), layout)


def _exact_wanted(length: Any) -> bool:
    if not isinstance(length, str):
        raise TypeError(f"length must be 'exact' or 'all', not {type(length).__name__}")
    if length not in ("exact", "all"):
        raise Error(f"length must be 'exact' or 'all', not {length!r}")
    return length == "exact"


def _exact_frames(frames: int, in_rate: float, out_rate: float) -> int:
    """round(frames x out_rate / in_rate), halves rounded up, from the rates'
    exact values: no rounding of the ratio can move it by a frame."""
    return math.floor(Fraction(out_rate) * frames / Fraction(in_rate) + Fraction(1, 2))


def _to_length(block: npt.NDArray[np.float32], frames: int) -> npt.NDArray[np.float32]:
    """The stream's frames cut or filled with silence to ``frames``. The
    converters end within a frame of it; more is a fault, never hidden."""
    made = len(block)
    if abs(made - frames) > 1:
        raise RuntimeError(
            f"the converter made {made} frames where {frames} were expected; this is a fault to report"
            " (length='all' gives every frame)"
        )
    if made >= frames:
        return block[:frames]
    return np.concatenate([block, np.zeros((frames - made, block.shape[1]), np.float32)])


def _rate_text(rate: float) -> str:
    """A rate as a caller writes it: 44100 rather than 44100.0."""
    return str(int(rate)) if rate.is_integer() and rate < 1e15 else repr(rate)
