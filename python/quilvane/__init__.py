"""quilvane: sample-rate conversion of float audio, with numpy.

    y = quilvane.resample(x, 44100, 48000)                # a whole signal
    r = quilvane.Resampler("medium", channels=2)          # a stream, chunk by chunk
    c = quilvane.CallbackResampler(supply, "fastest")     # a stream that pulls its input
    d = quilvane.resample_dask(long_dask_array, 44100, 48000)   # chunk by chunk on a cluster

The output is the C library's to the bit. Conversions release the GIL.
"""

from . import _quilvane
from ._converters import Converter, ConverterInfo, converters
from ._errors import Error
from ._streams import CallbackResampler, Resampler
from ._dask import resample_dask
from ._whole import resample, simple

__all__ = [
    "CallbackResampler",
    "Converter",
    "ConverterInfo",
    "Error",
    "RATIO_MAX",
    "RATIO_MIN",
    "Resampler",
    "converters",
    "resample",
    "resample_dask",
    "simple",
    "version",
]

__version__: str = _quilvane.VERSION_STRING
RATIO_MIN: float = _quilvane.RATIO_MIN
RATIO_MAX: float = _quilvane.RATIO_MAX


def version() -> str:
    """The C library's version text."""
    return _quilvane.version()
