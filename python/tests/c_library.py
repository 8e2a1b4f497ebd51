"""The C library itself, through ctypes: the reference that the package's
output must equal to the bit. It is built from this checkout by CMake, so
the comparison follows the library as it changes."""

import ctypes
import math
import os
import subprocess
from typing import List, Optional, Sequence, Tuple

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class SRC_DATA(ctypes.Structure):
    _fields_ = [
        ("data_in", ctypes.c_void_p),
        ("data_out", ctypes.c_void_p),
        ("in_frames", ctypes.c_long),
        ("out_frames", ctypes.c_long),
        ("in_frames_used", ctypes.c_long),
        ("out_frames_made", ctypes.c_long),
        ("end_of_input", ctypes.c_int),
        ("ratio", ctypes.c_double),
    ]


FEED = ctypes.CFUNCTYPE(ctypes.c_long, ctypes.c_void_p, ctypes.POINTER(ctypes.POINTER(ctypes.c_float)))


def library_path() -> str:
    """QUILVANE_C_LIBRARY, or the shared library built here from this checkout."""
    given = os.environ.get("QUILVANE_C_LIBRARY")
    if given:
        return given
    build = os.path.join(ROOT, "build", "python", "clib")
    subprocess.run(
        ["cmake", "-S", ROOT, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
         "-DQUILVANE_BUILD_TESTS=OFF", "-DQUILVANE_BUILD_TOOLS=OFF"],
        check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "--target", "quilvane", "-j", "6"], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(build, "libquilvane.so")


def _pointer(block: np.ndarray, offset_frames: int = 0) -> int:
    return block.ctypes.data + offset_frames * block.shape[1] * 4


class CLibrary:
    def __init__(self, path: str) -> None:
        lib = ctypes.CDLL(path)
        lib.src_new.restype = ctypes.c_void_p
        lib.src_new.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
        lib.src_callback_new.restype = ctypes.c_void_p
        lib.src_callback_new.argtypes = [FEED, ctypes.c_int, ctypes.c_int, ctypes.POINTER(ctypes.c_int),
                                         ctypes.c_void_p]
        lib.src_delete.restype = ctypes.c_void_p
        lib.src_delete.argtypes = [ctypes.c_void_p]
        lib.src_process.argtypes = [ctypes.c_void_p, ctypes.POINTER(SRC_DATA)]
        lib.src_simple.argtypes = [ctypes.POINTER(SRC_DATA), ctypes.c_int, ctypes.c_int]
        lib.src_set_ratio.argtypes = [ctypes.c_void_p, ctypes.c_double]
        lib.src_callback_read.restype = ctypes.c_long
        lib.src_callback_read.argtypes = [ctypes.c_void_p, ctypes.c_double, ctypes.c_long, ctypes.c_void_p]
        lib.src_strerror.restype = ctypes.c_char_p
        lib.src_get_name.restype = ctypes.c_char_p
        lib.src_get_description.restype = ctypes.c_char_p
        lib.src_get_version.restype = ctypes.c_char_p
        for name in ("src_short_to_float_array", "src_float_to_short_array",
                     "src_int_to_float_array", "src_float_to_int_array"):
            getattr(lib, name).argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int]
        self.lib = lib

    def strerror(self, code: int) -> str:
        return self.lib.src_strerror(code).decode()

    def _new(self, converter: int, channels: int) -> int:
        error = ctypes.c_int()
        state = self.lib.src_new(converter, channels, ctypes.byref(error))
        assert state, f"src_new failed with code {error.value}"
        return state

    def _process(self, state: int, block: np.ndarray, ratio: float, end: bool, room: int) -> List[np.ndarray]:
        """One chunk as the package converts it: calls with `room` frames each
        until the chunk is used up and a call leaves room (or, at the end,
        until a call makes nothing)."""
        channels = block.shape[1]
        pieces = []
        used = 0
        frames = len(block)
        keep = np.zeros((1, channels), np.float32)  # a valid address for an empty input
        while True:
            out = np.empty((room, channels), np.float32)
            left = frames - used
            data = SRC_DATA(_pointer(block, used) if left else keep.ctypes.data, out.ctypes.data,
                            left, room, 0, 0, int(end), ratio)
            code = self.lib.src_process(state, ctypes.byref(data))
            assert code == 0, self.strerror(code)
            used += data.in_frames_used
            pieces.append(out[:data.out_frames_made].copy())
            if used == frames and (data.out_frames_made == 0 if end else data.out_frames_made < room):
                return pieces

    def stream(self, block: np.ndarray, converter: int, chunks: Sequence[Tuple[int, float]],
               set_ratio_before: Optional[dict] = None) -> np.ndarray:
        """A stream in push mode: chunks of (frames, ratio), the last one
        ending the input, each given the room the package gives it."""
        state = self._new(converter, block.shape[1])
        pieces = []
        start = 0
        last = None
        try:
            for index, (frames, ratio) in enumerate(chunks):
                if set_ratio_before and index in set_ratio_before:
                    last = set_ratio_before[index]
                    assert self.lib.src_set_ratio(state, last) == 0
                room = math.ceil(frames * max(ratio if last is None else last, ratio)) + 64
                end = index == len(chunks) - 1
                pieces += self._process(state, block[start:start + frames], ratio, end, room)
                start += frames
                last = ratio
        finally:
            self.lib.src_delete(state)
        return np.concatenate(pieces) if pieces else np.zeros((0, block.shape[1]), np.float32)

    def whole(self, block: np.ndarray, ratio: float, converter: int) -> np.ndarray:
        """The whole signal as one stream, drained to the end."""
        return self.stream(block, converter, [(len(block), ratio)])

    def simple(self, block: np.ndarray, ratio: float, converter: int, room: int) -> np.ndarray:
        out = np.empty((room, block.shape[1]), np.float32)
        keep = np.zeros((1, block.shape[1]), np.float32)
        data = SRC_DATA(block.ctypes.data if len(block) else keep.ctypes.data, out.ctypes.data,
                        len(block), room, 0, 0, 0, ratio)
        code = self.lib.src_simple(ctypes.byref(data), converter, block.shape[1])
        assert code == 0, self.strerror(code)
        return out[:data.out_frames_made].copy()

    def pull(self, chunks: Sequence[np.ndarray], converter: int, reads: Sequence[Tuple[int, float]],
             calls: Optional[List[int]] = None) -> List[np.ndarray]:
        """Pull mode: the supply function hands out the chunks in turn, then
        ends the input; returns what each read gave. ``calls``, where given,
        gets the number of supply calls after each read."""
        channels = chunks[0].shape[1]
        queue = list(chunks)
        held: List[np.ndarray] = []
        fed = [0]

        def feed(_, data):  # type: ignore[no-untyped-def]
            fed[0] += 1
            if not queue:
                return 0
            chunk = np.ascontiguousarray(queue.pop(0))
            held.append(chunk)  # stays readable until the stream is deleted
            data[0] = ctypes.cast(chunk.ctypes.data, ctypes.POINTER(ctypes.c_float))
            return len(chunk)

        callback = FEED(feed)
        error = ctypes.c_int()
        state = self.lib.src_callback_new(callback, converter, channels, ctypes.byref(error), None)
        assert state, f"src_callback_new failed with code {error.value}"
        results = []
        try:
            for frames, ratio in reads:
                out = np.empty((frames, channels), np.float32)
                got = self.lib.src_callback_read(state, ratio, frames, out.ctypes.data)
                results.append(out[:got].copy())
                if calls is not None:
                    calls.append(fed[0])
        finally:
            self.lib.src_delete(state)
        return results

    def _helper(self, name: str, samples: np.ndarray, dtype: type) -> np.ndarray:
        samples = np.ascontiguousarray(samples)
        out = np.empty(samples.shape, dtype)
        getattr(self.lib, name)(samples.ctypes.data, out.ctypes.data, samples.size)
        return out

    def short_to_float(self, samples: np.ndarray) -> np.ndarray:
        return self._helper("src_short_to_float_array", samples.astype(np.int16), np.float32)

    def float_to_short(self, samples: np.ndarray) -> np.ndarray:
        return self._helper("src_float_to_short_array", samples.astype(np.float32), np.int16)

    def int_to_float(self, samples: np.ndarray) -> np.ndarray:
        return self._helper("src_int_to_float_array", samples.astype(np.int32), np.float32)

    def float_to_int(self, samples: np.ndarray) -> np.ndarray:
        return self._helper("src_float_to_int_array", samples.astype(np.float32), np.int32)
