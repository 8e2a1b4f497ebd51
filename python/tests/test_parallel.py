"""One signal on several threads, and chunk by chunk on a Dask cluster: the
bits of the serial stream (resample with threads=1, which test_bits.py
holds to the C library's) for every thread count, chunking and converter,
the last frames included."""

import numpy as np
import pytest

import quilvane
from conftest import make_signal

# converter, channels, in rate, out rate, frames, dtype
CASES = [
    ("best", 2, 44100, 48000, 30000, np.float32),
    ("medium", 1, 48000, 16000, 50000, np.float32),
    ("fastest", 5, 44100, 96000, 20000, np.float32),
    ("fastest", 2, 96000, 375, 100000, np.float32),   # 1/256
    ("fastest", 1, 375, 96000, 300, np.float32),      # 256
    ("medium", 2, 44100, 44101, 40000, np.int16),
    ("fastest", 3, 44101, 44100, 40000, np.float64),
    ("fastest", 2, 44100, 48000, 0, np.float32),
    ("fastest", 2, 44100, 48000, 1, np.float32),
    ("linear", 2, 44100, 16000, 20000, np.float32),
    ("zoh", 1, 16000, 44100, 20000, np.float32),
]


def signal(channels, frames, dtype, seed=1):
    x = make_signal(frames, channels, seed=seed) if frames > 0 else np.zeros((0, channels), np.float32)
    if dtype == np.int16:
        return np.round(x * 32767).astype(np.int16)
    x = x.astype(dtype)
    return x[:, 0].copy() if channels == 1 else x


def same_bits(a, b):
    return a.dtype == b.dtype and a.shape == b.shape and a.tobytes() == b.tobytes()


@pytest.mark.parametrize("conv, channels, rate_in, rate_out, frames, dtype", CASES)
def test_every_thread_count_gives_the_serial_bits(conv, channels, rate_in, rate_out, frames, dtype):
    x = signal(channels, frames, dtype)
    # Frames x channels said outright: a frame of two channels reads either way.
    serial = quilvane.resample(x, rate_in, rate_out, conv, axis=0, threads=1)
    for threads in (2, 3, 8, 16, None):
        got = quilvane.resample(x, rate_in, rate_out, conv, axis=0, threads=threads)
        assert same_bits(got, serial), f"{threads} threads"


def test_time_along_the_second_axis_on_threads():
    x = np.ascontiguousarray(signal(3, 20000, np.float32).T)
    assert same_bits(quilvane.resample(x, 44100, 48000, "fastest", axis=1, threads=4),
                     quilvane.resample(x, 44100, 48000, "fastest", axis=1, threads=1))


@pytest.mark.parametrize("threads", [0, -1, 1025, 2.0, True])
def test_bad_thread_counts_are_refused(threads):
    with pytest.raises((quilvane.Error, TypeError)):
        quilvane.resample(np.zeros(10, np.float32), 44100, 48000, threads=threads)


def test_a_bad_ratio_is_refused_on_threads_as_on_one():
    x = np.zeros(100, np.float32)
    for threads in (1, 4):
        with pytest.raises(quilvane.Error):
            quilvane.resample(x, 1, 1000, "fastest", threads=threads)


da = pytest.importorskip("dask.array")
distributed = pytest.importorskip("distributed")


@pytest.fixture(scope="module")
def cluster_client():
    # Separate processes, as on a real cluster: pieces travel pickled.
    with distributed.LocalCluster(n_workers=3, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        yield client


# converter, channels (0: 1-D), in rate, out rate, frames, chunks along time
DASK_CASES = [
    ("best", 2, 44100, 48000, 60000, 7000),
    ("medium", 0, 48000, 16000, 80000, (1, 39999, 40000)),
    ("fastest", 6, 44100, 96000, 30000, 3001),
    ("fastest", 1, 96000, 375, 120000, 5000),   # chunks shorter than the filter's reach
    ("fastest", 2, 375, 96000, 500, 7),
    ("fastest", 2, 44100, 48000, 5, 2),
]


@pytest.mark.parametrize("conv, channels, rate_in, rate_out, frames, chunks", DASK_CASES)
def test_dask_chunks_on_a_cluster_give_the_serial_bits(cluster_client, conv, channels, rate_in, rate_out,
                                                        frames, chunks):
    x = signal(max(channels, 1), frames, np.float32, seed=5)
    if channels == 0:
        x = x[:, 0].copy() if x.ndim == 2 else x
    lazy = da.from_array(x, chunks=(chunks,) + x.shape[1:])
    # Both lengths: the stream's every frame, and the exact length, which
    # drops the stream's last frame or adds a silent one.
    for length in ("exact", "all"):
        got = quilvane.resample_dask(lazy, rate_in, rate_out, conv, length=length).compute()
        assert same_bits(got, quilvane.resample(x, rate_in, rate_out, conv, axis=0, length=length, threads=1)), length


def test_dask_float64_comes_back_as_resample_gives_it(cluster_client):
    x = signal(2, 20000, np.float64)
    got = quilvane.resample_dask(da.from_array(x, chunks=(3000, 2)), 44100, 48000, "fastest").compute()
    assert same_bits(got, quilvane.resample(x, 44100, 48000, "fastest", threads=1))


def test_dask_refuses_what_it_does_not_convert():
    x = da.zeros((100, 2), chunks=(10, 2), dtype=np.float32)
    with pytest.raises(quilvane.Error):
        quilvane.resample_dask(x, 44100, 48000, "linear")
    with pytest.raises(quilvane.Error):
        quilvane.resample_dask(x.astype(np.int16), 44100, 48000)
    with pytest.raises(TypeError):
        quilvane.resample_dask(np.zeros(10, np.float32), 44100, 48000)


@pytest.mark.parametrize(
    "shape, chunks, message",
    [
        # Channels first, as many hold their signals: the message names the layout.
        ((2, 5000), (2, 1000), r"reads as 2 frames of 5000 channels: resample_dask takes frames x channels"),
        # Frames x channels, but more channels than the sinc converters take.
        ((500, 129), (100, 129), r"at most 128 channels, not 129"),
    ],
)
def test_dask_refuses_a_layout_it_would_misread_in_words(shape, chunks, message):
    x = da.zeros(shape, chunks=chunks, dtype=np.float32)
    with pytest.raises(quilvane.Error, match=message):
        quilvane.resample_dask(x, 44100, 48000)
