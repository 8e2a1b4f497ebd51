"""The package's one exception class."""

from typing import Optional


class Error(ValueError):
    """A conversion that cannot be done.

    ``code`` is the library's error code and ``str(error)`` its exact message
    when the library's own check refused the call (a ratio out of range, a
    bad converter number, a channel count the converter does not take);
    errors that the Python layer finds itself (an unsupported dtype or
    shape, a bad rate, an unknown converter name) have ``code`` None.
    """

    def __init__(self, message: str, code: Optional[int] = None) -> None:
        super().__init__(message)
        self.message = message
        self.code = code

    def __reduce__(self):  # type: ignore[no-untyped-def]
        # Pickled with its code, so it crosses process boundaries (Dask) whole.
        return (type(self), (self.message, self.code))
