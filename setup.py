"""Builds the quilvane extension: the bindings, linked with the library.

The library itself is built by its own CMake description (the archive of
cmake/python-archive), so that the wheel has the sources and flags of
libquilvane.so and no list of its own; CMake 3.25 or later must be on PATH.
The bindings are compiled here, with Python's flags and the library's
exactness flags (no contraction into fused multiply-adds, no fast-math),
which CMake writes out beside the archive.

QUILVANE_BUILD_JOBS sets how many files compile at once (default: the
number of CPUs).
"""

import os
import re
import shutil
import subprocess
from concurrent.futures import ThreadPoolExecutor

import pybind11
from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))


def binding_sources():
    folder = os.path.join("python", "ext")
    return sorted(os.path.join(folder, f) for f in os.listdir(os.path.join(ROOT, folder)) if f.endswith(".cpp"))


def library_version():
    with open(os.path.join(ROOT, "include", "quilvane.h"), encoding="utf-8") as header:
        match = re.search(r'#define QUILVANE_VERSION_STRING "([^"]+)"', header.read())
    if match is None:
        raise RuntimeError("include/quilvane.h has no QUILVANE_VERSION_STRING")
    return match.group(1)


def build_jobs():
    return int(os.environ.get("QUILVANE_BUILD_JOBS", "0")) or os.cpu_count() or 1


def build_library_archive(build_dir):
    """Configures and builds the archive; returns its path and the exactness flags."""
    if shutil.which("cmake") is None:
        raise RuntimeError("building quilvane needs CMake 3.25 or later on PATH")
    configure = ["cmake", "-S", os.path.join(ROOT, "cmake", "python-archive"), "-B", build_dir,
                 "-DCMAKE_BUILD_TYPE=Release", "-DQUILVANE_BUILD_TESTS=OFF", "-DQUILVANE_BUILD_TOOLS=OFF"]
    if shutil.which("ninja"):
        configure += ["-G", "Ninja"]
    subprocess.run(configure, check=True)
    subprocess.run(["cmake", "--build", build_dir, "--target", "quilvane_python", "-j", str(build_jobs())],
                   check=True)
    with open(os.path.join(build_dir, "python-link.txt"), encoding="utf-8") as link:
        archive, flags = link.read().split("\n")[:2]
    return archive, [flag for flag in flags.split("\t") if flag]


class library_build_ext(build_ext):
    """Builds the library's archive with CMake first, then compiles the
    bindings in parallel (setuptools would compile them one after another)
    with the library's exactness flags, and links the two."""

    def finalize_options(self):
        super().finalize_options()
        # Every file, every time: setuptools would keep an object file newer
        # than its source even when a header it includes has changed since.
        self.force = True

    def build_extension(self, ext):
        archive, exactness_flags = build_library_archive(os.path.join(os.path.abspath(self.build_temp), "library"))
        ext.extra_compile_args = list(ext.extra_compile_args) + exactness_flags
        ext.extra_objects = list(ext.extra_objects) + [archive]
        compiler = self.compiler
        serial_compile = compiler.compile

        def compile_in_parallel(sources, *args, **kwargs):
            with ThreadPoolExecutor(max_workers=build_jobs()) as pool:
                parts = pool.map(lambda source: serial_compile([source], *args, **kwargs), sources)
                return [obj for objects in parts for obj in objects]

        compiler.compile = compile_in_parallel
        try:
            super().build_extension(ext)
        finally:
            compiler.compile = serial_compile


extension = Extension(
    "quilvane._quilvane",
    sources=binding_sources(),
    include_dirs=[ROOT, os.path.join(ROOT, "include"), pybind11.get_include()],
    language="c++",
    # After Python's own flags, so they are the ones in force: optimised as
    # the library's Release build, without the debug information that would
    # make the module ten times its size.
    extra_compile_args=["-std=c++20", "-O3", "-g0", "-fvisibility=hidden"],
    # The archive's exported functions stay inside the module.
    extra_link_args=["-g0", "-Wl,--exclude-libs,ALL"],
    libraries=["m"],
)

setup(
    version=library_version(),
    ext_modules=[extension],
    cmdclass={"build_ext": library_build_ext},
)
