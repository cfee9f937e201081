"""The C part of the package, built against the libbitplanes that pkg-config
finds (PKG_CONFIG_PATH may point at another prefix's); the package takes the
library's version. The rest of the package is in pyproject.toml."""

import subprocess

from setuptools import Extension, setup


def pkgconfig(*options):
    try:
        return subprocess.run(
            ["pkg-config", *options, "bitplanes"], check=True, capture_output=True, text=True
        ).stdout.split()
    except (OSError, subprocess.CalledProcessError) as failure:
        raise SystemExit(
            "pkg-config finds no libbitplanes: install libbitplanes-dev, or the library with "
            "cmake --install, and point PKG_CONFIG_PATH at its lib/<multiarch>/pkgconfig"
        ) from failure


flags = pkgconfig("--cflags", "--libs")
setup(
    version=pkgconfig("--modversion")[0],
    ext_modules=[
        Extension(
            "bitplanes._bitplanes",
            sources=["_bitplanes.c"],
            include_dirs=[f[2:] for f in flags if f.startswith("-I")],
            library_dirs=[f[2:] for f in flags if f.startswith("-L")],
            libraries=[f[2:] for f in flags if f.startswith("-l")],
        )
    ],
)
