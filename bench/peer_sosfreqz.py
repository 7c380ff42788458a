#!/usr/bin/env python3
"""Times scipy's sosfreqz on the sections the filter-response benchmark wrote.

Usage: peer_sosfreqz.py SECTIONS_FILE

Prints the median time of one curve in microseconds (the response of all
sections at all frequencies, in dB, as the benchmark's curve is) and the
largest distance in dB between scipy's curve and the program's. The two use
different angle rules (the program forms its angles in single precision, as
the loudspeakers do), so the distance is small but not zero.
"""
import sys
import timeit

import numpy as np
from scipy.signal import sosfreqz


def read_sections(path):
    sample_rate = None
    sections, freqs, curve = [], [], []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            if parts[0] == "sample_rate":
                sample_rate = float(parts[1])
            elif parts[0] == "section":
                sections.append([float(x) for x in parts[1:7]])
            elif parts[0] == "point":
                freqs.append(float(parts[1]))
                curve.append(float(parts[2]))
    return sample_rate, np.array(sections), np.array(freqs), np.array(curve)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    sample_rate, sos, freqs, ours = read_sections(sys.argv[1])
    # scipy wants a0 = 1; the peaking sections hold it only to single
    # precision. Dividing the whole section leaves its response as it is.
    sos = sos / sos[:, 3:4]

    def curve():
        _, h = sosfreqz(sos, worN=freqs, fs=sample_rate)
        return 20.0 * np.log10(np.abs(h))

    theirs = curve()
    timer = timeit.Timer(curve)
    loops, _ = timer.autorange()
    runs = [t / loops for t in timer.repeat(repeat=7, number=loops)]
    median_us = sorted(runs)[len(runs) // 2] * 1e6

    print(f"sosfreqz_us {median_us:.1f}")
    print(f"sections {len(sos)} points {len(freqs)}")
    print(f"max_diff_dB {np.max(np.abs(theirs - ours)):.3g}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
