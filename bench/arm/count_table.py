#!/usr/bin/python3
"""Instructions per output frame of every converter on 32-bit Arm, beside the
peers, counted under qemu-arm; prints Markdown tables. scripts/bench-arm
builds what it needs and runs this.

Each figure is the difference of two runs of different lengths (start-up,
creation and the first pass over the weight rows cancel) over the
difference of their output frames, less the signal generator's own
instructions for the same input (measured in the same driver with no
converter). The counts are deterministic: one run of each suffices.
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys

PAIRS = [(44100, 48000), (96000, 44100), (48000, 44100), (1000000, 1000012)]
PAIR_NAMES = {(44100, 48000): "44.1→48", (96000, 44100): "96→44.1", (48000, 44100): "48→44.1",
              (1000000, 1000012): "drift 1.000012"}
# Drifts of +-12, +-100 and +-1000 ppm around 1 and around 48000/44100
# (blocks of 4096 frames), as (above, below) pairs.
DRIFT_PPM = [12, 100, 1000]
DRIFTS = []
for ppm in DRIFT_PPM:
    DRIFTS.append(((1000000, 1000000 + ppm), (1000000 + ppm, 1000000)))
    DRIFTS.append(((44100000, 48000000 + 48 * ppm), (44100000, 48000000 - 48 * ppm)))
    PAIR_NAMES[DRIFTS[-2][0]] = "1 +%d ppm" % ppm
    PAIR_NAMES[DRIFTS[-2][1]] = "1 -%d ppm" % ppm
    PAIR_NAMES[DRIFTS[-1][0]] = "48/44.1 +%d ppm" % ppm
    PAIR_NAMES[DRIFTS[-1][1]] = "48/44.1 -%d ppm" % ppm
# The servo (blocks of 480 frames, the ratio moved every block within
# +-100 ppm) beside the ratio held at the centre x 1.0001 in the same blocks,
# as (held, servo) pairs.
SERVOS = []
for centre, label in [((48000, 48000), "1"), ((44100, 48000), "48/44.1")]:
    held, servo = centre + ("held:100",), centre + ("servo:100",)
    SERVOS.append((held, servo))
    PAIR_NAMES[held] = "held %s x 1.0001" % label
    PAIR_NAMES[servo] = "servo %s" % label
CHANNELS = [1, 2]
CHANNEL_NAMES = {1: "mono", 2: "stereo"}
SINC = ["best", "medium", "fastest"]

PEERS = [("speexdsp q3", "speexdsp:3"), ("speexdsp q5", "speexdsp:5"), ("speexdsp q10", "speexdsp:10"),
         ("zita-resampler hlen 32", "zita:32"), ("zita-resampler hlen 64", "zita:64"),
         ("zita-resampler hlen 96", "zita:96"), ("zita VResampler hlen 64", "vzita:64"),
         ("swresample (own engine)", "swr"), ("swresample soxr prec 20", "soxr:20")]


class Runner:
    def __init__(self, args):
        self.plugin = args.plugin
        self.short, self.long = args.blocks
        # qemu-arm finds each program's loader and libraries under its own root.
        self.armel = ["qemu-arm", "-L", args.armel_root, "-plugin", args.plugin, "-d", "plugin"]
        self.armhf = ["qemu-arm", "-L", args.armhf_root, "-E",
                      "LD_LIBRARY_PATH=%s/lib:/usr/lib/arm-linux-gnueabihf" % args.armhf_root,
                      "-plugin", args.plugin, "-d", "plugin"]
        self.quilvane = args.quilvane
        self.peers = args.peers

    def command(self, driver, engine, ch, pair, blocks):
        qemu, prog = (self.armel, self.quilvane) if driver == "armel" else (self.armhf, self.peers)
        return qemu + [prog, engine, str(ch), str(pair[0]), str(pair[1]), str(blocks)] + list(pair[2:])

    def run(self, driver, engine, ch, pair, blocks):
        """(instructions, output frames), or None where the engine cannot take the ratio."""
        p = subprocess.run(self.command(driver, engine, ch, pair, blocks), capture_output=True, text=True)
        if p.returncode == 3 and "unsupported" in p.stdout:
            return None
        insns = re.search(r"guest instructions: (\d+)", p.stderr)
        made = re.search(r"output frames: (\d+)", p.stdout)
        if p.returncode != 0 or not insns or not made:
            sys.exit("bench-arm: %s failed (%d):\n%s%s" % (" ".join(self.command(driver, engine, ch, pair, blocks)),
                                                        p.returncode, p.stdout, p.stderr))
        return int(insns.group(1)), int(made.group(1))

    def difference(self, driver, engine, ch, pair):
        """Instructions and output frames of the longer run beyond the shorter."""
        a = self.run(driver, engine, ch, pair, self.short)
        b = self.run(driver, engine, ch, pair, self.long)
        if a is None or b is None:
            return None
        return b[0] - a[0], b[1] - a[1]


def fmt(v):
    if v is None:
        return "-"
    return "%.0f" % v if abs(v) >= 100 else "%.1f" % v


def fmt_ratio(v):
    return "-" if v is None else "%.2f" % v


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--plugin", required=True, help="the counting plugin (host shared object)")
    ap.add_argument("--quilvane", required=True, help="quilvane's driver (armel)")
    ap.add_argument("--peers", help="the peers' driver (armhf); without it only quilvane is counted")
    ap.add_argument("--armel-root", default="/usr/arm-linux-gnueabi")
    ap.add_argument("--armhf-root", default="/usr/arm-linux-gnueabihf")
    ap.add_argument("--blocks", default="2,8", help="the two run lengths, in blocks of 4096 input frames")
    ap.add_argument("--jobs", type=int, default=1, help="runs at once (the counts do not depend on it)")
    ap.add_argument("--only", default="", help="only the rows whose name contains this text")
    ap.add_argument("--cases", default="fixed",
                    help="comma-separated: fixed (the rate pairs and the drift 1.000012), drifts (+-12, +-100 "
                         "and +-1000 ppm around 1 and 48000/44100), servo (a ratio moved every block)")
    args = ap.parse_args()
    args.cases = set(args.cases.split(","))
    if not args.cases <= {"fixed", "drifts", "servo"}:
        ap.error("--cases takes fixed, drifts and servo")
    args.blocks = tuple(int(x) for x in args.blocks.split(","))
    if len(args.blocks) != 2 or not 0 <= args.blocks[0] < args.blocks[1]:
        ap.error("--blocks takes two lengths, the shorter first")
    runner = Runner(args)

    paths = subprocess.run(runner.armel[:3] + [args.quilvane, "--paths"], capture_output=True, text=True,
                           check=True).stdout.split()
    chosen, others = paths[0], paths[1:]

    # Rows: (name, driver, engine).
    rows = [("quilvane " + c, "armel", c) for c in SINC + ["hold", "linear"]]
    for path in others:
        rows += [("quilvane %s (%s kernel)" % (c, path), "armel", "%s:%s" % (c, path)) for c in SINC]
    if args.peers:
        rows += [(name, "armhf", engine) for name, engine in PEERS]
    rows = [r for r in rows if args.only in r[0]]
    drivers = sorted({r[1] for r in rows})

    pairs = list(PAIRS) if "fixed" in args.cases else []
    if "drifts" in args.cases:
        pairs += [p for d in DRIFTS for p in d]
    if "servo" in args.cases:
        pairs += [p for s in SERVOS for p in s]
    cases = [(pair, ch) for pair in pairs for ch in CHANNELS]
    jobs = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for driver in drivers:
            for ch in CHANNELS:
                # The generator's cost does not depend on the ratio.
                jobs[("generator", driver, ch)] = pool.submit(runner.difference, driver, "none", ch, PAIRS[0])
        for name, driver, engine in rows:
            for pair, ch in cases:
                jobs[(name, pair, ch)] = pool.submit(runner.difference, driver, engine, ch, pair)
        done = {k: f.result() for k, f in jobs.items()}

    in_diff = (args.blocks[1] - args.blocks[0]) * 4096
    generator = {(d, ch): done[("generator", d, ch)][0] for d in drivers for ch in CHANNELS}
    per_frame = {}
    for name, driver, engine in rows:
        for pair, ch in cases:
            d = done[(name, pair, ch)]
            per_frame[(name, pair, ch)] = None if d is None else (d[0] - generator[(driver, ch)]) / d[1]

    header = "| instructions per output frame |" + "".join(
        " %s %s |" % (PAIR_NAMES[p], CHANNEL_NAMES[c]) for p, c in cases)
    rule = "|---|" + "---:|" * len(cases)
    print("Instructions per output frame on 32-bit Arm (qemu-arm, counting plugin), the signal "
          "generator's left out. Runs of %d and %d blocks of 4096 input frames; quilvane's kernel "
          "path: %s%s.\n" % (args.blocks[0], args.blocks[1], chosen,
                             "" if not others else " (also measured: %s)" % ", ".join(others)))
    print(header)
    print(rule)
    for name, _, _ in rows:
        print("| %s |" % name + "".join(" %s |" % fmt(per_frame[(name, p, c)]) for p, c in cases))
    labels = {"armel": "quilvane's driver (armel)", "armhf": "the peers' driver (armhf)"}
    for driver in drivers:
        print("| signal generator, %s |" % labels[driver] + "".join(
            " %s |" % fmt(generator[(driver, c)] / in_diff * p[0] / p[1]) for p, c in cases))
    print()
    names = {r[0] for r in rows}

    def value(name, pair, ch):
        return per_frame.get((name, pair, ch))

    def ratio(a, b):
        return None if a is None or b is None or b == 0 else a / b

    if "drifts" in args.cases or "servo" in args.cases:
        varying_tables(args, names, value, ratio)
    if "fixed" not in args.cases:
        return

    # Ratios: (text, first, second, limit, cells the limit applies to, strict).
    main_pairs = [(44100, 48000), (96000, 44100)]
    drift = (1000000, 1000012)
    all_cells = cases
    comparisons = [
        ("best / zita-resampler hlen 96", "quilvane best", "zita-resampler hlen 96", 1.5,
         [(p, c) for p in main_pairs for c in CHANNELS], False),
        ("medium / zita-resampler hlen 64", "quilvane medium", "zita-resampler hlen 64", 1.0,
         [(p, c) for p in main_pairs for c in CHANNELS], False),
        ("fastest / zita-resampler hlen 32", "quilvane fastest", "zita-resampler hlen 32", 1.0,
         [(p, c) for p in main_pairs for c in CHANNELS], False),
        ("best / speexdsp q10", "quilvane best", "speexdsp q10", 1.0, all_cells, True),
        ("medium / speexdsp q5", "quilvane medium", "speexdsp q5", 1.0, all_cells, True),
        ("fastest / speexdsp q3", "quilvane fastest", "speexdsp q3", 1.0, all_cells, True),
        ("medium / zita VResampler hlen 64", "quilvane medium", "zita VResampler hlen 64", 1.0,
         [(drift, c) for c in CHANNELS], True),
        ("fastest / zita VResampler hlen 64", "quilvane fastest", "zita VResampler hlen 64", 1.0,
         [(drift, c) for c in CHANNELS], True),
        ("best / zita VResampler hlen 64", "quilvane best", "zita VResampler hlen 64", None, [], False),
        ("medium / swresample soxr prec 20", "quilvane medium", "swresample soxr prec 20", None, [], False),
        ("fastest / swresample (own engine)", "quilvane fastest", "swresample (own engine)", None, [], False),
    ]
    for path in others:
        for c in SINC:
            comparisons.append(("%s / its %s kernel" % (c, path), "quilvane " + c,
                                "quilvane %s (%s kernel)" % (c, path), None, [], False))
    verdicts = []
    print("Ratios of instructions per output frame (the first over the second; below 1: fewer). "
          "Limits from the targets, for the cells marked *.\n")
    print("| ratio | limit |" + "".join(" %s %s |" % (PAIR_NAMES[p], CHANNEL_NAMES[c]) for p, c in cases))
    print("|---|---:|" + "---:|" * len(cases))
    for text, a, b, limit, scope, strict in comparisons:
        if a not in names or b not in names:
            continue
        cells = []
        for p, c in cases:
            r = ratio(value(a, p, c), value(b, p, c))
            cells.append(" %s%s |" % (fmt_ratio(r), "*" if (p, c) in scope else ""))
        lim = "-" if limit is None else ("< %.1f" if strict else "≤ %.1f") % limit
        print("| %s | %s |" % (text, lim) + "".join(cells))
        if limit is not None:
            verdicts.append((text, limit, strict, [(p, c, ratio(value(a, p, c), value(b, p, c))) for p, c in scope]))
    print()

    # The converters against themselves: stereo against mono, drift against 44.1→48.
    print("The sinc converters against themselves.\n")
    print("| ratio | limit |" + "".join(" %s |" % PAIR_NAMES[p] for p in PAIRS) + " mono | stereo |")
    print("|---|---:|" + "---:|" * len(PAIRS) + "---:|---:|")
    for c in SINC:
        name = "quilvane " + c
        if name not in names:
            continue
        sm = [ratio(value(name, p, 2), value(name, p, 1)) for p in PAIRS]
        print("| %s stereo / mono | ≤ 2.0 |" % c + "".join(" %s |" % fmt_ratio(r) for r in sm) + " | |")
        verdicts.append(("%s stereo / mono" % c, 2.0, False, [(p, 2, r) for p, r in zip(PAIRS, sm)]))
        dm = ratio(value(name, drift, 1), value(name, (44100, 48000), 1))
        ds = ratio(value(name, drift, 2), value(name, (44100, 48000), 2))
        print("| %s drift / 44.1→48 | ≤ 2.2 mono, ≤ 1.8 stereo |" % c + " |" * len(PAIRS) +
              " %s | %s |" % (fmt_ratio(dm), fmt_ratio(ds)))
        verdicts.append(("%s drift / 44.1→48, mono" % c, 2.2, False, [(drift, 1, dm)]))
        verdicts.append(("%s drift / 44.1→48, stereo" % c, 1.8, False, [(drift, 2, ds)]))
    print()

    print("Targets:\n")
    for text, limit, strict, cells in verdicts:
        missed = [(p, c, r) for p, c, r in cells if r is None or (r >= limit if strict else r > limit)]
        rel = "<" if strict else "≤"
        if not missed:
            print("- %s %s %.1f: met (%s)" % (text, rel, limit, "1 cell" if len(cells) == 1 else "%d cells" % len(cells)))
        else:
            print("- %s %s %.1f: missed in %d of %d (%s)" % (
                text, rel, limit, len(missed), len(cells),
                ", ".join("%s %s %s" % (PAIR_NAMES[p], CHANNEL_NAMES[c], fmt_ratio(r)) for p, c, r in missed)))


def varying_tables(args, names, value, ratio):
    """The drifts and the servo: each sinc converter over VResampler hlen 64,
    below 1 over above, the servo over the held ratio; with their limits."""
    lines = []   # (text, limit, [(label, ch, ratio)])
    vr = "zita VResampler hlen 64"
    cells = []
    if "drifts" in args.cases:
        cells += [p for d in DRIFTS for p in d]
    if "servo" in args.cases:
        cells += [p for s in SERVOS for p in s]
    if vr in names:
        for c, limit in zip(SINC, [1.5, 0.8, 0.5]):
            if "quilvane " + c in names:
                lines.append(("%s / %s" % (c, vr), limit,
                              [(PAIR_NAMES[p], ch, ratio(value("quilvane " + c, p, ch), value(vr, p, ch)))
                               for p in cells for ch in CHANNELS]))
    for c in SINC:
        name = "quilvane " + c
        if name not in names:
            continue
        if "drifts" in args.cases:
            lines.append(("%s below / above" % c, 1.2,
                          [(PAIR_NAMES[a].replace("+", "-/+"), ch, ratio(value(name, b, ch), value(name, a, ch)))
                           for a, b in DRIFTS for ch in CHANNELS]))
        if "servo" in args.cases:
            lines.append(("%s servo / held" % c, 1.3,
                          [(PAIR_NAMES[s], ch, ratio(value(name, s, ch), value(name, h, ch)))
                           for h, s in SERVOS for ch in CHANNELS]))
    print("Drifts and the servo: ratios of instructions per output frame (the first over the second), "
          "with the limits of the targets.\n")
    for text, limit, row in lines:
        print("| %s (≤ %.1f) |" % (text, limit) + "".join(" %s %s |" % (l, CHANNEL_NAMES[ch]) for l, ch, _ in row))
        print("|---|" + "---:|" * len(row))
        print("| |" + "".join(" %s |" % fmt_ratio(r) for _, _, r in row))
        print()
    print("Targets (drifts and servo):\n")
    for text, limit, row in lines:
        missed = [(l, ch, r) for l, ch, r in row if r is None or r > limit]
        if not missed:
            print("- %s ≤ %.1f: met (%d cells; worst %s)" % (text, limit, len(row),
                                                          fmt_ratio(max(r for _, _, r in row))))
        else:
            print("- %s ≤ %.1f: missed in %d of %d (worst %s)" % (
                text, limit, len(missed), len(row),
                fmt_ratio(max((r for _, _, r in missed if r is not None), default=None))))
    print()


if __name__ == "__main__":
    main()
