import os
import sys

import numpy as np
import pytest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from c_library import CLibrary, library_path  # noqa: E402


@pytest.fixture(scope="session")
def clib() -> CLibrary:
    return CLibrary(library_path())


def make_signal(frames: int, channels: int, seed: int = 7) -> np.ndarray:
    """Frames x channels float32: a different tone in each channel plus
    noise, so that channels cannot be swapped or mixed unnoticed."""
    rng = np.random.default_rng(seed)
    t = np.arange(frames)[:, None]
    tones = 0.5 * np.sin(2 * np.pi * t * (0.013 + 0.021 * np.arange(channels)))
    return (tones + 0.1 * rng.standard_normal((frames, channels))).astype(np.float32)
