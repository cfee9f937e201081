"""The codec BitPlanes as numcodecs uses it: any chunk numcodecs hands it,
back to the same bytes with out and without, its encoded bytes the header
and the model's planes, found by its id, and refusing what it cannot
decode without writing."""

import re
import struct

import pytest

numpy = pytest.importorskip("numpy", reason="no numpy (Debian's python3-numpy)")
numcodecs = pytest.importorskip("numcodecs", reason="no numcodecs (Debian's python3-numcodecs)")

import bitplanes  # noqa: E402
from bitplanes.codec import BitPlanes  # noqa: E402
from conftest import planes_model  # noqa: E402

rng = numpy.random.default_rng(7)

dtypes = ["u1", "?", "<i2", ">u2", "<f2", "<f4", "S4", "<U1", "<f8", "<i8", "<c8", "<M8[ns]",
          "<m8[s]", [("t", "<f4"), ("q", "<i2"), ("f", "u1"), ("g", "u1")]]
shapes = [(0,), (1,), (13,), (8, 8), (3, 5, 7), (1000,)]


def chunk(dtype, shape):
    dtype = numpy.dtype(dtype)
    count = int(numpy.prod(shape))
    return numpy.frombuffer(rng.bytes(count * dtype.itemsize), dtype).reshape(shape).copy()


@pytest.mark.parametrize("shape", shapes, ids=str)
@pytest.mark.parametrize("dtype", dtypes, ids=str)
def test_a_chunk_comes_back_exactly(dtype, shape):
    codec = BitPlanes()
    a = chunk(dtype, shape)
    encoded = codec.encode(a)
    raw = bytes(encoded)
    assert struct.unpack_from("<QQ", raw) == (a.size, a.itemsize)
    assert raw[16:] == planes_model(a.tobytes(), a.itemsize)
    assert bytes(codec.decode(encoded)) == a.tobytes()
    out = numpy.zeros_like(a)
    assert codec.decode(raw, out=out) is out
    assert out.tobytes() == a.tobytes()


def test_fortran_order_and_plain_buffers():
    codec = BitPlanes()
    f = numpy.asfortranarray(chunk("<f4", (6, 9)))
    # numcodecs reads a Fortran-ordered chunk in its memory order.
    flat = f.reshape(-1, order="A")
    assert bytes(codec.encode(f)) == bytes(codec.encode(flat))
    out = numpy.zeros((6, 9), "<f4", order="F")
    codec.decode(codec.encode(f), out=out)
    assert (out == f).all()
    for given in [b"abcdefghij", bytearray(b"xyz"), memoryview(b"0123456789ab").cast("i")]:
        assert bytes(codec.decode(codec.encode(given))) == bytes(given)


def test_found_by_its_id_and_config():
    codec = numcodecs.get_codec({"id": "bitplanes"})
    assert isinstance(codec, BitPlanes)
    assert codec.get_config() == {"id": "bitplanes"}
    assert numcodecs.get_codec(codec.get_config()) == codec
    assert repr(codec) == "BitPlanes()"


@pytest.mark.parametrize("width", [3, 16])
def test_other_widths_as_the_library_answers(library, width):
    a = numpy.frombuffer(rng.bytes(11 * width), f"V{width}")
    if library.refuses(width):
        with pytest.raises(ValueError) as raised:
            BitPlanes().encode(a)
        assert str(raised.value) == library.transpose(a.ctypes.data, 11, width, None, 0)
    else:
        assert bytes(BitPlanes().decode(BitPlanes().encode(a))) == a.tobytes()


def test_objects_are_refused():
    with pytest.raises(TypeError):
        BitPlanes().encode(numpy.array(["a", 1], dtype=object))


good = bytes(BitPlanes().encode(numpy.arange(100, dtype="<u2")))

# Bytes decode must refuse, each with the out it is given and what it says.
undecodable = {
    "shorter than a header": (good[:10], 200, "too few for a chunk encoded by BitPlanes"),
    "planes cut short": (good[:-1], 200, "are 208 bytes, not the 207 given"),
    "planes too long": (good + b"\0", 200, "are 208 bytes, not the 209 given"),
    "a width the library refuses": (struct.pack("<QQ", 8, 0), 24, None),
    "a count that overflows": (struct.pack("<QQ", 2**63, 8) + bytes(8), 8, None),
    "out of other bytes": (good, 198, "out holds 198 bytes, not the 200"),
}


@pytest.mark.parametrize("case", undecodable)
def test_what_cannot_be_decoded_is_refused_unwritten(library, case):
    encoded, room, says = undecodable[case]
    count, width = struct.unpack_from("<QQ", encoded) if len(encoded) >= 16 else (0, 0)
    if says is None:
        says = library.transpose(None, count, width, None, 0)
    out = numpy.full(room, 0xA5, numpy.uint8)
    with pytest.raises(ValueError, match=re.escape(says)):
        BitPlanes().decode(encoded, out=out)
    assert (out == 0xA5).all()
