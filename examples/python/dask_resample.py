#!/usr/bin/env python3
"""Resamples every sound file of a folder with Dask, one file per task.

    dask_resample.py IN_DIR OUT_DIR --rate 48000                      # a LocalCluster here
    dask_resample.py IN_DIR OUT_DIR --rate 48000 --workers 8 -c medium
    dask_resample.py IN_DIR OUT_DIR --rate 48000 --scheduler tcp://head:8786   # a running cluster
    dask_resample.py IN_DIR OUT_DIR --rate 48000 --serial             # no Dask at all

Each file is read with soundfile, converted with quilvane.resample and
written to OUT_DIR under the same name, in the same format and subtype.
16-bit files are converted as int16 and 24- and 32-bit ones as int32, so
the library's sample helpers scale and clip them; float files as float32.
The tasks get paths, so on a real cluster both folders must be on storage
that every worker sees (a shared or network file system).

The same function runs in every case; only the client differs, which is
why the serial run and a cluster's run give the same bytes.

A file that cannot be read, converted or written does not stop the others:
each failure is listed on standard error with its reason, no partial output
is left for it, and the exit status is 1. examples/python/dask_timing.py
measures the gain over a serial run.
"""

import argparse
import os
import re
import sys
import time
from fractions import Fraction
from typing import TYPE_CHECKING, Dict, List, Optional, Union

import soundfile

import quilvane

if TYPE_CHECKING:
    from distributed import Client

# What soundfile reads each subtype as; anything else goes as float32.
_READ_AS = {"PCM_16": "int16", "PCM_24": "int32", "PCM_32": "int32"}
# libsndfile's command (sndfile.h) for the PEAK chunk of float files.
_SFC_SET_ADD_PEAK_CHUNK = 0x1050

# What a task reports: the counts of a converted file, or "error" for one
# that failed. A plain dict: a class defined in this script would be
# pickled by value to the workers, and a dict needs nothing of the script.
Converted = Dict[str, Union[str, int]]


def resample_file(source: str, target: str, rate: int, converter: str = "best") -> Converted:
    """Converts one file; the task that every worker runs. A failure is
    reported, not raised, so that one bad file leaves the batch going."""
    name = os.path.basename(source)
    try:
        return _convert(source, target, rate, converter)
    except Exception as error:  # anything one file can raise: its reason is the report
        return {"name": name, "error": f"{type(error).__name__}: {error}"}


def _convert(source: str, target: str, rate: int, converter: str) -> Converted:
    info = soundfile.info(source)
    dtype = _READ_AS.get(info.subtype, "float32")
    samples, rate_in = soundfile.read(source, dtype=dtype, always_2d=True)
    # always_2d gives frames x channels, however short the file.
    converted = quilvane.resample(samples, rate_in, rate, converter, axis=0)
    # Written beside the target and renamed into place: a file that fails
    # half-way leaves nothing that looks converted.
    partial = os.path.join(os.path.dirname(target), f".{os.path.basename(target)}.part")
    try:
        with soundfile.SoundFile(partial, "w", rate, converted.shape[1], info.subtype, format=info.format) as out:
            _no_peak_chunk(out)
            out.write(converted)
        os.replace(partial, target)
    finally:
        if os.path.exists(partial):
            os.remove(partial)
    return {"name": os.path.basename(source), "channels": samples.shape[1], "frames_in": len(samples),
            "frames_out": len(converted), "rate_in": rate_in, "rate_out": rate}


def _no_peak_chunk(sound: soundfile.SoundFile) -> None:
    """libsndfile stamps float files with the time they were written (in a
    PEAK chunk); without the chunk a file depends on its samples alone, so
    the same input always gives the same bytes. soundfile has no public
    call for it: where its internals differ, the chunk stays."""
    snd = getattr(soundfile, "_snd", None)
    if snd is not None and hasattr(sound, "_file"):
        snd.sf_command(sound._file, _SFC_SET_ADD_PEAK_CHUNK, soundfile._ffi.NULL, snd.SF_FALSE)


def sound_files(folder: str) -> List[str]:
    readable = {f".{kind.lower()}" for kind in soundfile.available_formats()} | {".aif", ".oga"}
    return sorted(name for name in os.listdir(folder)
                  if os.path.splitext(name)[1].lower() in readable and os.path.isfile(os.path.join(folder, name)))


def resample_folder(in_dir: str, out_dir: str, rate: int, converter: str = "best",
                    client: Optional["Client"] = None) -> List[Converted]:
    """Converts every sound file of in_dir into out_dir: one task per file
    on the client's cluster, or one after another without a client."""
    os.makedirs(out_dir, exist_ok=True)
    names = sound_files(in_dir)
    sources = [os.path.join(in_dir, name) for name in names]
    targets = [os.path.join(out_dir, name) for name in names]
    if client is None:
        return [resample_file(s, t, rate, converter) for s, t in zip(sources, targets)]
    # pure=False: a task writes a file, so it must run even if an equal one ran before.
    futures = client.map(resample_file, sources, targets, rate=rate, converter=converter, pure=False)
    results = []
    for name, future in zip(names, futures):
        try:
            results.append(future.result())
        except Exception as error:  # the task itself was lost (a worker died), not the file's fault alone
            results.append({"name": name, "error": f"{type(error).__name__}: {error}"})
    return results


def _rate(text: str) -> int:
    """A rate in Hz as the command-line tool takes it: 48000, 48k or 44.1k."""
    match = re.fullmatch(r"(\d+)(?:(\.\d+)?([kK]))?", text)
    if match is None:
        raise argparse.ArgumentTypeError(f"not a rate: {text!r} (use 48000, 48k or 44.1k)")
    value = Fraction(match[1] + (match[2] or "")) * (1000 if match[3] else 1)
    if value.denominator != 1 or not 1 <= value <= 10**9:
        raise argparse.ArgumentTypeError(f"not a whole rate in Hz from 1 to 10^9: {text!r}")
    return int(value)


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("in_dir")
    parser.add_argument("out_dir")
    parser.add_argument("--rate", type=_rate, required=True,
                        help="the output sample rate in Hz (48000, or 48k, 44.1k)")
    parser.add_argument("-c", "--converter", default="best",
                        help="best (default), medium, fastest, zoh, linear or 0 to 4")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--workers", type=int, default=2,
                       help="worker processes of the LocalCluster started here (default 2)")
    where.add_argument("--scheduler", help="the address of a running cluster's scheduler")
    where.add_argument("--serial", action="store_true", help="convert here, one file after another")
    args = parser.parse_args(argv)

    started = time.perf_counter()
    if args.serial:
        results = resample_folder(args.in_dir, args.out_dir, args.rate, args.converter)
    else:
        from distributed import Client, LocalCluster

        if args.scheduler:
            client = Client(args.scheduler)
            cluster = None
        else:
            # Bound to the loopback address: nothing of it is reachable from elsewhere.
            cluster = LocalCluster(host="127.0.0.1", n_workers=args.workers, threads_per_worker=1,
                                   processes=True, dashboard_address=None)
            client = Client(cluster)
        try:
            results = resample_folder(args.in_dir, args.out_dir, args.rate, args.converter, client)
        finally:
            client.close()
            if cluster is not None:
                cluster.close()

    seconds = time.perf_counter() - started

    failed = [r for r in results if "error" in r]
    for r in results:
        if "error" not in r:
            print(f"{r['name']}: {r['channels']} ch, {r['frames_in']} frames at {r['rate_in']} Hz"
                  f" -> {r['frames_out']} at {r['rate_out']} Hz")
    for r in failed:
        print(f"{os.path.join(args.in_dir, str(r['name']))}: {r['error']}", file=sys.stderr)
    print(f"{len(results) - len(failed)} of {len(results)} files converted into '{args.out_dir}',"
          f" {len(failed)} failed, {seconds:.2f} s")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
