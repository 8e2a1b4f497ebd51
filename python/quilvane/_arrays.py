"""From any supported array to the library's interleaved float32 frames, and
back to the caller's dtype, layout and dimensions."""

import operator
from typing import Any, NamedTuple, Tuple

import numpy as np
import numpy.typing as npt

from . import _quilvane
from ._errors import Error

# What each supported dtype goes through on the way in and out. float64 goes
# through float32 (the library's sample type), rounded to nearest; the
# integer types go through the library's sample helpers, which scale by
# full scale and clip on the way back.
_SUPPORTED = {
    np.dtype(np.float32): (None, None),
    np.dtype(np.float64): (None, None),
    np.dtype(np.int16): (_quilvane.short_to_float, _quilvane.float_to_short),
    np.dtype(np.int32): (_quilvane.int_to_float, _quilvane.float_to_int),
}
_SUPPORTED_TEXT = "float32, float64, int16 and int32"


class Layout(NamedTuple):
    """How the caller's array was laid out, to give the result the same."""

    dtype: "np.dtype[Any]"
    ndim: int
    axis: int
    fortran: bool


_FLOAT32_FRAMES = Layout(np.dtype(np.float32), 2, 0, False)


def as_array(x: Any, what: str) -> npt.NDArray[Any]:
    try:
        array = np.asarray(x)
    except (TypeError, ValueError) as error:
        raise TypeError(f"{what} must be an array of samples: {error}") from None
    if array.dtype.kind not in "biufc":
        raise TypeError(f"{what} must be an array of numbers, not of dtype {array.dtype}")
    if not array.dtype.isnative:
        # Samples read from a big-endian file, say: the same values in this machine's order.
        array = array.astype(array.dtype.newbyteorder("="))
    if array.dtype not in _SUPPORTED:
        raise Error(f"{what} has dtype {array.dtype}; quilvane converts {_SUPPORTED_TEXT}")
    return array


def integer(value: Any, what: str) -> int:
    if isinstance(value, bool):
        raise TypeError(f"{what} must be an integer, not a bool")
    try:
        return operator.index(value)
    except TypeError:
        raise TypeError(f"{what} must be an integer, not {type(value).__name__}") from None


def number(value: Any, what: str) -> float:
    """A ratio or a rate as a double; the library checks the ratio's range."""
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, (int, float, np.integer, np.floating)):
        raise TypeError(f"{what} must be a number, not {type(value).__name__}")
    return float(value)


def to_frames(x: Any, axis: Any = None, what: str = "x") -> Tuple[npt.NDArray[Any], Layout]:
    """The samples as a C-ordered float32 array of frames x channels, and the
    layout to give back. Without an axis, time runs along axis 0, unless the
    array looks channels-first: then the caller is asked which it is."""
    array = as_array(x, what)
    if array.ndim not in (1, 2):
        raise Error(f"{what} must be 1-D (mono) or 2-D (frames and channels), not {array.ndim}-D")
    if axis is None:
        # More channels than frames is almost always a channels x frames
        # array read as the other way round, which would convert each
        # channel's samples as frames. No frames at all is no such array:
        # read channels-first, it would have no channels.
        frames, channels = array.shape if array.ndim == 2 else (array.shape[0], 1)
        if channels > frames > 0:
            raise Error(
                f"{what} has shape {array.shape}, which reads as {frames} frames of {channels} channels:"
                f" for channels x frames give axis=1, for frames x channels axis=0"
            )
        axis = 0
    axis = integer(axis, "axis")
    if not -array.ndim <= axis < array.ndim:
        raise Error(f"axis {axis} is out of range for a {array.ndim}-D {what}")
    axis %= array.ndim
    if array.ndim == 1:
        frames = array.reshape(-1, 1)
    else:
        frames = array if axis == 0 else array.T
    fortran = array.ndim == 2 and array.flags.f_contiguous and not array.flags.c_contiguous
    layout = Layout(array.dtype, array.ndim, axis, fortran)
    to_float, _ = _SUPPORTED[array.dtype]
    if to_float is not None:
        block = to_float(np.ascontiguousarray(frames))
    else:
        block = np.ascontiguousarray(frames, dtype=np.float32)
    return block, layout


def from_frames(block: npt.NDArray[Any], layout: Layout) -> npt.NDArray[Any]:
    """Frames x channels float32 back into the caller's dtype and layout."""
    _, from_float = _SUPPORTED[layout.dtype]
    if from_float is not None:
        samples = from_float(block)
    elif layout.dtype != block.dtype:
        samples = block.astype(layout.dtype)
    else:
        samples = block
    if layout.ndim == 1:
        return samples.reshape(-1)
    shaped = samples if layout.axis == 0 else samples.T
    return np.asfortranarray(shaped) if layout.fortran else np.ascontiguousarray(shaped)


def stream_frames(x: Any, channels: int, what: str) -> Tuple[npt.NDArray[Any], Layout]:
    """A chunk of a stream: 1-D for one channel, or frames x channels."""
    array = as_array(x, what)
    if array.ndim == 1 and channels != 1:
        raise Error(f"{what} is 1-D, but the stream has {channels} channels: give frames x {channels}")
    if array.ndim == 2 and array.shape[1] != channels:
        hint = "; channels x frames? give it transposed (.T)" if array.shape[0] == channels else ""
        raise Error(f"{what} has {array.shape[1]} channels, but the stream has {channels}{hint}")
    if array.dtype == np.float32 and array.ndim == 2 and array.flags.c_contiguous:
        return array, _FLOAT32_FRAMES  # already the library's frames: nothing to do either way
    return to_frames(array, 0, what)


def stream_layout(dtype: Any, channels: int) -> Layout:
    """The layout of a pull-mode stream's output: 1-D for one channel."""
    try:
        resolved = np.dtype(dtype)
    except TypeError:
        raise TypeError(f"dtype must be a numpy dtype, not {dtype!r}") from None
    if resolved not in _SUPPORTED:
        raise Error(f"dtype {resolved} is not supported; quilvane converts {_SUPPORTED_TEXT}")
    return Layout(resolved, 1 if channels == 1 else 2, 0, False)
