#!/usr/bin/env python3
"""Resamples one long signal held as a dask array, chunk by chunk on a
cluster, and checks it against the serial conversion of the whole signal.

    dask_long_signal.py                                  # 1 hour of stereo, 60 chunks, 4 workers
    dask_long_signal.py --minutes 10 --chunks 20 --workers 8 -c medium
    dask_long_signal.py --scheduler tcp://head:8786      # a running cluster

quilvane.resample_dask finds on the client where each output chunk starts in
the input (which needs the signal's length alone), and each worker converts
its chunk from the input it covers and the filter's reach on either side.
The result is the serial stream's to the bit. The signal here is generated
(tones and noise, float32) in the workers' memory, chunk by chunk; a real
one would come from dask.array.from_array over a memory-mapped file, say.
"""

import argparse
import sys
import time

import numpy as np

import quilvane


def generated(frames: int, channels: int, chunks: int):
    import dask.array as da

    def part(block_id, block_info=None):
        start, stop = block_info[None]["array-location"][0]
        t = np.arange(start, stop)[:, None]
        rng = np.random.default_rng(start)
        tones = 0.4 * np.sin(2 * np.pi * t * (0.011 + 0.017 * np.arange(channels)))
        return (tones + 0.05 * rng.standard_normal((stop - start, channels))).astype(np.float32)

    size = -(-frames // chunks)
    return da.map_blocks(part, dtype=np.float32, chunks=((size,) * (frames // size) + ((frames % size,) if frames % size else ()),
                                                         (channels,)))


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--minutes", type=float, default=60.0)
    parser.add_argument("--rate-in", type=int, default=44100)
    parser.add_argument("--rate", type=int, default=48000)
    parser.add_argument("--channels", type=int, default=2)
    parser.add_argument("--chunks", type=int, default=60)
    parser.add_argument("--workers", type=int, default=4)
    parser.add_argument("-c", "--converter", default="best")
    parser.add_argument("--scheduler", help="address of a running cluster (default: a LocalCluster here)")
    parser.add_argument("--no-check", action="store_true", help="skip the serial run and the comparison")
    args = parser.parse_args(argv)

    from distributed import Client, LocalCluster

    frames = int(args.minutes * 60 * args.rate_in)
    if args.scheduler:
        client, cluster = Client(args.scheduler), None
    else:
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, host="127.0.0.1", dashboard_address=None)
        client = Client(cluster)
    try:
        x = generated(frames, args.channels, args.chunks).persist()
        x.sum().compute()  # the input in the workers' memory before the clock starts
        start = time.perf_counter()
        y = quilvane.resample_dask(x, args.rate_in, args.rate, args.converter).persist()
        y.sum().compute()
        cluster_seconds = time.perf_counter() - start
        print(f"{frames} frames in {args.chunks} chunks on {len(client.scheduler_info()['workers'])} workers: "
              f"{cluster_seconds:.2f} s")
        if args.no_check:
            return 0
        whole = x.compute()
        start = time.perf_counter()
        serial = quilvane.resample(whole, args.rate_in, args.rate, args.converter, threads=1)
        serial_seconds = time.perf_counter() - start
        same = y.compute().tobytes() == serial.tobytes()
        print(f"serial, one thread: {serial_seconds:.2f} s; the same bytes: {'yes' if same else 'NO'}")
        return 0 if same else 1
    finally:
        client.close()
        if cluster is not None:
            cluster.close()


if __name__ == "__main__":
    sys.exit(main())
