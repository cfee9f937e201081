"""When planes help and when they hurt: a megasample of 16-bit detector-like
samples, a pedestal plus noise, compressed by zstd -3 as they are and as
planes; on a pedestal whose values cross a power of two all the time, also
as planes after what a caller does about it: subtract a baseline, or take
differences. One table from one run.

Usage: bench/pedestal.py   (with the bitplanes module and zstd's command on the path)
"""

import subprocess

import numpy

import bitplanes

COUNT = 1 << 20
NOISE = 3  # the noise's standard deviation, in counts


def zstd(data):
    """The bytes of data compressed by zstd's command at level 3."""
    run = subprocess.run(["zstd", "-3", "-c", "-q", "--no-check"], input=bytes(data),
                         capture_output=True, check=True)
    return len(run.stdout)


def zigzag(values):
    """Small signed values as small unsigned ones: 0, -1, 1, -2 ... as 0, 1, 2, 3 ..."""
    v = values.astype(numpy.int32)
    return ((v << 1) ^ (v >> 31)).astype("<u2")


def main():
    noise = numpy.rint(numpy.random.default_rng(1).normal(0, NOISE, COUNT)).astype(numpy.int32)
    crossing = 1024 + noise
    cases = [
        ("1100 + noise", 1100 + noise),
        ("1024 + noise", crossing),
        ("1024 + noise, less its least", crossing - crossing.min()),
        ("1024 + noise, less 1024", crossing - 1024),
        ("1024 + noise, less 1024, zigzag", zigzag(crossing - 1024)),
        ("1024 + noise, differences, zigzag", zigzag(numpy.diff(crossing, prepend=1024))),
    ]
    print(f"{COUNT:,} samples, 2 bytes each, noise of standard deviation {NOISE}; "
          "bytes of zstd -3, and of the samples")
    print()
    print("| samples | zstd -3 | planes, zstd -3 | planes against as they are |")
    print("|---|---:|---:|---:|")
    for name, values in cases:
        values = values.astype("<i4").astype("<u2")  # negative ones as two's complement
        raw = zstd(values.tobytes())
        planes = zstd(bitplanes.transpose(values))
        print(f"| {name} | {raw:,} ({100 * raw / values.nbytes:.1f} %) | "
              f"{planes:,} ({100 * planes / values.nbytes:.1f} %) | {100 * (planes - raw) / raw:+.1f} % |")


main()
