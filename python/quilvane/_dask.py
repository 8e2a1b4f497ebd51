"""A long signal held as a dask array, resampled chunk by chunk on a
cluster's workers, with the bits of ``resample`` on the whole signal.

The client finds where each output chunk starts in the input (the input
frame, the fraction past it) by walking the stream's positions, which needs
the signal's length alone; each worker then converts its chunk from the
input it covers plus the filter's reach on either side.
"""

import math
from typing import Any, List, Tuple

import numpy as np

from . import _quilvane
from ._arrays import number
from ._converters import ConverterLike, check_channels, converter_id
from ._errors import Error
from ._whole import SINC_CONVERTERS, Length, _exact_frames, _exact_wanted


def _piece(
    input_slice: Any, pad_before: int, pad_after: int, history: int, ratio: float, conv: int, out_count: int,
    frac: float,
) -> Any:
    """One output chunk, on a worker: the input around it with zeros where it
    lies outside the signal, split into the history and the body."""
    frames = np.ascontiguousarray(np.asarray(input_slice, dtype=np.float32))
    if frames.ndim == 1:
        frames = frames.reshape(-1, 1)
    channels = frames.shape[1]
    padded = np.concatenate([np.zeros((pad_before, channels), np.float32), frames,
                             np.zeros((pad_after, channels), np.float32)])
    return _quilvane.convert_piece(padded[:history], padded[history:], ratio, conv, out_count, frac)


def resample_dask(
    x: Any, in_rate: float, out_rate: float, converter: ConverterLike = "best", *, length: Length = "exact",
) -> Any:
    """Converts a 1-D (mono) or 2-D (frames x channels) dask array chunked
    along time, as a dask array chunked about as the input is (one output
    chunk per input chunk along time; the channels in one chunk).

    float32 gives the bits of ``quilvane.resample`` on the whole signal with
    the same ``length``, for any chunking and any number of workers; float64
    goes through float32 and comes back as float64, as there. The sinc
    converters only: the hold and linear converters are cheap enough to run
    whole with ``resample``.
    """
    import dask
    import dask.array as da

    in_rate = number(in_rate, "in_rate")
    out_rate = number(out_rate, "out_rate")
    if not (math.isfinite(in_rate) and in_rate > 0 and math.isfinite(out_rate) and out_rate > 0):
        raise Error(f"sample rates must be positive and finite, not in_rate={in_rate!r} and out_rate={out_rate!r}")
    exact = _exact_wanted(length)
    conv = converter_id(converter)
    if conv not in SINC_CONVERTERS:
        raise Error("resample_dask takes the sinc converters (best, medium, fastest); use resample for the others")
    if not isinstance(x, da.Array):
        raise TypeError(f"x must be a dask array, not {type(x).__name__}")
    if x.ndim not in (1, 2):
        raise Error(f"x must be 1-D (mono) or 2-D (frames and channels), not {x.ndim}-D")
    if x.dtype not in (np.float32, np.float64):
        raise Error(f"x has dtype {x.dtype}; resample_dask converts float32 and float64")
    frames = int(x.shape[0])
    channels = 1 if x.ndim == 1 else int(x.shape[1])
    # A channels x frames array read as frames x channels would otherwise
    # reach the library as thousands of channels, and its message speaks of
    # the lower bound only.
    if channels > frames > 0:
        raise Error(
            f"x has shape {x.shape}, which reads as {frames} frames of {channels} channels:"
            f" resample_dask takes frames x channels (x.T for a channels x frames array)"
        )
    check_channels(conv, channels)
    ratio = out_rate / in_rate

    # An output chunk for each input chunk: cut where the input's chunks end.
    ends = np.cumsum(x.chunks[0])[:-1]
    cuts: List[int] = [int(math.floor(int(end) * ratio)) for end in ends]
    history, pieces = _quilvane.walk_pieces(frames, channels, ratio, conv, cuts)

    whole = x if x.ndim == 2 else x.reshape(frames, 1)
    if whole.shape[1] != channels or len(whole.chunks[1]) != 1:
        whole = whole.rechunk({1: -1})
    parts = []
    for out_start, out_count, in_pos, frac, in_next in pieces:
        lo = in_pos - history
        hi = min(in_next, frames) + history + 1
        lo_real, hi_real = max(lo, 0), min(hi, frames)
        input_slice = whole[lo_real:max(hi_real, lo_real)]
        task = dask.delayed(_piece, pure=True)(input_slice, lo_real - lo, hi - max(hi_real, lo_real), history,
                                               ratio, conv, out_count, frac)
        parts.append(da.from_delayed(task, shape=(out_count, channels), dtype=np.float32))
    if parts:
        out = da.concatenate(parts, axis=0)
    else:
        out = da.zeros((0, channels), dtype=np.float32)
    if exact:
        # As resample() does: the stream's last frame dropped, or a silent one
        # added (the stream ends within a frame of the exact length).
        wanted = _exact_frames(frames, in_rate, out_rate)
        made = int(out.shape[0])
        if abs(made - wanted) > 1:
            raise RuntimeError(f"the converter made {made} frames where {wanted} were expected; "
                               "this is a fault to report (length='all' gives every frame)")
        if made > wanted:
            out = out[:wanted]
        elif made < wanted:
            out = da.concatenate([out, da.zeros((wanted - made, channels), dtype=np.float32)], axis=0)
    if x.dtype != np.float32:
        out = out.astype(x.dtype)
    return out if x.ndim == 2 else out.reshape(-1)
