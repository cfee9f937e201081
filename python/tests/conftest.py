"""What the package's tests share: a bit-by-bit model of the planes' layout,
written from bitplanes.h's statement of it, and the library the module
runs, called through ctypes, for its own answer to a call."""

import ctypes
import os
import pathlib

import pytest


def planes_model(elements, width):
    """The planes of the bytes elements, read as elements of width bytes:
    plane 8b + c holds bit c of byte b of every element, element i's bit
    being bit i % 8 of byte i // 8 of the plane; the rest of each plane's
    last byte is zero."""
    elements = bytes(elements)
    count = len(elements) // width
    stride = (count + 7) // 8
    planes = bytearray(8 * width * stride)
    for i in range(count):
        for b in range(width):
            byte = elements[i * width + b]
            for c in range(8):
                if byte >> c & 1:
                    planes[(8 * b + c) * stride + i // 8] |= 1 << (i % 8)
    return bytes(planes)


class Library:
    """libbitplanes as this process loaded it for the module, through ctypes."""

    def __init__(self, path):
        self.path = path
        self.dll = ctypes.CDLL(path)
        size_t, pointer = ctypes.c_size_t, ctypes.c_void_p
        self.dll.bitplanes_size.argtypes = [size_t, size_t]
        self.dll.bitplanes_size.restype = size_t
        self.dll.bitplanes_transpose.argtypes = [pointer, size_t, size_t, pointer, size_t]
        self.dll.bitplanes_untranspose.argtypes = [pointer, size_t, size_t, size_t, pointer]
        self.dll.bitplanes_strerror.argtypes = [ctypes.c_int]
        self.dll.bitplanes_strerror.restype = ctypes.c_char_p
        self.dll.bitplanes_method.restype = ctypes.c_char_p

    def size(self, count, width):
        return self.dll.bitplanes_size(count, width)

    def refuses(self, width):
        """Whether the library takes no elements of width bytes."""
        return self.dll.bitplanes_size(8, width) == 0

    def sentence(self, result):
        assert result != 0, "the library took the call"
        return self.dll.bitplanes_strerror(result).decode()

    def transpose(self, elements, count, width, planes, size):
        """The library's sentence for this call, which must fail."""
        return self.sentence(self.dll.bitplanes_transpose(elements, count, width, planes, size))

    def untranspose(self, planes, size, count, width, elements):
        return self.sentence(self.dll.bitplanes_untranspose(planes, size, count, width, elements))


@pytest.fixture(scope="session")
def library():
    import bitplanes

    bitplanes.method()  # loaded, with the library it links
    mapped = {
        line.split()[-1]
        for line in pathlib.Path("/proc/self/maps").read_text().splitlines()
        if "/libbitplanes.so" in line
    }
    assert len(mapped) == 1, f"the process maps {sorted(mapped)}"
    path = mapped.pop()
    build = os.environ.get("BITPLANES_BUILD")
    if build:
        # The build's own, not one installed on this machine.
        assert os.path.realpath(path).startswith(os.path.realpath(build) + "/")
        assert os.path.realpath(bitplanes.__file__).startswith(os.path.realpath(build) + "/")
    return Library(path)
