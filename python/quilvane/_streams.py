"""Streams: push mode (Resampler) and pull mode (CallbackResampler)."""

from typing import Any, Callable, Generic, Optional, Type, TypeVar, overload

import numpy as np
import numpy.typing as npt

from . import _quilvane
from ._arrays import from_frames, integer, number, stream_frames, stream_layout
from ._converters import Converter, ConverterLike, check_channels, converter_id
from ._errors import Error
from ._ratio import check_ratio

_INT_MAX = 2**31 - 1
_Sample = TypeVar("_Sample", bound=np.generic)

# For a converter number that names none: the sample rates, passed as they
# are to other resamplers' constructors, are the usual cause.
_NOT_RATES = (
    "{cls}(converter, channels) takes a converter and a channel count, here"
    " converter={converter!r} and channels={channels!r}; sample rates are not among them:"
    " give the ratio (out_rate / in_rate) to each {call} call."
)


def _channel_count(channels: Any) -> int:
    count = integer(channels, "channels")
    # Within an int the library decides; beyond it no converter takes it.
    if count > _INT_MAX:
        raise Error(f"channels must be at most {_INT_MAX}, not {count}")
    return max(count, -1)


class _Named:
    _converter_id: int

    @property
    def converter(self) -> Converter:
        return Converter(self._converter_id)

    @property
    def name(self) -> str:
        """The library's name of the converter."""
        return _quilvane.name(self._converter_id) or ""

    @property
    def description(self) -> str:
        """The library's description of the converter."""
        return _quilvane.description(self._converter_id) or ""


class Resampler(_Named):
    """A stream converted chunk by chunk (push mode).

    ``process(x, ratio)`` returns everything the chunk yields; the last
    chunk goes with ``end=True``, which drains the stream. At a constant
    ratio, any cut of the signal into chunks gives the same bits as one
    call. A new ratio ramps from the one in force across the chunk; set
    ``ratio`` for a step change instead.

    An object must not be used by two threads at once (it raises
    RuntimeError if it is); separate objects convert in parallel, without
    the GIL.
    """

    def __init__(self, converter: ConverterLike = "best", channels: int = 1) -> None:
        usage = _NOT_RATES.format(cls="Resampler", converter=converter, channels=channels, call="process()")
        self._converter_id = converter_id(converter, usage)
        count = _channel_count(channels)
        check_channels(self._converter_id, count)
        self._push = _quilvane.PushConverter(self._converter_id, count)

    @overload
    def process(self, x: npt.NDArray[_Sample], ratio: float, end: bool = ...) -> npt.NDArray[_Sample]: ...
    @overload
    def process(self, x: npt.ArrayLike, ratio: float, end: bool = ...) -> npt.NDArray[Any]: ...

    def process(self, x: Any, ratio: float, end: bool = False) -> npt.NDArray[Any]:
        """Converts one chunk: 1-D for one channel, or frames x channels; the
        result has the chunk's dtype and dimensions."""
        block, layout = stream_frames(x, self.channels, "x")
        ratio = check_ratio(number(ratio, "ratio"), f"ratio={ratio!r}")
        return from_frames(self._push.process(block, ratio, bool(end)), layout)

    def reset(self) -> None:
        """Forgets the stream, to start a new one."""
        self._push.reset()

    def clone(self) -> "Resampler":
        """An independent copy with the whole stream state: fed the same
        further chunks, it gives the same output."""
        copy = Resampler.__new__(Resampler)
        copy._converter_id = self._converter_id
        copy._push = self._push.clone()
        return copy

    __copy__ = clone

    def __deepcopy__(self, memo: Any) -> "Resampler":
        return self.clone()

    @property
    def ratio(self) -> Optional[float]:
        """The ratio of the last chunk or of the last step change; None for a
        new stream. Setting it is a step change (``src_set_ratio``)."""
        return self._push.last_ratio

    @ratio.setter
    def ratio(self, value: float) -> None:
        self._push.set_ratio(check_ratio(number(value, "ratio"), f"ratio={value!r}"))

    @property
    def channels(self) -> int:
        return self._push.channels

    def __repr__(self) -> str:
        return f"quilvane.Resampler({self.converter.name.lower()!r}, channels={self.channels})"


class CallbackResampler(_Named, Generic[_Sample]):
    """A stream that asks ``supply()`` for input as it converts (pull mode).

    ``supply()`` returns the next chunk (1-D for one channel, or frames x
    channels, any supported dtype), or None or an empty array at the end;
    StopIteration from it (``next()`` on a spent iterator) is the end too.
    A chunk is read in place: keep it unchanged until ``supply()`` is called
    again. ``read(frames, ratio)`` returns up to ``frames`` frames, fewer
    only at the end of the input; after the end, ``supply()`` is asked again
    on every read. An exception raised by ``supply()`` comes out of
    ``read()`` and loses nothing: the frames made before it come first from
    the next read, which asks ``supply()`` again.

    Results are 1-D for one channel, frames x channels otherwise, of
    ``dtype``. Not for two threads at once, as with Resampler.
    """

    @overload
    def __init__(
        self: "CallbackResampler[np.float32]",
        supply: Callable[[], Any],
        converter: ConverterLike = ...,
        channels: int = ...,
    ) -> None: ...
    @overload
    def __init__(
        self, supply: Callable[[], Any], converter: ConverterLike = ..., channels: int = ..., *, dtype: Type[_Sample]
    ) -> None: ...
    @overload
    def __init__(
        self: "CallbackResampler[Any]",
        supply: Callable[[], Any],
        converter: ConverterLike = ...,
        channels: int = ...,
        *,
        dtype: Any,
    ) -> None: ...

    def __init__(
        self,
        supply: Callable[[], Any],
        converter: ConverterLike = "best",
        channels: int = 1,
        *,
        dtype: Any = np.float32,
    ) -> None:
        if not callable(supply):
            raise TypeError(f"supply must be callable, not {type(supply).__name__}")
        usage = _NOT_RATES.format(cls="CallbackResampler", converter=converter, channels=channels, call="read()")
        self._converter_id = converter_id(converter, usage)
        count = _channel_count(channels)
        check_channels(self._converter_id, count)
        self._layout = stream_layout(dtype, count)

        def next_chunk() -> Optional[npt.NDArray[Any]]:
            try:
                chunk = supply()
            except StopIteration:
                # Left to go on, it would leave read() half-way and end
                # whatever loop the caller reads in, with no frames lost
                # but none given either; the iterator's end is the input's.
                return None
            if chunk is None:
                return None
            block, _ = stream_frames(chunk, count, "the chunk from supply()")
            return block if len(block) else None

        self._pull = _quilvane.PullConverter(next_chunk, self._converter_id, count)

    def read(self, frames: int, ratio: float) -> npt.NDArray[_Sample]:
        """Converts up to ``frames`` frames at ``ratio`` (output rate / input
        rate), asking ``supply()`` for input as it goes.

        Returns an array of the stream's ``dtype``, 1-D for one channel or
        frames x channels, with ``frames`` frames unless the input ended:
        fewer, or none once the stream is drained. ``read(0, ratio)`` gives
        an empty array and asks nothing of ``supply()``. A new ratio ramps
        from the one in force across the frames asked for. An exception
        from ``supply()`` comes out of here and loses nothing.
        """
        frames = integer(frames, "frames")
        if frames < 0:
            raise Error(f"frames must be 0 or more, not {frames}")
        ratio = check_ratio(number(ratio, "ratio"), f"ratio={ratio!r}")
        return from_frames(self._pull.read(frames, ratio), self._layout)

    def reset(self) -> None:
        """Forgets the stream and any pending input; the next read asks
        ``supply()`` again."""
        self._pull.reset()

    @property
    def channels(self) -> int:
        return self._pull.channels

    def __repr__(self) -> str:
        return f"quilvane.CallbackResampler({self.converter.name.lower()!r}, channels={self.channels})"
