#!/usr/bin/env python3
"""Checks the library guide's two example programs as a reader copies them.

threads: for each case of count, width and threads, it must say that the
threads' planes are one call's and that the elements came back, and exit 0;
and refuse what it cannot do. stream, built to pass 24 elements at a time:
for files of several widths and counts (none, fewer than a pass, a pass
exactly, passes and a rest), the planes file must be what a model written
here from the layout bitplanes.h states makes of the file; a file that is
not of whole elements must be refused, and nothing else said.

Usage: examples.py THREADS STREAM [EMULATOR...]
"""

import os
import random
import subprocess
import sys
import tempfile

threads, stream, *emulator = sys.argv[1:]
failures = []


def run(program, *arguments):
    return subprocess.run([*emulator, program, *map(str, arguments)], capture_output=True,
                          text=True, check=False)


def model(elements, width):
    """The planes of the elements by the layout rule: plane 8b + c holds bit
    c of byte b of each element i, as bit i % 8 of its byte i / 8."""
    count = len(elements) // width
    stride = (count + 7) // 8
    planes = bytearray(8 * width * stride)
    for i in range(count):
        for b in range(width):
            byte = elements[i * width + b]
            for c in range(8):
                if byte >> c & 1:
                    planes[(8 * b + c) * stride + i // 8] |= 1 << i % 8
    return bytes(planes)


for count, width, parts in [(0, 1, 1), (1, 1, 4), (7, 16, 3), (100, 5, 64), (1000, 2, 7),
                            (4099, 3, 4), (65536 + 5, 12, 4), (300000, 8, 2)]:
    result = run(threads, count, width, parts)
    if count == 0:
        if result.returncode != 2 or result.stdout:
            failures.append(f"threads {count} {width} {parts}: not refused ({result.returncode})")
        continue
    said = result.stdout.splitlines()[1:]
    if result.returncode != 0 or said != ["planes as one call's: yes", "elements again: yes"]:
        failures.append(f"threads {count} {width} {parts}: {result.returncode} {result.stdout}"
                        f"{result.stderr}")
for arguments in [(16, 1, 0), (16, 1, 65), (16, 0, 4)]:
    if run(threads, *arguments).returncode != 2:
        failures.append(f"threads {arguments}: not refused")

random.seed(2027)
with tempfile.TemporaryDirectory() as work:
    raw, out = os.path.join(work, "raw"), os.path.join(work, "planes")
    for width in (1, 2, 3, 16):
        for count in (0, 1, 23, 24, 48, 49, 100):
            elements = random.randbytes(count * width)
            with open(raw, "wb") as f:
                f.write(elements)
            result = run(stream, width, raw, out)
            with open(out, "rb") as f:
                planes = f.read()
            if result.returncode != 0 or result.stdout or result.stderr:
                failures.append(f"stream {width} on {count}: {result.returncode} {result.stderr}")
            elif planes != model(elements, width):
                failures.append(f"stream {width} on {count}: the planes are not the model's")
    with open(raw, "wb") as f:
        f.write(bytes(10))
    result = run(stream, 3, raw, out)
    if result.returncode != 2 or "not of elements of 3 bytes" not in result.stderr:
        failures.append(f"stream 3 on 10 bytes: not refused ({result.returncode} {result.stderr})")

for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
