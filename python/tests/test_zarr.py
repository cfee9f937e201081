"""BitPlanes used as its users use it: Zarr arrays of a hundred or so chunks
written with it before zstd and read back through Dask on several threads;
and an array reopened by a fresh process that imports Zarr alone, which
finds the codec through its entry point."""

import json
import os
import subprocess
import sys

import pytest

numpy = pytest.importorskip("numpy", reason="no numpy (Debian's python3-numpy)")
zarr = pytest.importorskip("zarr", reason="no Zarr (Debian's python3-zarr)")
da = pytest.importorskip("dask.array", reason="no Dask (Debian's python3-dask)")
import dask  # noqa: E402
from numcodecs import Zstd  # noqa: E402

from bitplanes.codec import BitPlanes  # noqa: E402

rng = numpy.random.default_rng(3)


def field(shape, dtype):
    """Smooth data with a little noise, as a simulation's or a detector's."""
    grid = numpy.meshgrid(*(numpy.linspace(0, 3, n) for n in shape), indexing="ij")
    smooth = sum(numpy.sin(g * (k + 1)) for k, g in enumerate(grid))
    values = 1000 * smooth + rng.normal(0, 3, shape)
    return values.astype(dtype)


# Shapes whose chunks hold counts that are not multiples of 8, edge chunks
# among them, in C and Fortran order.
cases = [
    ((1000, 1000), (100, 100), "<f4", "C"),
    ((250, 333), (25, 37), "<i2", "C"),
    ((60, 70, 9), (6, 7, 9), "<f8", "F"),
    ((5000,), (51,), "u1", "C"),
]


@pytest.mark.parametrize("shape, chunks, dtype, order", cases, ids=str)
def test_written_by_zarr_read_by_dask_on_threads(tmp_path, shape, chunks, dtype, order):
    data = field(shape, dtype)
    z = zarr.open(str(tmp_path / "a.zarr"), mode="w", shape=shape, chunks=chunks, dtype=dtype,
                  order=order, filters=[BitPlanes()], compressor=Zstd(level=3))
    z[...] = data
    assert 90 <= z.nchunks <= 150 and z.nchunks_initialized == z.nchunks
    back = da.from_zarr(str(tmp_path / "a.zarr"))
    with dask.config.set(scheduler="threads", num_workers=4):
        read = back.compute()
    assert read.dtype == data.dtype and read.tobytes() == data.tobytes()


def test_written_by_dask_on_threads(tmp_path):
    data = field((600, 800), "<f4")
    with dask.config.set(scheduler="threads", num_workers=4):
        da.from_array(data, chunks=(60, 80)).to_zarr(
            str(tmp_path / "d.zarr"), filters=[BitPlanes()], compressor=Zstd(level=3))
    z = zarr.open(str(tmp_path / "d.zarr"), mode="r")
    assert z.filters == [BitPlanes()] and z.nchunks == 100
    assert z[...].tobytes() == data.tobytes()


def test_a_fresh_process_finds_the_codec_from_the_metadata(tmp_path):
    path = str(tmp_path / "m.zarr")
    data = field((300, 400), "<i2")
    z = zarr.open(path, mode="w", shape=data.shape, chunks=(30, 40), dtype=data.dtype,
                  filters=[BitPlanes()], compressor=Zstd(level=3))
    z[...] = data
    with open(os.path.join(path, ".zarray")) as f:
        assert json.load(f)["filters"] == [{"id": "bitplanes"}]
    reader = (
        "import sys, zarr\n"
        f"z = zarr.open({path!r}, mode='r')\n"
        "sys.stdout.buffer.write(z[...].tobytes())\n"
        "assert 'bitplanes.codec' in sys.modules\n"
    )
    # The test's own imports stay out of the fresh process: it gets what
    # Python finds for it, and the environment the test was given.
    read = subprocess.run([sys.executable, "-c", reader], capture_output=True, check=False,
                          env=dict(os.environ, PYTHONSAFEPATH="1"))
    assert read.returncode == 0, read.stderr.decode()
    assert read.stdout == data.tobytes()
