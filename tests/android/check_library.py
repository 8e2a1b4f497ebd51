#!/usr/bin/python3
"""Checks the Android build of the shared library (scripts/check-android):
that it is what an armeabi-v7a app loads, as far as the object shows.

  check_library.py LIB.so --map quilvane.map --soname NAME --needed libc.so,libm.so
                   --stub-symbols LIST[,LIST...]

Every failed check is reported; the exit status is 1 if any failed.
"""
import argparse
import os
import re
import subprocess
import sys

EF_ARM_EABIMASK = 0xFF000000
EF_ARM_EABI_VER5 = 0x05000000
EF_ARM_ABI_FLOAT_SOFT = 0x200
EF_ARM_ABI_FLOAT_HARD = 0x400


def readelf(*args):
    return subprocess.run(["llvm-readelf-14", *args], capture_output=True, text=True, check=True).stdout


def version_nodes(map_text):
    """{symbol: version node} from a linker version script."""
    nodes = {}
    text = re.sub(r"/\*.*?\*/", "", map_text, flags=re.S)
    for node, body in re.findall(r"([\w.]+)\s*\{(.*?)\}\s*[\w.]*\s*;", text, flags=re.S):
        glob = re.search(r"global:(.*?)(?:local:|$)", body, flags=re.S)
        for sym in re.findall(r"([A-Za-z_]\w*)\s*;", glob.group(1) if glob else ""):
            nodes[sym] = node
    return nodes


def build_attributes(text):
    """{tag name: description or value} of the file's ARM build attributes."""
    attrs, tag = {}, None
    for line in text.splitlines():
        m = re.match(r"\s*TagName:\s*(\S+)", line)
        if m:
            tag = m.group(1)
            attrs.setdefault(tag, "")
            continue
        m = re.match(r"\s*(Description|Value):\s*(.*)", line)
        if m and tag and (m.group(1) == "Description" or not attrs[tag]):
            attrs[tag] = m.group(2).strip()
    return attrs


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("library")
    ap.add_argument("--map", required=True)
    ap.add_argument("--soname", required=True)
    ap.add_argument("--needed", required=True, help="the libraries it may need, comma-separated")
    ap.add_argument("--stub-symbols", required=True, help="files listing the symbols the stubs define")
    args = ap.parse_args()
    failures = []

    def check(ok, what):
        print("%s %s" % ("ok  " if ok else "FAIL", what))
        if not ok:
            failures.append(what)

    header = readelf("-h", args.library)
    field = lambda name: re.search(r"^\s*%s:\s*(.*)$" % name, header, re.M).group(1).strip()
    check(field("Class") == "ELF32", "32-bit object (%s)" % field("Class"))
    check(field("Machine") == "ARM", "machine ARM (%s)" % field("Machine"))
    check(field("Type").startswith("DYN"), "shared object (%s)" % field("Type"))
    flags = int(field("Flags").split()[0].rstrip(","), 16)
    check(flags & EF_ARM_EABIMASK == EF_ARM_EABI_VER5, "EABI version 5 (flags 0x%x)" % flags)
    check(flags & EF_ARM_ABI_FLOAT_SOFT and not flags & EF_ARM_ABI_FLOAT_HARD,
          "soft-float calling convention in the ELF flags (0x%x)" % flags)

    attrs = build_attributes(readelf("-A", args.library))
    check(attrs.get("CPU_arch") == "ARM v7", "built for ARMv7 (%s)" % attrs.get("CPU_arch"))
    check(attrs.get("FP_arch") == "VFPv3-D16", "VFPv3-D16 floating point (%s)" % attrs.get("FP_arch"))
    # Absent means not used: no NEON, and arguments in core registers.
    check(attrs.get("Advanced_SIMD_arch", "Not Permitted") == "Not Permitted",
          "no NEON (%s)" % attrs.get("Advanced_SIMD_arch", "absent"))
    check(attrs.get("ABI_VFP_args", "AAPCS") == "AAPCS",
          "floating-point arguments in core registers (%s)" % attrs.get("ABI_VFP_args", "absent: AAPCS"))

    dynamic = readelf("-d", args.library)
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
    allowed = args.needed.split(",")
    check(set(needed) <= set(allowed) and "libc.so" in needed,
          "needs only %s (needs %s)" % (", ".join(allowed), ", ".join(needed) or "nothing"))
    soname = re.findall(r"\(SONAME\)\s+Library soname: \[([^\]]+)\]", dynamic)
    check(soname == [args.soname], "soname %s (%s)" % (args.soname, ", ".join(soname) or "none"))
    check(os.path.basename(args.library) == args.soname, "file name is the soname")
    check("TEXTREL" not in dynamic, "no relocations of the code")

    expected = version_nodes(open(args.map).read())
    exported, undefined = {}, []
    for line in readelf("--dyn-syms", "--wide", args.library).splitlines():
        parts = line.split()
        if len(parts) < 8 or not parts[0].rstrip(":").isdigit() or parts[4] == "LOCAL":
            continue
        name, _, version = parts[7].partition("@")
        if parts[6] == "ABS" and name in set(expected.values()):
            continue  # GNU ld's symbols naming the version nodes
        if parts[6] == "UND":
            if name:
                undefined.append(name)
        elif parts[5] in ("DEFAULT", "PROTECTED"):
            exported[name] = version.lstrip("@")
    check(set(exported) == set(expected),
          "exports exactly the %d functions of the version script (%d exported%s)" % (
              len(expected), len(exported),
              "".join("; extra %s" % n for n in sorted(set(exported) - set(expected))) +
              "".join("; missing %s" % n for n in sorted(set(expected) - set(exported)))))
    wrong = sorted(n for n in set(exported) & set(expected) if exported[n] != expected[n])
    check(not wrong, "each export under its version node%s" % "".join(
        "; %s@%s, not %s" % (n, exported[n], expected[n]) for n in wrong))

    stubbed = set()
    for path in args.stub_symbols.split(","):
        stubbed |= {l.strip() for l in open(path) if l.strip() and not l.startswith("#")}
    runtime = sorted(n for n in undefined if re.match(r"^(_Z|__cxa_|__gxx_|_Unwind)", n))
    check(not runtime, "no C++ runtime needed%s" % "".join("; uses %s" % n for n in runtime))
    unknown = sorted(set(undefined) - stubbed)
    check(not unknown, "calls only the C functions the stubs list (%d)%s" % (
        len(set(undefined)), "".join("; also %s" % n for n in unknown)))

    if failures:
        print("%d of the checks failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
