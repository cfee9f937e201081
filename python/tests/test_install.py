"""The package installed by cmake --install: where Debian's Python finds it
under /usr and /usr/local, and under any other prefix as Python would find
it there, with no path of the build left in it. Each install is imported by
a fresh process, which round-trips an array and finds the codec by its id
(test_pip.py uses the same check)."""

import os
import pathlib
import shutil
import site
import subprocess
import sys
import sysconfig

import pytest

build = os.environ.get("BITPLANES_BUILD")
source = os.environ.get("BITPLANES_SOURCE")
if not build or not source:
    pytest.skip("BITPLANES_BUILD and BITPLANES_SOURCE name no build and source tree",
                allow_module_level=True)
for needed in ["numpy", "numcodecs"]:
    pytest.importorskip(needed, reason=f"no {needed} (Debian's python3-{needed})")
multiarch = sysconfig.get_config_var("MULTIARCH")
versioned = f"python{sys.version_info.major}.{sys.version_info.minor}"

# Runs in the fresh process: a round trip, and the codec found by its id
# alone (the entry point), from where it was installed.
check = """
import importlib.metadata, sys, numpy, bitplanes, numcodecs
a = numpy.linspace(0, 1, 1001, dtype=numpy.float32)
assert (bitplanes.untranspose(bitplanes.transpose(a), a.dtype, a.size) == a).all()
codec = numcodecs.get_codec({"id": "bitplanes"})
assert bytes(codec.decode(codec.encode(a))) == a.tobytes()
print(bitplanes.__file__, importlib.metadata.version("bitplanes"))
"""


def imported(folder, libraries):
    """What the fresh process prints, importing the package from folder with
    the library from libraries."""
    env = dict(os.environ, PYTHONPATH=str(folder), LD_LIBRARY_PATH=str(libraries),
               PYTHONSAFEPATH="1")
    run = subprocess.run([sys.executable, "-c", check], env=env, capture_output=True, text=True,
                         cwd="/")
    assert run.returncode == 0, run.stderr
    return run.stdout.split()


def installed(prefix, destdir=None):
    env = dict(os.environ)
    if destdir:
        env["DESTDIR"] = str(destdir)
    subprocess.run(["cmake", "--install", build, "--prefix", str(prefix)], env=env, check=True,
                   capture_output=True)


@pytest.fixture(scope="module")
def scratch(tmp_path_factory):
    """The build installed under a prefix of its own."""
    prefix = tmp_path_factory.mktemp("prefix")
    installed(prefix)
    return prefix


def test_cmake_install_under_a_prefix(scratch):
    folder = scratch / "lib" / versioned / "dist-packages"
    assert sorted(p.name for p in (folder / "bitplanes").iterdir()) == sorted(
        ["__init__.py", "codec.py", "_bitplanes" + sysconfig.get_config_var("EXT_SUFFIX")])
    where, version = imported(folder, scratch / "lib" / multiarch)
    assert where == str(folder / "bitplanes" / "__init__.py")
    assert folder.joinpath(f"bitplanes-{version}.dist-info", "entry_points.txt").is_file()


@pytest.mark.parametrize("prefix", ["/usr", "/usr/local"])
def test_cmake_install_where_debian_python_looks(tmp_path, prefix):
    installed(prefix, destdir=tmp_path)
    found = [pathlib.Path(p) for p in site.getsitepackages()]
    folders = [p.parent.parent for p in tmp_path.glob("**/bitplanes/__init__.py")]
    assert len(folders) == 1
    folder = pathlib.Path("/", folders[0].relative_to(tmp_path))
    assert folder in found, f"{folder} is not among {found}"
    # No path of the build is left in the module.
    module = next(folders[0].joinpath("bitplanes").glob("_bitplanes*.so"))
    dynamic = subprocess.run(["readelf", "-d", str(module)], capture_output=True, text=True).stdout
    assert "RPATH" not in dynamic and "RUNPATH" not in dynamic
    imported(tmp_path / folder.relative_to("/"), tmp_path / prefix.lstrip("/") / "lib" / multiarch)
