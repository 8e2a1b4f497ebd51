"""The Dask example: a folder of generated files converted on a
LocalCluster bound to 127.0.0.1 gives the serial run's bytes."""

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


def run_example(*args):
    done = subprocess.run([sys.executable, EXAMPLE, *args], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    return done.stdout


def test_a_local_cluster_gives_the_serial_bytes(tmp_path):
    inputs = tmp_path / "in"
    inputs.mkdir()
    write_inputs(inputs)
    serial = run_example(str(inputs), str(tmp_path / "serial"), "--rate", "48000", "--serial")
    cluster = run_example(str(inputs), str(tmp_path / "cluster"), "--rate", "48000", "--workers", "2")
    assert "3 files converted" in serial and "3 files converted" in cluster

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
