"""Converters by name, number or enum member."""

import enum
import operator
from typing import List, NamedTuple, Union

from . import _quilvane


class Converter(enum.IntEnum):
    """The library's converters; the values are its converter ids."""

    BEST = 0
    MEDIUM = 1
    FASTEST = 2
    ZOH = 3
    LINEAR = 4


ConverterLike = Union[Converter, str, int]

_BY_NAME = {member.name.lower(): member for member in Converter}


class ConverterInfo(NamedTuple):
    converter: Converter
    key: str  # the name that selects it, e.g. "best"
    name: str  # the library's name
    description: str  # the library's description


def converter_id(converter: ConverterLike) -> int:
    """The library's id for a converter given by name, number or member.

    Numbers are passed on as they are: the library refuses an unknown one
    with its own code and message when the converter is made.
    """
    if isinstance(converter, str):
        member = _BY_NAME.get(converter.lower())
        if member is None:
            from ._errors import Error

            known = ", ".join(repr(key) for key in _BY_NAME)
            raise Error(f"unknown converter {converter!r}: expected one of {known}, or 0 to 4")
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
    return number if -(2**31) <= number < 2**31 else -1


def converters() -> List[ConverterInfo]:
    """Every converter, best first, with the library's names and descriptions."""
    return [
        ConverterInfo(member, member.name.lower(), _quilvane.name(member) or "", _quilvane.description(member) or "")
        for member in Converter
    ]
