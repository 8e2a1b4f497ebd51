"""Converters by name, number or enum member."""

import enum
import operator
from typing import List, Literal, NamedTuple, Optional, Union

from . import _quilvane
from ._errors import Error


class Converter(enum.IntEnum):
    """The library's converters; the values are its converter ids."""

    BEST = 0
    MEDIUM = 1
    FASTEST = 2
    ZOH = 3
    LINEAR = 4


# The names spelled in words from the library's one table of converter names
# (the ids it also lists are ints here); a test keeps the two in step.
ConverterName = Literal["best", "medium", "fastest", "zoh", "linear", "sinc-best", "sinc-medium", "sinc-fastest", "hold"]
# Names are also taken in any case ("Best"); a type checker knows the lower-case ones.
ConverterLike = Union[Converter, ConverterName, int]

_BY_NAME = {name: Converter(number) for name, number in _quilvane.CONVERTER_ALIASES}
_KNOWN = (
    ", ".join(repr(name) for name in _BY_NAME if not name.isdigit())
    + f", or {int(min(Converter))} to {int(max(Converter))}"
)

# The band-limited converters keep one accumulator per channel in a fixed
# array of this size; the library refuses more with its ">= 1" message.
SINC_CHANNELS_MAX = 128
_CODE_BAD_CONVERTER = 10
_CODE_CHANNELS = 11


class ConverterInfo(NamedTuple):
    converter: Converter
    key: str  # the name that selects it, e.g. "best"
    name: str  # the library's name
    description: str  # the library's description


def converter_id(converter: ConverterLike, usage: Optional[str] = None) -> int:
    """The library's id for a converter given by name, number or member.

    A number that names no converter is refused with the library's code and
    message, followed by what was given and what is taken; ``usage``, where
    given, adds what the caller's arguments are.
    """
    if isinstance(converter, str):
        member = _BY_NAME.get(converter.lower())
        if member is None:
            raise Error(f"unknown converter {converter!r}: expected one of {_KNOWN}")
        return int(member)
    if isinstance(converter, bool):
        raise TypeError("converter must be a name, a number or a quilvane.Converter, not a bool")
    try:
        number = operator.index(converter)
    except TypeError:
        raise TypeError(
            f"converter must be a name, a number or a quilvane.Converter, not {type(converter).__name__}"
        ) from None
    # Outside an int the library cannot be asked: such a number names no converter.
    if not -(2**31) <= number < 2**31 or _quilvane.name(number) is None:
        message = f"{_quilvane.strerror(_CODE_BAD_CONVERTER)} converter={number} is none of {_KNOWN}."
        raise Error(message + (f" {usage}" if usage else ""), _CODE_BAD_CONVERTER)
    return number


def check_channels(converter: int, channels: int) -> None:
    """Refuses a channel count above what a band-limited converter takes,
    saying so: the library's own message speaks only of the lower bound."""
    if converter in (Converter.BEST, Converter.MEDIUM, Converter.FASTEST) and channels > SINC_CHANNELS_MAX:
        raise Error(
            f"the band-limited converters ('best', 'medium', 'fastest') take at most {SINC_CHANNELS_MAX}"
            f" channels, not {channels}; 'zoh' and 'linear' take any number",
            _CODE_CHANNELS,
        )


def converters() -> List[ConverterInfo]:
    """Every converter, best first, with the library's names and descriptions."""
    return [
        ConverterInfo(
            member, _quilvane.CONVERTER_NAMES[member], _quilvane.name(member) or "", _quilvane.description(member) or ""
        )
        for member in Converter
    ]
