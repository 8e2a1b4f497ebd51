"""The one ratio check, with a message that shows what the caller passed."""

from . import _quilvane
from ._errors import Error

_CODE_RATIO_RANGE = 6


def check_ratio(ratio: float, given: str) -> float:
    """``ratio`` when the library takes it; otherwise the library's code and
    message, followed by ``given``: the caller's own values (the two rates,
    say), which a ratio alone would hide."""
    if not _quilvane.is_valid_ratio(ratio):
        raise Error(f"{_quilvane.strerror(_CODE_RATIO_RANGE)} Given {given}.", _CODE_RATIO_RANGE)
    return ratio
