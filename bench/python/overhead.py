#!/usr/bin/env python3
"""The Python package against the C library on one-second blocks, and the
speed-up of converting in several threads at once. It only reports.

    overhead.py --c-library LIBQUILVANE --c-timer LIBBLOCK_TIMER [--rounds N]
    overhead.py --threads N

Each block is converted by the C library (timed inside C, see
block_timer.c) and by the package in turn, on the same data and in
alternating order, so that a change in the machine's load and the traces
that one leaves in the caches fall on both alike; the overhead is the
median of the differences of the pairs. Run it pinned (scripts/bench-python does):
the blocks on one core, the threads part on as many cores as threads.
"""

import argparse
import ctypes
import math
import statistics
import threading
import time
from typing import Callable

import numpy as np

import quilvane

IN_RATE, OUT_RATE = 44100, 48000
RATIO = OUT_RATE / IN_RATE
BLOCKS = 6  # per stream; the first, which fills the filter, is not counted


def noise(frames: int, channels: int, seed: int = 1) -> np.ndarray:
    """White noise at about -10 dBFS."""
    return (0.3 * np.random.default_rng(seed).uniform(-1, 1, (frames, channels))).astype(np.float32)


class CTimer:
    def __init__(self, library: str, timer: str) -> None:
        self.lib = ctypes.CDLL(library, mode=ctypes.RTLD_GLOBAL)
        self.lib.src_new.restype = ctypes.c_void_p
        self.lib.src_new.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
        self.lib.src_delete.argtypes = [ctypes.c_void_p]
        self.timer = ctypes.CDLL(timer)
        args = [ctypes.c_void_p, ctypes.c_long, ctypes.c_int, ctypes.c_double, ctypes.c_void_p, ctypes.c_long]
        self.timer.time_chunk.restype = ctypes.c_double
        self.timer.time_chunk.argtypes = [ctypes.c_void_p] + args
        self.timer.time_whole.restype = ctypes.c_double
        self.timer.time_whole.argtypes = [ctypes.c_int] + args


def pairs(c: CTimer, converter: quilvane.Converter, channels: int, rounds: int, frames: int = IN_RATE,
          blocks_per_stream: int = BLOCKS):
    """(C ns, Python ns) per block: streams, then whole one-block streams."""
    signal = noise(frames * blocks_per_stream, channels)
    blocks = [np.ascontiguousarray(signal[i * frames:(i + 1) * frames]) for i in range(blocks_per_stream)]
    given = [b[:, 0].copy() for b in blocks] if channels == 1 else blocks
    room = math.ceil(frames * RATIO) + 64
    out = np.empty((room, channels), np.float32)
    stream_pairs, whole_pairs = [], []
    for round_ in range(rounds):
        state = c.lib.src_new(int(converter), channels, None)
        stream = quilvane.Resampler(converter, channels)

        def c_chunk(block=None):
            return c.timer.time_chunk(state, block.ctypes.data, frames, channels, RATIO, out.ctypes.data, room)

        def py_chunk(mine=None):
            start = time.perf_counter_ns()
            stream.process(mine, RATIO)
            return time.perf_counter_ns() - start

        def c_whole(block=None):
            return c.timer.time_whole(int(converter), block.ctypes.data, frames, channels, RATIO,
                                      out.ctypes.data, room)

        def py_whole(mine=None):
            start = time.perf_counter_ns()
            quilvane.resample(mine, IN_RATE, OUT_RATE, converter, threads=1)
            return time.perf_counter_ns() - start

        for index, (block, mine) in enumerate(zip(blocks, given)):
            # Whichever runs second finds the first's traces in the caches:
            # the order alternates, so that this falls on both alike.
            c_first = (round_ + index) % 2 == 0
            for c_run, py_run, into in ((c_chunk, py_chunk, stream_pairs), (c_whole, py_whole, whole_pairs)):
                if c_first:
                    c_ns = c_run(block)
                    py_ns = py_run(mine)
                else:
                    py_ns = py_run(mine)
                    c_ns = c_run(block)
                assert c_ns >= 0
                if index > 0 or into is whole_pairs:  # a stream's first block fills the filter
                    into.append((c_ns, py_ns))
        c.lib.src_delete(state)
    return stream_pairs, whole_pairs


def summary(measured) -> str:
    c = statistics.median(p[0] for p in measured)
    py = statistics.median(p[1] for p in measured)
    extra = statistics.median(p[1] - p[0] for p in measured)
    return f"{c / 1e3:.1f} | {py / 1e3:.1f} | {extra / 1e3:+.1f} ({extra / c * 100:+.1f} %)"


def overhead_table(c: CTimer, rounds: int) -> None:
    print(f"One-second blocks ({IN_RATE} frames), {IN_RATE} -> {OUT_RATE} Hz; medians in microseconds,")
    print("the overhead the median of the differences of pairs (C and Python on the same block,")
    print("in alternating order).")
    print("stream: Resampler.process on a stream of blocks; whole: resample() of one block")
    print("(converter made, drained and deleted; the C library does the same).")
    print()
    pairs_table(lambda converter, channels: pairs(c, converter, channels, rounds))
    print()
    print("The cost of a call itself: blocks of 64 frames, where the conversion is next to nothing.")
    print()
    pairs_table(lambda converter, channels: pairs(c, converter, channels, rounds * 10, 64, 20))


def pairs_table(measure: Callable[[quilvane.Converter, int], tuple]) -> None:
    """A row per converter and channel count of what measure(converter, channels) times."""
    print("| Converter | ch | C stream | Python stream | overhead | C whole | resample() | overhead |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|")
    for converter in quilvane.Converter:
        for channels in (1, 2):
            stream_pairs, whole_pairs = measure(converter, channels)
            print(f"| {converter.name.lower()} | {channels} | {summary(stream_pairs)} | {summary(whole_pairs)} |")


def threads_speedup(threads: int) -> None:
    signals = [noise(IN_RATE * 30, 2, seed) for seed in range(threads)]

    def convert(x: np.ndarray) -> None:
        quilvane.resample(x, IN_RATE, OUT_RATE, "best", threads=1)

    convert(signals[0])
    runs = []
    for _ in range(5):
        start = time.perf_counter()
        for x in signals:
            convert(x)
        serial = time.perf_counter() - start
        workers = [threading.Thread(target=convert, args=(x,)) for x in signals]
        start = time.perf_counter()
        for w in workers:
            w.start()
        for w in workers:
            w.join()
        runs.append((serial, time.perf_counter() - start))
    serial, parallel = (statistics.median(r) for r in zip(*runs))
    print()
    print(f"{threads} threads, each resample() of its own 30 s stereo signal with best (medians of 5 runs): "
          f"{serial:.3f} s one after another, {parallel:.3f} s at once, speed-up {serial / parallel:.2f}")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--c-library", help="the C library, libquilvane.so")
    parser.add_argument("--c-timer", help="block_timer.c built as a shared library")
    parser.add_argument("--rounds", type=int, default=20, help="streams per cell (default 20)")
    parser.add_argument("--threads", type=int, default=0, help="only the threads part, with this many threads")
    args = parser.parse_args()
    if args.threads:
        threads_speedup(args.threads)
    elif args.c_library and args.c_timer:
        overhead_table(CTimer(args.c_library, args.c_timer), args.rounds)
    else:
        parser.error("give --c-library and --c-timer, or --threads")


if __name__ == "__main__":
    main()
