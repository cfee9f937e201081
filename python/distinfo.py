"""Writes the dist-info folder of the package, as pip would install it, from
pyproject.toml: its metadata and the numcodecs.codecs entry point, for the
builds that install it without pip (CMake's, and the Debian package).

Usage: distinfo.py PYPROJECT VERSION FOLDER   (writes FOLDER/NAME-VERSION.dist-info)
"""

import pathlib
import sys
import tomllib

pyproject, version, folder = sys.argv[1:]
with open(pyproject, "rb") as f:
    project = tomllib.load(f)["project"]
info = pathlib.Path(folder, f"{project['name']}-{version}.dist-info")
info.mkdir(parents=True, exist_ok=True)
metadata = [
    "Metadata-Version: 2.1",
    f"Name: {project['name']}",
    f"Version: {version}",
    f"Summary: {project['description']}",
    f"Requires-Python: {project['requires-python']}",
    *(f"Requires-Dist: {d}" for d in project["dependencies"]),
]
for extra, needs in project.get("optional-dependencies", {}).items():
    metadata.append(f"Provides-Extra: {extra}")
    metadata += (f'Requires-Dist: {d}; extra == "{extra}"' for d in needs)
(info / "METADATA").write_text("\n".join(metadata) + "\n")
points = []
for group, entries in project.get("entry-points", {}).items():
    points += [f"[{group}]", *(f"{name} = {value}" for name, value in entries.items()), ""]
(info / "entry_points.txt").write_text("\n".join(points))
