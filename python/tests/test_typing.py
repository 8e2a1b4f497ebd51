"""The type hints as a type checker reads them: results keep the input's
dtype, and converter names and lengths are checked by name. Needs mypy
(Debian's python3-mypy); skipped without it."""

import re

import pytest

mypy_api = pytest.importorskip("mypy.api")

PROGRAM = """
import numpy as np
import quilvane

x16 = np.zeros((10, 2), np.int16)
x64 = np.zeros(10, np.float64)
reveal_type(quilvane.resample(x16, 44100, 48000))
reveal_type(quilvane.resample(x64, 44100, 48000, "linear", axis=0, length="all"))
reveal_type(quilvane.simple(np.zeros(10, np.int32), 2.0, quilvane.Converter.ZOH))
reveal_type(quilvane.Resampler("best", 2).process(np.zeros((10, 2), np.float32), 1.0))
reveal_type(quilvane.CallbackResampler(lambda: None).read(10, 1.0))
reveal_type(quilvane.CallbackResampler(lambda: None, 2, 2, dtype=np.int16).read(10, 1.0))
quilvane.resample(x16, 44100, 48000, "sinc")
quilvane.resample(x16, 44100, 48000, length="longest")
quilvane.Resampler("fast")
"""

# What each reveal_type line must show as the result's scalar type, in order.
REVEALED = [
    "signedinteger[numpy._typing._16Bit]",
    "floating[numpy._typing._64Bit]",
    "signedinteger[numpy._typing._32Bit]",
    "floating[numpy._typing._32Bit]",
    "floating[numpy._typing._32Bit]",
    "signedinteger[numpy._typing._16Bit]",
]
REFUSED = ['"sinc"', '"longest"', '"fast"']


def test_type_checker_sees_dtypes_and_names(tmp_path):
    program = tmp_path / "uses_quilvane.py"
    program.write_text(PROGRAM.lstrip())
    out, err, _ = mypy_api.run([str(program), "--cache-dir", str(tmp_path / "cache"), "--no-error-summary"])
    assert err == "", err
    lines = PROGRAM.lstrip().splitlines()
    revealed = [line for line in out.splitlines() if "Revealed type" in line]
    assert [line.split('"')[1] for line in revealed] == [
        f"numpy.ndarray[Any, numpy.dtype[numpy.{scalar}]]" for scalar in REVEALED
    ], out
    refused = {int(found.group(1)) for found in re.finditer(r":(\d+): error:", out)}
    assert refused == {n + 1 for n, line in enumerate(lines) if any(word in line for word in REFUSED)}, out
