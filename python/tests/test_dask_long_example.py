"""The long-signal Dask example: a generated signal in uneven chunks on a
LocalCluster gives the serial conversion's bytes."""

import os
import subprocess
import sys

import pytest

pytest.importorskip("distributed")

EXAMPLE = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                       "examples", "python", "dask_long_signal.py")


def test_the_example_gives_the_serial_bytes():
    done = subprocess.run([sys.executable, EXAMPLE, "--minutes", "0.2", "--chunks", "7", "--workers", "2",
                           "-c", "medium"], capture_output=True, text=True, timeout=180)
    assert done.returncode == 0, done.stdout + done.stderr
    assert "the same bytes: yes" in done.stdout
