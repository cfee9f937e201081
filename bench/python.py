"""The measurements of docs/python.md, from one run: what a Zarr array of
real data stores and how fast it is written and read with BitPlanes before
zstd, beside numcodecs' Blosc (bit-shuffle and byte-shuffle, zstd inside)
and zstd alone, all at level 3; and what bitplanes.transpose costs from
Python beside the C call, at 4 KiB and 16 MiB of float32.

Usage: bench/python.py BENCH WAV... NIFTI
  BENCH: the C benchmark, build/host/bench/bitplanes-bench
  WAV: 16-bit mono WAV files (alsa-utils' /usr/share/sounds/alsa/*.wav)
  NIFTI: a gzipped NIfTI-1 series of 16-bit voxels (python3-nibabel's example4d.nii.gz)
"""

import csv
import ctypes
import io
import pathlib
import statistics
import subprocess
import sys
import time
import timeit
import wave

import nibabel
import numcodecs
import numpy
import zarr
from numcodecs import Blosc, Zstd

import bitplanes
from bitplanes.codec import BitPlanes

LEVEL = 3
REPEATS = 7


def wav(path):
    with wave.open(path) as w:
        assert w.getsampwidth() == 2 and w.getnchannels() == 1
        return numpy.frombuffer(w.readframes(w.getnframes()), "<i2")


def field():
    """A float32 field of 256 x 256 x 64, as a simulation writes one: a few
    smooth waves, and noise a thousandth of their size."""
    rng = numpy.random.default_rng(2026)
    x, y, z = numpy.meshgrid(*(numpy.linspace(0, 2 * numpy.pi, n) for n in (256, 256, 64)),
                             indexing="ij")
    smooth = numpy.sin(x) * numpy.cos(2 * y) + 0.5 * numpy.sin(3 * z + x) + 0.25 * numpy.cos(y * z)
    return (smooth + rng.normal(0, 1e-3, smooth.shape)).astype("<f4")


settings = {
    "BitPlanes + zstd": dict(filters=[BitPlanes()], compressor=Zstd(level=LEVEL)),
    "Blosc bit-shuffle, zstd": dict(compressor=Blosc("zstd", LEVEL, Blosc.BITSHUFFLE)),
    "Blosc byte-shuffle, zstd": dict(compressor=Blosc("zstd", LEVEL, Blosc.SHUFFLE)),
    "zstd alone": dict(compressor=Zstd(level=LEVEL)),
}


def best(run):
    """The median time of REPEATS runs."""
    times = []
    for _ in range(REPEATS):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def stored(data, chunks, setting):
    """Bytes stored, and seconds to write and to read, in Zarr's memory store."""
    z = zarr.create(shape=data.shape, chunks=chunks, dtype=data.dtype, store=zarr.MemoryStore(),
                    **setting)

    def write():
        z[...] = data

    write()
    assert (z[...] == data).all()
    size = sum(len(v) for k, v in z.store.items() if not k.startswith("."))
    return size, best(write), best(lambda: z[...])


def compression(datasets):
    print("| data | bytes | stored as | bytes stored | of the data | write MB/s | read MB/s |")
    print("|---|---:|---|---:|---:|---:|---:|")
    for name, parts, chunks in datasets:
        raw = sum(p.nbytes for p in parts)
        for label, setting in settings.items():
            size = written = read = 0
            for part in parts:
                s, w, r = stored(part, chunks, setting)
                size, written, read = size + s, written + w, read + r
            print(f"| {name} | {raw:,} | {label} | {size:,} | {100 * size / raw:.1f} % "
                  f"| {raw / written / 1e6:,.0f} | {raw / read / 1e6:,.0f} |")


def aligned(size):
    """size bytes on a 64-byte boundary, as the C benchmark's buffers are."""
    raw = numpy.empty(size + 64, numpy.uint8)
    start = -raw.ctypes.data % 64
    return raw[start:start + size]


def callcost(bench):
    method = bitplanes.method()
    rows = f"^library/{method}/transpose/32/(4KiB|16MiB)$"
    listing = subprocess.run([bench, f"--benchmark_filter={rows}", "--benchmark_repetitions=5",
                              "--benchmark_report_aggregates_only=true",
                              "--benchmark_format=csv"], capture_output=True, text=True,
                             check=True).stdout
    c = {}
    for row in csv.reader(io.StringIO(listing[listing.index("name,"):])):
        if row[0].endswith("_median"):
            c[row[0].split("/")[-1].removesuffix("_median")] = float(row[2]) * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3}[row[4]]
    # The library the module runs, called through ctypes on the same
    # buffers: at 16 MiB, where the buffers lie in memory moves the time.
    path = next(line.split()[-1] for line in pathlib.Path("/proc/self/maps").read_text().splitlines()
                if "/libbitplanes.so" in line)
    library = ctypes.CDLL(path)
    library.bitplanes_transpose.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_size_t,
                                            ctypes.c_void_p, ctypes.c_size_t]
    print(f"method: {method}")
    print("| float32 | C benchmark | C through ctypes, same buffers | transpose(a, out=out) "
          "| transpose(a) |")
    print("|---|---:|---:|---:|---:|")
    for size, count in [("4KiB", 1 << 10), ("16MiB", 1 << 22)]:
        a = aligned(4 * count).view("<f4")
        a[...] = numpy.random.default_rng(16).random(count, dtype=numpy.float32)
        out = aligned(bitplanes.size(count, 4))
        number = 20000 if count < 1 << 20 else 20
        given = statistics.median(timeit.repeat(lambda: bitplanes.transpose(a, out=out),
                                                number=number, repeat=REPEATS)) / number
        fresh = statistics.median(timeit.repeat(lambda: bitplanes.transpose(a), number=number,
                                                repeat=REPEATS)) / number
        args = (a.ctypes.data, count, 4, out.ctypes.data, out.size)
        direct = statistics.median(timeit.repeat(lambda: library.bitplanes_transpose(*args),
                                                 number=number, repeat=REPEATS)) / number
        print(f"| {size} | {c[size] * 1e6:,.2f} µs | {direct * 1e6:,.2f} µs | {given * 1e6:,.2f} µs "
              f"| {fresh * 1e6:,.2f} µs |")


def main():
    bench, *wavs, nifti = sys.argv[1:]
    speech = [wav(w) for w in wavs if not w.endswith("Noise.wav")]
    noise = [wav(w) for w in wavs if w.endswith("Noise.wav")]
    series = numpy.ascontiguousarray(nibabel.load(nifti).dataobj.get_unscaled()).astype("<i2")
    print(f"numpy {numpy.__version__}, numcodecs {numcodecs.__version__}, zarr {zarr.__version__}")
    numcodecs.blosc.use_threads = False
    compression([
        (f"speech, {len(speech)} WAVs", speech, (1 << 16,)),
        ("noise, 1 WAV", noise, (1 << 16,)),
        ("MRI series", [series], series.shape[:3] + (1,)),
        ("float32 field", [field()], (64, 64, 64)),
    ])
    print()
    callcost(bench)


main()
