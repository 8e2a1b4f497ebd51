#!/usr/bin/python3
"""The quality report's numbers for the linear converter against what linear
interpolation gives in theory: a magnitude response of sinc^2(f / fin), and
images of a tone f at fin - f with that response's attenuation.

Usage: report_test.py QUALITY_REPORT PROBE SCRATCH_DIR
"""

import json
import math
import subprocess
import sys


def sinc2(x):
    return (math.sin(math.pi * x) / (math.pi * x)) ** 2


def edge(level_db, fin):
    """Frequency at which sinc^2(f / fin) falls to level_db, by bisection."""
    lo, hi = 1.0, fin / 2
    for _ in range(60):
        mid = (lo + hi) / 2
        if 20 * math.log10(sinc2(mid / fin)) > level_db:
            lo = mid
        else:
            hi = mid
    return lo


def main():
    report, probe, out = sys.argv[1:4]
    fin, fout = 44100, 48000
    subprocess.run([sys.executable, report, "--probe", probe, "--out", out, "--quick",
                    "--no-figures", "--engines", "linear", "--pairs", "%d:%d" % (fin, fout)],
                   check=True)
    with open(out + "/summary.json") as f:
        s = json.load(f)["%d-%d" % (fin, fout)]["linear"]
    e01, e3 = edge(-0.1, fin), edge(-3.0, fin)
    # The strongest image of a passband tone: that of the tone at the edge.
    image = -20 * math.log10(sinc2((fin - e01) / fin))
    checks = [
        ("-0.1 dB edge", s["edge_0.1db_hz"], e01, 0.03 * e01),
        ("-3 dB edge", s["edge_3db_hz"], e3, 0.02 * e3),
        ("stop-band rejection", s["stopband_rejection_db"], image, 4.0),
    ]
    failed = False
    for name, got, want, tolerance in checks:
        ok = got is not None and abs(got - want) <= tolerance
        failed |= not ok
        print("%-20s measured %s, theory %.1f +- %.1f: %s" % (name, got, want, tolerance,
                                                             "ok" if ok else "FAILED"))
    # Linear interpolation's images bound its SNR; rounding to float does not.
    snr = s["snr_997hz_db"]
    ok = snr is not None and 50.0 <= snr <= 80.0
    failed |= not ok
    print("%-20s measured %s, expected 50 to 80 dB: %s" % ("SNR 997 Hz", snr, "ok" if ok else "FAILED"))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
