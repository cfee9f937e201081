"""BitPlanes, a numcodecs codec: the bit planes of every chunk, for a
compressor after it.

    >>> import numpy, zarr, numcodecs
    >>> from bitplanes.codec import BitPlanes
    >>> z = zarr.zeros((1000, 1000), chunks=(100, 100), dtype="f4",
    ...                filters=[BitPlanes()], compressor=numcodecs.Zstd(level=3))

An encoded chunk is a 16-byte header, the chunk's element count and its
item size as two 64-bit little-endian numbers, and then the planes, as
bitplanes.transpose makes them: so the bytes alone bring the chunk back,
whatever its dtype and count, and the codec has nothing to configure. It is
found by its id, "bitplanes", through the numcodecs.codecs entry point, so
Zarr opens an array that names it without bitplanes being imported.
"""

import struct

import numcodecs
import numpy
from numcodecs.abc import Codec
from numcodecs.compat import ensure_contiguous_ndarray

import bitplanes
from bitplanes import _bitplanes

__all__ = ["BitPlanes"]

_header = struct.Struct("<QQ")


class BitPlanes(Codec):
    """The bit planes of each chunk (bitplanes.transpose), with the chunk's
    element count and item size before them; decode gives the chunk's bytes
    back exactly. Put it in a Zarr array's filters, before a compressor:
    filters=[BitPlanes()], compressor=numcodecs.Zstd()."""

    codec_id = "bitplanes"

    def encode(self, buf):
        """The header and the planes of buf, a C- or F-contiguous array or
        buffer of any dtype but object, as a uint8 array."""
        elements = ensure_contiguous_ndarray(buf)
        count, width = elements.size, elements.dtype.itemsize
        encoded = numpy.empty(_header.size + bitplanes.size(count, width), numpy.uint8)
        _header.pack_into(encoded, 0, count, width)
        bitplanes.transpose(elements, out=encoded[_header.size :])
        return encoded

    def decode(self, buf, out=None):
        """The bytes of the chunk that encode made buf of: into out, a
        contiguous array or buffer of exactly those bytes, and returns out;
        without out, as a new uint8 array."""
        encoded = ensure_contiguous_ndarray(buf).view(numpy.uint8)
        if encoded.nbytes < _header.size:
            raise ValueError(
                f"{encoded.nbytes} bytes are too few for a chunk encoded by BitPlanes, "
                f"whose header alone is {_header.size}"
            )
        count, width = _header.unpack_from(encoded)
        _bitplanes.check(count, width)
        planes = encoded[_header.size :]
        if planes.nbytes != bitplanes.size(count, width):
            raise ValueError(
                f"the planes of {count} elements of {width} bytes are "
                f"{bitplanes.size(count, width)} bytes, not the {planes.nbytes} given"
            )
        if out is None:
            out = numpy.empty(count * width, numpy.uint8)
        target = ensure_contiguous_ndarray(out).view(numpy.uint8)
        if target.nbytes != count * width:
            raise ValueError(
                f"out holds {target.nbytes} bytes, not the {count * width} of the chunk's "
                f"{count} elements of {width} bytes"
            )
        bitplanes.untranspose(planes, numpy.dtype((numpy.void, width)), count, out=target)
        return out

    def __repr__(self):
        return "BitPlanes()"


numcodecs.register_codec(BitPlanes)
