"""The Debian package python3-bitplanes, as cpack makes it from this build:
exactly its files, where Debian's Python looks; the module the build's own,
stripped, and the package's sources as in the tree; Depends on the library
at its shlibs version, Debian's Python of this version and numpy; the
scripts that compile and clean its modules; lintian's verdict; and the
unpacked package importing, finding the codec by its id."""

import os
import pathlib
import shutil
import subprocess
import sys
import sysconfig

import pytest

build = os.environ.get("BITPLANES_BUILD")
source = os.environ.get("BITPLANES_SOURCE")
if not build or not source:
    pytest.skip("BITPLANES_BUILD and BITPLANES_SOURCE name no build and source tree",
                allow_module_level=True)
for tool in ["cpack", "dpkg-deb", "lintian"]:
    if not shutil.which(tool):
        pytest.skip(f"no {tool} (Debian's dpkg and lintian) to make and check the package with",
                    allow_module_level=True)
source = pathlib.Path(source)
stage = pathlib.Path(build, "python")
dist = "usr/lib/python3/dist-packages"


@pytest.fixture(scope="module")
def deb(tmp_path_factory):
    out = tmp_path_factory.mktemp("debs")
    subprocess.run(["cpack", "--config", f"{build}/CPackConfig.cmake", "-B", str(out)], check=True,
                   capture_output=True)
    made = list(out.glob("python3-bitplanes_*.deb"))
    assert len(made) == 1, f"cpack made {sorted(p.name for p in out.glob('*.deb'))}"
    return made[0]


@pytest.fixture(scope="module")
def unpacked(deb, tmp_path_factory):
    root = tmp_path_factory.mktemp("root")
    subprocess.run(["dpkg-deb", "-R", str(deb), str(root)], check=True)
    return root


def field(deb, name):
    return subprocess.run(["dpkg-deb", "-f", str(deb), name], capture_output=True, text=True,
                          check=True).stdout.strip()


def test_fields(deb):
    program = next(deb.parent.glob("bitplanes_*.deb"))
    arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout
    assert deb.name == f"python3-bitplanes_{field(program, 'Version')}_{arch.strip()}.deb"
    assert field(deb, "Section") == "python" and field(deb, "Source") == "bitplanes"
    depends = field(deb, "Depends").split(", ")
    shlibs = (source / "packaging/libbitplanes1/shlibs").read_text().split(" ", 2)[2].strip()
    major, minor = sys.version_info[:2]
    for needed in [shlibs, f"python3 (>= {major}.{minor}~)", f"python3 (<< {major}.{minor + 1})",
                   "python3-numpy"]:
        assert needed in depends
    assert any(d.startswith("libc6") for d in depends)


def test_files(deb, unpacked):
    listing = subprocess.run(["dpkg-deb", "-c", str(deb)], capture_output=True, text=True,
                             check=True).stdout.splitlines()
    files = sorted(line.split()[5].removeprefix("./") for line in listing if line[0] != "d")
    module = "_bitplanes" + sysconfig.get_config_var("EXT_SUFFIX")
    info = next(stage.glob("*.dist-info")).name
    assert files == sorted([
        f"{dist}/bitplanes/__init__.py", f"{dist}/bitplanes/codec.py", f"{dist}/bitplanes/{module}",
        f"{dist}/{info}/METADATA", f"{dist}/{info}/entry_points.txt",
        "usr/share/doc/python3-bitplanes/copyright", "usr/share/doc/python3-bitplanes/changelog.gz",
    ])
    for name in ["__init__.py", "codec.py"]:
        assert (unpacked / dist / "bitplanes" / name).read_bytes() == (
            source / "python/bitplanes" / name).read_bytes()
    for name in ["METADATA", "entry_points.txt"]:
        assert (unpacked / dist / info / name).read_bytes() == (stage / info / name).read_bytes()
    stripped = unpacked.parent / module
    shutil.copy(stage / "bitplanes" / module, stripped)
    subprocess.run(["strip", str(stripped)], check=True)
    assert (unpacked / dist / "bitplanes" / module).read_bytes() == stripped.read_bytes()
    for script in ["postinst", "prerm"]:
        packaged = unpacked / "DEBIAN" / script
        assert packaged.read_bytes() == (source / "packaging/python3-bitplanes" / script).read_bytes()
        assert os.access(packaged, os.X_OK)


def test_lintian_finds_no_error_or_warning(deb):
    run = subprocess.run(["lintian", "--fail-on", "error,warning", "--display-level", ">=pedantic",
                          str(deb)], capture_output=True, text=True)
    print(run.stdout)
    assert run.returncode == 0, run.stdout + run.stderr


def test_the_unpacked_package_imports(unpacked):
    check = ("import numpy, bitplanes, numcodecs\n"
             "a = numpy.arange(999, dtype='<i2')\n"
             "c = numcodecs.get_codec({'id': 'bitplanes'})\n"
             "assert bytes(c.decode(c.encode(a))) == a.tobytes()\n"
             "print(bitplanes.__file__)\n")
    env = dict(os.environ, PYTHONPATH=str(unpacked / dist), PYTHONSAFEPATH="1",
               LD_LIBRARY_PATH=str(pathlib.Path(build, "lib")))
    run = subprocess.run([sys.executable, "-c", check], env=env, capture_output=True, text=True,
                         cwd="/")
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip() == str(unpacked / dist / "bitplanes/__init__.py")
