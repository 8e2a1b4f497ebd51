"""The Dask example: a folder of generated files converted on a
LocalCluster bound to 127.0.0.1 gives the serial run's bytes, and files
that fail are listed while the others are converted."""

import filecmp
import os
import subprocess
import sys

import numpy as np
import pytest

soundfile = pytest.importorskip("soundfile")
pytest.importorskip("distributed")

EXAMPLE = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                       "examples", "python", "dask_resample.py")

# name, rate, channels, subtype: the three ways in (int16, int32, float32).
FILES = [
    ("speech.wav", 16000, 1, "PCM_16"),
    ("music.flac", 44100, 2, "PCM_24"),
    ("surround.wav", 48000, 6, "FLOAT"),
]


def write_inputs(folder):
    rng = np.random.default_rng(3)
    for index, (name, rate, channels, subtype) in enumerate(FILES):
        t = np.arange(rate // 2)[:, None] / rate
        tones = np.sin(2 * np.pi * t * (220.0 * (1 + index) + 110.0 * np.arange(channels)))
        samples = 0.5 * tones + 0.01 * rng.standard_normal(tones.shape)
        soundfile.write(os.path.join(folder, name), samples, rate, subtype=subtype)
    with open(os.path.join(folder, "notes.txt"), "w") as other:
        other.write("not a sound file\n")


def run_example(*args, status=0):
    done = subprocess.run([sys.executable, EXAMPLE, *args], capture_output=True, text=True, timeout=120)
    assert done.returncode == status, done.stderr
    return done.stdout, done.stderr


def test_a_local_cluster_gives_the_serial_bytes(tmp_path):
    inputs = tmp_path / "in"
    inputs.mkdir()
    write_inputs(inputs)
    serial, _ = run_example(str(inputs), str(tmp_path / "serial"), "--rate", "48k", "--serial")
    cluster, _ = run_example(str(inputs), str(tmp_path / "cluster"), "--rate", "48000", "--workers", "2")
    assert "3 of 3 files converted" in serial and "3 of 3 files converted" in cluster

    names = sorted(name for name, *_ in FILES)
    assert sorted(os.listdir(tmp_path / "cluster")) == names
    match, mismatch, errors = filecmp.cmpfiles(tmp_path / "serial", tmp_path / "cluster", names, shallow=False)
    assert (mismatch, errors) == ([], [])
    for name, rate, channels, subtype in FILES:
        path = str(tmp_path / "cluster" / name)
        info = soundfile.info(path)
        _, file_rate = soundfile.read(path, frames=1)
        assert (file_rate, info.channels, info.subtype) == (48000, channels, subtype)
        assert abs(info.frames - (rate // 2) * 48000 / rate) <= 2


@pytest.mark.parametrize("where", [["--serial"], ["--workers", "2"]], ids=["serial", "cluster"])
def test_failed_files_are_listed_and_the_others_converted(tmp_path, where):
    inputs = tmp_path / "in"
    inputs.mkdir()
    write_inputs(inputs)
    # Sorted between the good files, so that the batch has work on both sides of each failure.
    (inputs / "broken.wav").write_bytes(b"RIFF\x10\x00\x00\x00WAVEnot a sound file at all")
    (inputs / "noise.wav").write_bytes(b"")
    # One frame of two channels: more channels than frames, which must
    # still convert as frames x channels.
    soundfile.write(str(inputs / "click.wav"), np.array([[0.5, -0.5]]), 44100, subtype="PCM_16")
    out = tmp_path / "out"
    out.mkdir()
    (out / "speech.wav").mkdir()  # in the way of the output: writing it fails

    stdout, stderr = run_example(str(inputs), str(out), "--rate", "48000", *where, status=1)
    failed = sorted(line.split(":")[0] for line in stderr.splitlines() if line.startswith(str(inputs)))
    assert failed == [str(inputs / name) for name in ("broken.wav", "noise.wav", "speech.wav")], stderr
    assert "Traceback" not in stderr
    assert "3 of 6 files converted" in stdout and "3 failed" in stdout
    assert sorted(os.listdir(out)) == ["click.wav", "music.flac", "speech.wav", "surround.wav"]
    assert soundfile.info(str(out / "click.wav")).frames == 1
    assert os.path.isdir(out / "speech.wav")


def test_the_timing_script_runs_and_checks_its_bytes():
    """A small run: the figures are for a person to read, but the script
    must run and find the cluster's output equal to the serial run's."""
    timing = os.path.join(os.path.dirname(EXAMPLE), "dask_timing.py")
    done = subprocess.run([sys.executable, timing, "--files", "3", "--seconds", "0.5", "--workers", "2"],
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    assert "byte for byte" in done.stdout and "serial run:" in done.stdout
