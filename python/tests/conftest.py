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


def exact_frames(frames: int, in_rate: int, out_rate: int) -> int:
    """round(frames x out_rate / in_rate) with halves rounded up, in whole
    numbers: the length that resample() gives by default."""
    return (2 * frames * out_rate + in_rate) // (2 * in_rate)


def cut_to(block: np.ndarray, frames: int) -> np.ndarray:
    """A whole stream's frames x channels cut to `frames`, or filled up with
    silent frames."""
    if len(block) >= frames:
        return block[:frames]
    return np.concatenate([block, np.zeros((frames - len(block), block.shape[1]), block.dtype)])
