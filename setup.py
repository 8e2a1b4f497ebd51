"""Builds the quilvane extension from the library's own sources.

The library is compiled into the extension (nothing is linked at run time)
with the flags that keep its output fixed to the bit: no contraction into
fused multiply-adds, no fast-math. Its sources are found by walking its
folders, so that new files and subfolders come in by themselves; the fast
kernels enable their instruction sets inside their own files, and choose
among them at run time, exactly as in the CMake build.

QUILVANE_BUILD_JOBS sets how many files compile at once (default: the
number of CPUs).
"""

import os
import platform
import re
from concurrent.futures import ThreadPoolExecutor

import pybind11
from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))
LIBRARY_FOLDERS = ("frame", "simple", "sinc", "parallel")


def library_sources():
    found = []
    for folder in LIBRARY_FOLDERS:
        for parent, dirs, files in os.walk(os.path.join(ROOT, folder)):
            dirs.sort()
            found += [os.path.join(parent, f) for f in sorted(files) if f.endswith(".cpp")]
    return [os.path.relpath(path, ROOT) for path in found]


def binding_sources():
    folder = os.path.join("python", "ext")
    return sorted(os.path.join(folder, f) for f in os.listdir(os.path.join(ROOT, folder)) if f.endswith(".cpp"))


def library_version():
    with open(os.path.join(ROOT, "include", "quilvane.h"), encoding="utf-8") as header:
        match = re.search(r'#define QUILVANE_VERSION_STRING "([^"]+)"', header.read())
    if match is None:
        raise RuntimeError("include/quilvane.h has no QUILVANE_VERSION_STRING")
    return match.group(1)


def exactness_flags():
    flags = ["-ffp-contract=off", "-fno-fast-math"]
    # SSE2 arithmetic, not x87, where the target is 32-bit x86.
    if re.fullmatch(r"i.86|x86", platform.machine()):
        flags += ["-msse2", "-mfpmath=sse"]
    return flags


# The library's files are compiled as CMakeLists.txt compiles them. Python's
# own build flags, which come first, are meant for CPython's C code: they
# stay on the bindings, and are undone here for the library (-fwrapv alone
# costs the sinc kernels some 5 to 10 %).
LIBRARY_FLAGS = ["-fno-wrapv", "-fno-stack-protector", "-fno-exceptions", "-fno-rtti",
                 "-fvisibility-inlines-hidden"]


class parallel_build_ext(build_ext):
    """Compiles the extension's files in parallel (setuptools would compile
    them one after another), the library's with the library's own flags."""

    def finalize_options(self):
        super().finalize_options()
        # Every file, every time: setuptools would keep an object file newer
        # than its source even when a header it includes (a kernel's body)
        # or the flags have changed since.
        self.force = True

    def build_extension(self, ext):
        jobs = int(os.environ.get("QUILVANE_BUILD_JOBS", "0")) or os.cpu_count() or 1
        compiler = self.compiler
        serial_compile = compiler.compile
        library = set(library_sources())

        def compile_one(source, args, kwargs):
            if source in library:
                kwargs = dict(kwargs, extra_postargs=list(kwargs.get("extra_postargs") or []) + LIBRARY_FLAGS)
            return serial_compile([source], *args, **kwargs)

        def compile_in_parallel(sources, *args, **kwargs):
            with ThreadPoolExecutor(max_workers=max(jobs, 1)) as pool:
                parts = pool.map(lambda source: compile_one(source, args, kwargs), sources)
                return [obj for objects in parts for obj in objects]

        compiler.compile = compile_in_parallel
        try:
            super().build_extension(ext)
        finally:
            compiler.compile = serial_compile


extension = Extension(
    "quilvane._quilvane",
    sources=binding_sources() + library_sources(),
    include_dirs=[ROOT, os.path.join(ROOT, "include"), pybind11.get_include()],
    language="c++",
    # The flags come after Python's own, so they are the ones in force:
    # optimised as the library's Release build, without the debug
    # information that would make the module ten times its size.
    extra_compile_args=["-std=c++20", "-O3", "-g0", "-fvisibility=hidden", *exactness_flags()],
    extra_link_args=["-g0"],
    libraries=["m"],
)

setup(
    version=library_version(),
    ext_modules=[extension],
    cmdclass={"build_ext": parallel_build_ext},
)
