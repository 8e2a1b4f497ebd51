"""Whole signals: resample() and simple()."""

import math
import os
from typing import Any, Optional

import numpy.typing as npt

from . import _quilvane
from ._arrays import from_frames, integer, number, to_frames
from ._converters import ConverterLike, converter_id
from ._errors import Error


def resample(
    x: Any, in_rate: float, out_rate: float, converter: ConverterLike = "best", *, axis: int = 0,
    threads: Optional[int] = None,
) -> npt.NDArray[Any]:
    """Converts a whole signal from ``in_rate`` to ``out_rate``.

    ``x`` is 1-D (mono) or 2-D with time along ``axis`` (by default frames x
    channels), in any order or strides. The result has the same dtype,
    layout and number of dimensions. The signal is one stream, drained to
    its end: float32 gives the C library's bits; float64 goes through
    float32; int16 and int32 go through the library's sample helpers, with
    their clipping.

    ``threads`` is how many threads convert it (None: one per processor
    this process may run on; 1: the calling thread alone). The result is
    the same to the bit for every count. The sinc converters use them; the
    hold and linear converters, whose frames cost about what finding them
    does, always run on one.
    """
    in_rate = number(in_rate, "in_rate")
    out_rate = number(out_rate, "out_rate")
    if not (math.isfinite(in_rate) and in_rate > 0 and math.isfinite(out_rate) and out_rate > 0):
        raise Error(f"sample rates must be positive and finite, not in_rate={in_rate!r} and out_rate={out_rate!r}")
    conv = converter_id(converter)
    count = thread_count(threads)
    block, layout = to_frames(x, axis)
    ratio = out_rate / in_rate
    if count == 1 or conv not in SINC_CONVERTERS:
        return from_frames(_quilvane.resample_stream(block, ratio, conv), layout)
    return from_frames(_quilvane.resample_threads(block, ratio, conv, count), layout)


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


def simple(
    x: Any, ratio: float, converter: ConverterLike = "best", *, axis: int = 0, out_frames: Optional[int] = None
) -> npt.NDArray[Any]:
    """The library's one-call form (``src_simple``): the signal converted as
    a whole stream at ``ratio`` (output rate / input rate) in one call.

    ``out_frames`` is the room given to that call; by default more than a
    whole stream makes. Output that does not fit is lost, as in C.
    """
    ratio = number(ratio, "ratio")
    conv = converter_id(converter)
    block, layout = to_frames(x, axis)
    if out_frames is None:
        # An invalid ratio gets no room: the library refuses it all the same.
        out_frames = math.ceil(len(block) * ratio) + 64 if _quilvane.is_valid_ratio(ratio) else 0
    else:
        out_frames = integer(out_frames, "out_frames")
        if out_frames < 0:
            raise Error(f"out_frames must be 0 or more, not {out_frames}")
    return from_frames(_quilvane.simple(block, ratio, conv, out_frames), layout)
