#!/usr/bin/env python3
"""Times dask_resample.py's cluster run against its serial run, on a corpus
where the conversion outweighs the file work.

    dask_timing.py                                   # 24 one-minute stereo files, 4 workers
    dask_timing.py --files 48 --workers 8 --rate 96000 --converter best

The corpus is made in a temporary folder: stereo 16-bit WAV files at
44100 Hz of tones and noise, converted to --rate. Reading and writing such
files takes a few milliseconds a minute of sound, converting them with the
best converter a quarter of a second at 96000 Hz, so a run over many files
is mostly conversion and spreads over the workers. The cluster's time is
shown with and without its start, and its output is checked to be the
serial run's, byte for byte.
"""

import argparse
import filecmp
import os
import sys
import tempfile
import time
from typing import List, Optional

import numpy as np
import soundfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import dask_resample  # noqa: E402

import quilvane  # noqa: E402

IN_RATE = 44100


def make_corpus(folder: str, files: int, seconds: float) -> None:
    rng = np.random.default_rng(11)
    frames = int(seconds * IN_RATE)
    t = np.arange(frames)[:, None] / IN_RATE
    for index in range(files):
        tones = np.sin(2 * np.pi * t * (110.0 * (1 + index % 7) + np.array([0.0, 3.0])))
        samples = 0.4 * tones + 0.05 * rng.standard_normal((frames, 2))
        soundfile.write(os.path.join(folder, f"take{index:03d}.wav"), samples, IN_RATE, subtype="PCM_16")


def conversion_alone(folder: str, rate: int, converter: str) -> float:
    """The seconds that quilvane.resample takes over the whole corpus, the
    files already in memory: the part of the work that the workers share."""
    total = 0.0
    for name in dask_resample.sound_files(folder):
        samples, _ = soundfile.read(os.path.join(folder, name), dtype="int16", always_2d=True)
        started = time.perf_counter()
        quilvane.resample(samples, IN_RATE, rate, converter, axis=0)
        total += time.perf_counter() - started
    return total


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--files", type=int, default=24)
    parser.add_argument("--seconds", type=float, default=60.0, help="the length of each file")
    parser.add_argument("--workers", type=int, default=4)
    parser.add_argument("--rate", type=int, default=96000, help="the output rate (input: 44100 Hz)")
    parser.add_argument("-c", "--converter", default="best")
    args = parser.parse_args(argv)

    from distributed import Client, LocalCluster

    with tempfile.TemporaryDirectory(prefix="dask-timing-") as root:
        corpus, serial_out, cluster_out = (os.path.join(root, name) for name in ("in", "serial", "cluster"))
        os.mkdir(corpus)
        make_corpus(corpus, args.files, args.seconds)
        # Read once first, so that neither run pays for the first read from disk.
        convert = conversion_alone(corpus, args.rate, args.converter)

        started = time.perf_counter()
        serial = dask_resample.resample_folder(corpus, serial_out, args.rate, args.converter)
        serial_seconds = time.perf_counter() - started

        # The workers import dask_resample by name, as this process did.
        os.environ["PYTHONPATH"] = os.pathsep.join(filter(None, [HERE, os.environ.get("PYTHONPATH")]))
        started = time.perf_counter()
        cluster = LocalCluster(host="127.0.0.1", n_workers=args.workers, threads_per_worker=1,
                               processes=True, dashboard_address=None)
        client = Client(cluster)
        client.wait_for_workers(args.workers)
        start_seconds = time.perf_counter() - started
        try:
            started = time.perf_counter()
            spread = dask_resample.resample_folder(corpus, cluster_out, args.rate, args.converter, client)
            cluster_seconds = time.perf_counter() - started
        finally:
            client.close()
            cluster.close()

        names = dask_resample.sound_files(corpus)
        _, mismatch, errors = filecmp.cmpfiles(serial_out, cluster_out, names, shallow=False)
        failed = [r for r in serial + spread if "error" in r]

    minutes = args.files * args.seconds / 60
    print(f"corpus: {args.files} stereo 16-bit files of {args.seconds:g} s at {IN_RATE} Hz"
          f" ({minutes:g} min of sound) -> {args.rate} Hz, converter {args.converter}")
    print(f"conversion alone, files in memory:  {convert:7.2f} s")
    print(f"serial run:                         {serial_seconds:7.2f} s")
    print(f"cluster start, {args.workers} workers:           {start_seconds:7.2f} s")
    print(f"cluster run:                        {cluster_seconds:7.2f} s"
          f"   {serial_seconds / cluster_seconds:.2f}x the serial run's speed")
    print(f"cluster start and run:              {start_seconds + cluster_seconds:7.2f} s"
          f"   {serial_seconds / (start_seconds + cluster_seconds):.2f}x")
    if mismatch or errors or failed:
        print(f"outputs differ: {mismatch + errors}; failed: {failed}", file=sys.stderr)
        return 1
    print("the cluster's files are the serial run's, byte for byte")
    return 0


if __name__ == "__main__":
    sys.exit(main())
