"""The GIL is released while converting: another Python thread keeps
running during a long conversion. No speed is asserted here (the parallel
speed-up is measured by bench/python/overhead.py)."""

import threading
import time

import numpy as np
import pytest

import quilvane
from conftest import make_signal


@pytest.fixture(scope="module")
def long_signal():
    """A stereo signal that the best converter takes at least 0.3 s to
    convert on this machine, whatever its speed."""
    frames = 1 << 16
    while True:
        x = make_signal(frames, 2)
        start = time.perf_counter()
        quilvane.resample(x, 44100, 48000, "best")
        if time.perf_counter() - start >= 0.3 or frames >= 1 << 25:
            return x
        frames *= 2


def longest_stall(work):
    """Runs work() while another thread ticks every millisecond; returns how
    long work() took and the longest gap between ticks meanwhile."""
    ticks = []
    stop = threading.Event()

    def ticker():
        while not stop.is_set():
            ticks.append(time.perf_counter())
            time.sleep(0.001)

    thread = threading.Thread(target=ticker)
    thread.start()
    time.sleep(0.02)
    start = time.perf_counter()
    work()
    end = time.perf_counter()
    stop.set()
    thread.join()
    points = [start] + [t for t in ticks if start < t < end] + [end]
    return end - start, max(b - a for a, b in zip(points, points[1:]))


def pull_everything(x):
    supplied = iter([x])
    stream = quilvane.CallbackResampler(lambda: next(supplied, None), "best", 2)
    stream.read(2 * len(x), 48000 / 44100)


ENTRY_POINTS = {
    "resample": lambda x: quilvane.resample(x, 44100, 48000, "best"),
    "resample on one thread": lambda x: quilvane.resample(x, 44100, 48000, "best", threads=1),
    "simple": lambda x: quilvane.simple(x, 48000 / 44100, "best"),
    "Resampler.process": lambda x: quilvane.Resampler("best", 2).process(x, 48000 / 44100, end=True),
    "CallbackResampler.read": pull_everything,
}


@pytest.mark.parametrize("entry", ENTRY_POINTS)
def test_other_threads_run_during_a_conversion(long_signal, entry):
    took, stall = longest_stall(lambda: ENTRY_POINTS[entry](long_signal))
    # Held, the GIL would stop the ticker for the whole conversion; released,
    # it stops it for a switch interval or so. Half the time leaves a wide
    # margin for a loaded machine.
    assert stall < took / 2, f"another thread stalled {stall:.3f} s of a {took:.3f} s conversion"


def test_separate_objects_in_threads_give_the_serial_bits():
    signals = [make_signal(20000, 2, seed=s) for s in range(4)]
    serial = [quilvane.resample(x, 44100, 48000, "medium") for x in signals]
    parallel = [None] * len(signals)

    def convert(i):
        stream = quilvane.Resampler("medium", 2)
        parallel[i] = np.concatenate([stream.process(signals[i][:7000], 48000 / 44100),
                                      stream.process(signals[i][7000:], 48000 / 44100, end=True)])

    threads = [threading.Thread(target=convert, args=(i,)) for i in range(len(signals))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for got, expected in zip(parallel, serial):
        assert np.array_equal(got, expected)


def test_one_object_in_two_threads_is_refused():
    inside, tried = threading.Event(), threading.Event()
    outcome = {}

    def supply():
        if not inside.is_set():
            inside.set()
            tried.wait(10)
        return None

    stream = quilvane.CallbackResampler(supply, "linear")

    def second():
        inside.wait(10)
        try:
            stream.read(10, 1.0)
        except RuntimeError as error:
            outcome["error"] = str(error)
        tried.set()

    thread = threading.Thread(target=second)
    thread.start()
    stream.read(10, 1.0)  # the supply function holds this read open
    thread.join()
    assert "already in use" in outcome.get("error", "")
