"""The package installed by Debian's pip from the source folder, with
Debian's setuptools, no download and no build isolation, against the
library cmake --install put under a prefix, which pkg-config finds: it
imports, finds the codec by its id, and has the version CMake's install
has."""

import importlib.util
import os
import pathlib
import shutil
import subprocess
import sys

import pytest

for needed in ["pip", "setuptools", "numpy", "numcodecs"]:
    if importlib.util.find_spec(needed) is None:
        pytest.skip(f"no {needed} (Debian's python3-{needed})", allow_module_level=True)
if not shutil.which("pkg-config"):
    pytest.skip("no pkg-config (Debian's pkgconf), through which setup.py finds the library",
                allow_module_level=True)

from test_install import imported, multiarch, scratch, source, versioned  # noqa: E402, F401


def test_pip_installs_the_source_folder_without_download(tmp_path, scratch):
    # A copy, since pip builds in the folder it is given.
    copy = tmp_path / "python"
    shutil.copytree(pathlib.Path(source) / "python", copy,
                    ignore=shutil.ignore_patterns("build", "*.egg-info", "__pycache__"))
    target = tmp_path / "target"
    env = dict(os.environ, PKG_CONFIG_PATH=str(scratch / "lib" / multiarch / "pkgconfig"),
               PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1")
    pip = subprocess.run([sys.executable, "-m", "pip", "install", "--no-build-isolation",
                          "--no-deps", "--target", str(target), str(copy)],
                         env=env, capture_output=True, text=True)
    assert pip.returncode == 0, pip.stdout + pip.stderr
    where, version = imported(target, scratch / "lib" / multiarch)
    assert where == str(target / "bitplanes" / "__init__.py")
    _, cmakeversion = imported(scratch / "lib" / versioned / "dist-packages",
                               scratch / "lib" / multiarch)
    assert version == cmakeversion
