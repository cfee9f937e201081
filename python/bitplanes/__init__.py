"""Bit-plane transposition of numpy arrays, and back, with libbitplanes.

The planes of count elements of width bytes (an array's item size) are
8 * width planes of ceil(count / 8) bytes each, one after the other: plane
8b + c holds bit c of byte b of every element, element i's bit being bit
i % 8 (least significant first) of byte i / 8 of the plane. An element's
bytes are taken in the order they lie in memory, byte 0 first: for the
little-endian dtypes of x86 and ARM, byte 0 is the least significant.

Slowly varying data (samples, measurements, simulation fields) keeps its
high bits from one element to the next, so its high planes are long runs
that a compressor packs far better than the elements themselves; the codec
bitplanes.codec.BitPlanes does this to every chunk of a Zarr array.

    >>> import numpy, bitplanes
    >>> a = numpy.arange(1000, dtype=numpy.uint16)
    >>> planes = bitplanes.transpose(a)
    >>> planes.dtype, planes.nbytes, bitplanes.size(1000, 2)
    (dtype('uint8'), 2000, 2000)
    >>> bool((bitplanes.untranspose(planes, numpy.uint16) == a).all())
    True

Every call takes any C-contiguous buffer (a numpy array, bytes, a
memoryview) and raises TypeError for anything else, ValueError, with the
library's own sentence, for a count or width it refuses; a call that raises
has written nothing. The transposition runs without the GIL, so that
threads (Dask's, say) transpose at once.
"""

import operator

import numpy

from . import _bitplanes

__all__ = ["transpose", "untranspose", "size", "method"]


def _buffer(obj, name, writable=False):
    """The bytes of obj, C-contiguous, as a memoryview, and obj's item size."""
    if isinstance(obj, numpy.ndarray):
        # numpy exports no buffer of some dtypes (datetime64, say): their
        # bytes are viewed instead, as any array's can be.
        if obj.dtype.hasobject:
            raise TypeError(f"{name} holds Python objects, whose bytes are references, not values")
        if not obj.flags.c_contiguous:
            raise TypeError(
                f"{name} is not C-contiguous: numpy.ascontiguousarray({name}) makes a copy that is"
            )
        if writable and not obj.flags.writeable:
            raise TypeError(f"{name} is read-only")
        if obj.dtype.itemsize == 0:
            return memoryview(b""), 0
        return memoryview(obj.reshape(-1).view(numpy.uint8)), obj.dtype.itemsize
    try:
        view = memoryview(obj)
    except TypeError:
        raise TypeError(
            f"{name} must be a buffer, such as a numpy array, bytes or a memoryview, "
            f"not {type(obj).__name__}"
        ) from None
    if not view.c_contiguous:
        raise TypeError(f"{name} is not C-contiguous")
    if writable and view.readonly:
        raise TypeError(f"{name} is read-only")
    if "O" in view.format:
        raise TypeError(f"{name} holds Python objects, whose bytes are references, not values")
    return view, view.itemsize


def _count(value, name):
    value = operator.index(value)
    if value < 0:
        raise ValueError(f"{name} cannot be negative")
    return value


def transpose(a, out=None):
    """transpose(a, out=None) -> numpy.ndarray of uint8

    The bit planes of a's elements: a is any C-contiguous buffer (a numpy
    array of any dtype and shape, bytes, a memoryview) whose item size is
    the width of its elements; its count is a's number of elements. Returns
    the size(count, width) bytes of the planes as a new one-dimensional
    uint8 array; or writes them into out, any writable C-contiguous buffer
    of at least that many bytes (the bytes after them untouched), and
    returns out.

    Raises TypeError if a or out is not such a buffer, ValueError, with
    libbitplanes' sentence, if the library refuses the width, out is too
    small or out overlaps a; out is then as it was.
    """
    elements, width = _buffer(a, "a")
    if out is None:
        count = elements.nbytes // width if width else 0
        out = numpy.empty(_bitplanes.size(count, width), numpy.uint8)
    planes, _ = _buffer(out, "out", writable=True)
    _bitplanes.transpose(elements, width, planes)
    return out


def untranspose(planes, dtype, count=None, out=None):
    """untranspose(planes, dtype, count=None, out=None) -> numpy.ndarray

    The inverse of transpose: count elements of dtype back from their
    planes, any C-contiguous buffer whose first size(count, dtype's item
    size) bytes are read (the unused bits of each plane's last byte are
    not). Returns a new one-dimensional array of dtype; or writes the
    elements' bytes into out, any writable C-contiguous buffer of at least
    that many bytes (the bytes after them untouched), and returns out.

    count is by default the elements out holds, or without out the most the
    planes hold: 8 times the bytes of a plane, so that the planes must then
    be a whole number of 8 * width bytes.

    Raises TypeError if planes or out is not such a buffer or dtype holds
    Python objects, ValueError, with libbitplanes' sentence, if the library
    refuses the width, the planes are too few bytes or overlap out, or out
    is too small; out is then as it was.
    """
    dtype = numpy.dtype(dtype)
    if dtype.hasobject:
        raise TypeError("dtype holds Python objects, whose bytes cannot be made from planes")
    width = dtype.itemsize
    _bitplanes.check(0, width)
    source, _ = _buffer(planes, "planes")
    target = None
    if out is not None:
        target, _ = _buffer(out, "out", writable=True)
    if count is not None:
        count = _count(count, "count")
    elif target is not None:
        if target.nbytes % width != 0:
            raise ValueError(f"out holds {target.nbytes} bytes, no whole number of {width}-byte elements")
        count = target.nbytes // width
    elif source.nbytes % (8 * width) == 0:
        count = source.nbytes // width
    else:
        raise ValueError(
            f"{source.nbytes} bytes are not whole planes of {width}-byte elements: give count"
        )
    if out is None:
        out = numpy.empty(count, dtype)
        target, _ = _buffer(out, "out", writable=True)
    _bitplanes.untranspose(source, count, width, target)
    return out


def size(count, width):
    """size(count, width) -> int

    The bytes of the planes of count elements of width bytes,
    8 * width * ceil(count / 8): 0 when count is 0, and when libbitplanes
    refuses the width or the size does not fit in a size_t.
    """
    return _bitplanes.size(_count(count, "count"), _count(width, "width"))


def method():
    """method() -> str

    The name of the method libbitplanes runs on this processor, such as
    'avx2' or 'neon'; the same for the life of the process.
    """
    return _bitplanes.method()
