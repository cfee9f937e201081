"""The module bitplanes: its planes against the model of the layout, every
kind of buffer, its defaults, its errors as Python users expect them and as
the library words them, nothing written by a call that fails, the GIL left
to other threads, and its documentation."""

import bisect
import doctest
import pydoc
import threading
import time

import pytest

numpy = pytest.importorskip("numpy", reason="no numpy (Debian's python3-numpy)")

import bitplanes  # noqa: E402
from conftest import planes_model  # noqa: E402

rng = numpy.random.default_rng(42)

# Item sizes 1, 2, 4 and 8, by dtypes of every kind numpy has of them.
dtypes = ["u1", "i1", "?", "<u2", "<f2", ">i2", "<f4", "<i4", "S4", "<U1", "<f8", "<c8", "<M8[s]",
          [("a", "u1"), ("b", "<u2"), ("c", "u1")]]
counts = [0, 1, 7, 8, 9, 64, 333]


def random_array(dtype, count):
    dtype = numpy.dtype(dtype)
    return numpy.frombuffer(rng.bytes(count * dtype.itemsize), dtype).copy()


@pytest.mark.parametrize("count", counts)
@pytest.mark.parametrize("dtype", dtypes, ids=str)
def test_planes_are_the_layout_and_come_back(dtype, count):
    a = random_array(dtype, count)
    planes = bitplanes.transpose(a)
    assert planes.dtype == numpy.uint8 and planes.ndim == 1
    assert planes.tobytes() == planes_model(a.tobytes(), a.itemsize)
    back = bitplanes.untranspose(planes, dtype, count)
    assert back.dtype == a.dtype and back.tobytes() == a.tobytes()


@pytest.mark.parametrize(
    "make",
    [
        lambda b: b,
        bytearray,
        memoryview,
        lambda b: memoryview(b).cast("B", (4, len(b) // 4)),
        lambda b: numpy.frombuffer(b, "<u2").reshape(2, 3, -1),
    ],
    ids=["bytes", "bytearray", "memoryview", "2-d memoryview", "3-d array"],
)
def test_any_buffer_is_its_bytes(make):
    raw = rng.bytes(48)
    given = make(raw)
    width = memoryview(given).itemsize
    assert bitplanes.transpose(given).tobytes() == planes_model(raw, width)


def test_a_memoryview_of_any_format_counts_its_items():
    raw = rng.bytes(80)
    assert bitplanes.transpose(memoryview(raw).cast("d")).tobytes() == planes_model(raw, 8)


def test_out_gets_the_planes_and_keeps_the_rest():
    a = random_array("<u2", 100)
    size = bitplanes.size(100, 2)
    out = numpy.full(size + 5, 0xA5, numpy.uint8)
    assert bitplanes.transpose(a, out=out) is out
    assert out[:size].tobytes() == planes_model(a.tobytes(), 2)
    assert (out[size:] == 0xA5).all()
    into = bytearray(size)
    assert bitplanes.transpose(a, out=into) is into and bytes(into) == out[:size].tobytes()


def test_untranspose_into_out_and_its_counts():
    a = random_array("<f4", 20)
    planes = bitplanes.transpose(a)
    # count defaults to what out holds, or without out to what the planes hold.
    out = numpy.full(20, numpy.nan, numpy.float32)
    assert bitplanes.untranspose(planes, "f4", out=out) is out
    assert out.tobytes() == a.tobytes()
    held = bitplanes.untranspose(planes, "f4")
    assert held.size == 24 and held[:20].tobytes() == a.tobytes() and not held[20:].any()
    wide = numpy.full(25, 7, numpy.float32)
    bitplanes.untranspose(planes, "f4", count=20, out=wide)
    assert wide[:20].tobytes() == a.tobytes() and (wide[20:] == 7).all()


def test_size_and_method(library):
    for count, width in [(0, 2), (1, 1), (1000, 2), (1001, 2), (9, 8), (8, 3), (2**61, 8)]:
        assert bitplanes.size(count, width) == library.size(count, width)
    assert bitplanes.size(1001, 2) == 16 * 126
    assert bitplanes.method() == library.dll.bitplanes_method().decode()


@pytest.mark.parametrize("width", [3, 5, 16])
def test_other_widths_as_the_library_answers(library, width):
    a = numpy.frombuffer(rng.bytes(9 * width), f"V{width}")
    if library.refuses(width):
        sentence = library.transpose(a.ctypes.data, 9, width, None, 0)
        with pytest.raises(ValueError) as raised:
            bitplanes.transpose(a)
        assert str(raised.value) == sentence
        with pytest.raises(ValueError) as raised:
            bitplanes.untranspose(bytes(16 * width), a.dtype)
        assert str(raised.value) == sentence
    else:
        planes = bitplanes.transpose(a)
        assert planes.tobytes() == planes_model(a.tobytes(), width)
        assert bitplanes.untranspose(planes, a.dtype, 9).tobytes() == a.tobytes()


readonly = numpy.zeros(64, numpy.uint8)
readonly.flags.writeable = False


@pytest.mark.parametrize(
    "call",
    [
        lambda: bitplanes.transpose("text"),
        lambda: bitplanes.transpose([1, 2, 3]),
        lambda: bitplanes.transpose(numpy.zeros((4, 4), "u2")[:, ::2]),
        lambda: bitplanes.transpose(numpy.zeros((4, 4), "u2").T),
        lambda: bitplanes.transpose(memoryview(bytes(16))[::2]),
        lambda: bitplanes.transpose(numpy.array([1, "a"], object)),
        lambda: bitplanes.transpose(bytes(8), out=bytes(8)),
        lambda: bitplanes.transpose(bytes(8), out=readonly),
        lambda: bitplanes.transpose(bytes(8), out=3),
        lambda: bitplanes.untranspose(bytes(16), object),
        lambda: bitplanes.untranspose("planes", "u2"),
        lambda: bitplanes.untranspose(bytes(16), "u2", out=numpy.zeros(16, "u2")[::2]),
        lambda: bitplanes.untranspose(bytes(16), "u2", out=b"12345678"),
        lambda: bitplanes.untranspose(bytes(16), "u2", count=1.5),
        lambda: bitplanes.untranspose(bytes(16), "not a dtype"),
    ],
    ids=["str", "list", "strided", "Fortran order", "strided memoryview", "objects",
         "out bytes", "out read-only", "out int", "object dtype", "planes str",
         "out strided", "out bytes to untranspose", "count float", "dtype"],
)
def test_wrong_kinds_raise_type_error(call):
    with pytest.raises(TypeError):
        call()


@pytest.mark.parametrize(
    "call, says",
    [
        (lambda: bitplanes.size(-1, 2), "count cannot be negative"),
        (lambda: bitplanes.size(1, -2), "width cannot be negative"),
        (lambda: bitplanes.untranspose(bytes(16), "u2", count=-1), "count cannot be negative"),
        (lambda: bitplanes.untranspose(bytes(15), "u2"), "give count"),
        (lambda: bitplanes.untranspose(bytes(16), "u2", out=bytearray(3)), "no whole number"),
    ],
)
def test_bad_values_raise_value_error(call, says):
    with pytest.raises(ValueError, match=says):
        call()


def filled(n):
    return numpy.full(n, 0xA5, numpy.uint8)


a100 = random_array("<u2", 100)
planes100 = bitplanes.transpose(a100)
widthless = numpy.zeros(10, "V0")

# Calls that must fail: each makes its out, and gives the call and the
# sentence it must raise, the library's own answer to the same call where
# the library refuses it.
failing = {
    "width": lambda lib, out: (
        lambda: bitplanes.transpose(widthless, out=out),
        lib.transpose(widthless.ctypes.data, 0, 0, out.ctypes.data, out.size),
    ),
    "out too small": lambda lib, out: (
        lambda: bitplanes.transpose(a100, out=out[:199]),
        lib.transpose(a100.ctypes.data, 100, 2, out.ctypes.data, 199),
    ),
    "out overlaps": lambda lib, out: (
        lambda: bitplanes.transpose(out[:200].view("<u2"), out=out[100:]),
        lib.transpose(out.ctypes.data, 100, 2, out.ctypes.data + 100, 300),
    ),
    "planes too few": lambda lib, out: (
        lambda: bitplanes.untranspose(planes100[:-1], "<u2", out=out[:200]),
        lib.untranspose(planes100.ctypes.data, planes100.size - 1, 100, 2, out.ctypes.data),
    ),
    "planes width": lambda lib, out: (
        lambda: bitplanes.untranspose(planes100, "V0", 10, out=out[:30]),
        lib.untranspose(planes100.ctypes.data, planes100.size, 10, 0, out.ctypes.data),
    ),
    "planes overlap": lambda lib, out: (
        lambda: bitplanes.untranspose(out[:200], "<u2", 100, out=out[8:208]),
        lib.untranspose(out.ctypes.data, 200, 100, 2, out.ctypes.data + 8),
    ),
    "out too few elements": lambda lib, out: (
        lambda: bitplanes.untranspose(planes100, "<u2", 100, out=out[:199]),
        "the output holds 199 bytes, fewer than the 200 of 100 elements of 2 bytes",
    ),
}


@pytest.mark.parametrize("case", failing)
def test_a_call_that_fails_writes_nothing(library, case):
    out = filled(400)
    call, sentence = failing[case](library, out)
    with pytest.raises(ValueError) as raised:
        call()
    assert str(raised.value) == sentence
    assert (out == 0xA5).all()


@pytest.mark.parametrize("way", ["transpose", "untranspose"])
def test_other_threads_run_while_one_transposes(way):
    # Another thread notes the time as fast as it can while this one
    # transposes 128 MiB. Holding the GIL, a call would let it note nothing
    # until the call ends, at least as long after the call began as the
    # processor time the call took; given up, the other thread runs at once,
    # as soon as the system schedules it (once in 20 tries, on a busy one).
    a = numpy.ones(1 << 27, numpy.uint8)
    out = numpy.empty(bitplanes.size(a.size, 1), numpy.uint8)
    if way == "transpose":
        call = lambda: bitplanes.transpose(a, out=out)  # noqa: E731
    else:
        call = lambda: bitplanes.untranspose(a, numpy.uint8, out=out)  # noqa: E731
    call()  # out's pages mapped
    moments = []
    done = threading.Event()

    def note():
        while not done.is_set():
            moments.append(time.perf_counter())

    other = threading.Thread(target=note)
    other.start()
    try:
        for _ in range(20):
            moments.clear()
            began, cpu = time.perf_counter(), time.thread_time()
            call()
            cpu = time.thread_time() - cpu
            after = moments[bisect.bisect_right(moments, began):]
            if after and after[0] - began < cpu / 2:
                return
    finally:
        done.set()
        other.join()
    pytest.fail("no other thread ran Python during 20 calls")


def test_threads_transpose_at_once_and_alike():
    arrays = [random_array("<f8", 1 << 17) for _ in range(8)]
    results = [None] * len(arrays)

    def work(i):
        results[i] = bitplanes.untranspose(bitplanes.transpose(arrays[i]), "<f8")

    threads = [threading.Thread(target=work, args=(i,)) for i in range(len(arrays))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert all(r.tobytes() == a.tobytes() for r, a in zip(results, arrays))


def test_documentation_reads_and_its_example_runs():
    text = pydoc.render_doc(bitplanes, renderer=pydoc.plaintext)
    for name in bitplanes.__all__:
        assert getattr(bitplanes, name).__doc__.splitlines()[0].startswith(name + "(")
        assert name in text
    doctest.testmod(bitplanes, raise_on_error=True)
