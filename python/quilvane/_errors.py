"""The package's one exception class."""

from typing import Optional


class Error(ValueError):
    """A conversion that cannot be done.

    ``code`` is the library's error code where the call is one that the
    library refuses (a ratio out of range, a bad converter number, a channel
    count the converter does not take). The message is then the library's
    own, followed by what was passed (the rates behind a ratio, say) where
    that helps; for more than 128 channels on a band-limited converter it
    says so, as the library's text speaks only of the lower bound. Errors
    that the Python layer finds itself (an unsupported dtype or shape, a
    bad rate or length, an unknown converter name, an array that looks
    channels-first) have ``code`` None.
    """

    def __init__(self, message: str, code: Optional[int] = None) -> None:
        super().__init__(message)
        self.message = message
        self.code = code

    def __reduce__(self):  # type: ignore[no-untyped-def]
        # Pickled with its code, so it crosses process boundaries (Dask) whole.
        return (type(self), (self.message, self.code))
