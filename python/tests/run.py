"""Runs one file of the package's tests with pytest, for ctest, and exits 77
(skipped), saying why on a line "SKIPPED: ...", when none of its tests could
run here: no pytest, or a package they need missing.

Usage: run.py FILE [PYTEST-OPTION...]
"""

import sys

try:
    import pytest
except ImportError:
    print("SKIPPED: no pytest (Debian's python3-pytest) to run the Python package's tests")
    sys.exit(77)


class Outcomes:
    """Whether any test ran, and why those that did not were skipped."""

    def __init__(self):
        self.ran = False
        self.skipped = []

    def pytest_runtest_logreport(self, report):
        if report.skipped:
            self.skipped.append(report.longrepr[2] if isinstance(report.longrepr, tuple) else "")
        elif report.when == "call":
            self.ran = True

    def pytest_collectreport(self, report):
        if report.skipped:
            self.skipped.append(report.longrepr[2])


outcomes = Outcomes()
# No cache and no compiled files: the source tree stays as it is.
sys.dont_write_bytecode = True
status = pytest.main([*sys.argv[1:], "-p", "no:cacheprovider", "-rs", "-v"], plugins=[outcomes])
if status in (pytest.ExitCode.OK, pytest.ExitCode.NO_TESTS_COLLECTED) and not outcomes.ran and outcomes.skipped:
    print(f"SKIPPED: {outcomes.skipped[0].removeprefix('Skipped: ')}")
    sys.exit(77)
sys.exit(status)
