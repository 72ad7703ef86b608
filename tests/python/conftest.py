"""Paths the tests of the Python module need, given by CTest: the source tree (examples, the
notebook) and the console program whose results the module must reproduce."""

import os
import shutil
import subprocess

import pytest

SOURCE = os.environ.get("TALVOR_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
CONSOLE = os.environ.get("TALVOR_CONSOLE", os.path.join(SOURCE, "build", "bin", "talvor"))
EXAMPLES = os.path.join(SOURCE, "examples")
# Every bundled example: each folder of examples/ with an answer file.
EXAMPLE_NAMES = sorted(n for n in os.listdir(EXAMPLES) if os.path.isfile(os.path.join(EXAMPLES, n, "t.ans")))


def copy_example(name, target):
    """A copy of examples/<name> at `target`, as a user's project folder (no settings table)."""
    shutil.copytree(os.path.join(EXAMPLES, name), target)
    return str(target)


def console_results(name, folder):
    """Runs the console program on a copy of the example with the analysis settings; returns the
    folder, which then holds t.json and the rewritten t.ans."""
    copy_example(name, folder)
    shutil.copyfile(os.path.join(EXAMPLES, "settings", "nosim.tbl"), os.path.join(folder, "global.tbl"))
    subprocess.run([CONSOLE], cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True, timeout=600)
    return str(folder)


def snapshot(folder):
    """Every file of a folder with its bytes."""
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = f.read()
    return files


@pytest.fixture(scope="session")
def console_runs(tmp_path_factory):
    """The console program's results for every example, run once for the session."""
    base = tmp_path_factory.mktemp("console")
    return {name: console_results(name, base / name) for name in EXAMPLE_NAMES}
