"""The numpy/SciPy implementation of the analysis that the benchmarks compare the kernel with
(benchmarks/peer/peer_fit.py) must compute the same thing as the console kernel: the same
chi-square per degree of freedom at the same best fit on every bundled example, the same
profile along a rigorous scan, and a readable sixteen-experiment benchmark project. It is
written independently of the kernel (double precision, another solver and another minimiser),
so agreement checks both."""

import json
import os
import shutil
import subprocess
import sys

import pytest

pytest.importorskip("scipy")

SOURCE = os.environ.get("TALVOR_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
CONSOLE = os.environ.get("TALVOR_CONSOLE", os.path.join(SOURCE, "build", "bin", "talvor"))
EXAMPLES = os.path.join(SOURCE, "examples")
EXAMPLE_NAMES = sorted(n for n in os.listdir(EXAMPLES) if os.path.isfile(os.path.join(EXAMPLES, n, "t.ans")))
sys.path.insert(0, os.path.join(SOURCE, "benchmarks", "peer"))

import peer_fit  # noqa: E402

RELATIVE = 1e-4


def console_run(folder, answers="f\n"):
    """The console kernel on `folder` with the analysis settings; returns its fit summary."""
    shutil.copyfile(os.path.join(EXAMPLES, "settings", "nosim.tbl"), os.path.join(folder, "global.tbl"))
    subprocess.run([CONSOLE], cwd=folder, input=answers, text=True, stdout=subprocess.DEVNULL, check=True,
                   timeout=600)
    with open(os.path.join(folder, "t.json"), encoding="utf-8") as f:
        return json.load(f)


def peer_best(folder):
    project = peer_fit.Project(folder)
    return project, peer_fit.fit(project, project.start(), project.free)


@pytest.mark.parametrize("name", EXAMPLE_NAMES)
def test_fit_reaches_the_kernels_chisquare_and_parameters(name, tmp_path):
    folder = str(tmp_path / name)
    shutil.copytree(os.path.join(EXAMPLES, name), folder)
    project, best = peer_best(folder)  # before the kernel rewrites the answer file
    summary = console_run(folder)
    chisquare, sum_of_squares = project.chisquare(best)
    assert project.degrees_of_freedom == summary["degrees_of_freedom"]
    assert chisquare == pytest.approx(summary["chisquare"], rel=RELATIVE)
    assert sum_of_squares == pytest.approx(summary["information"]["sum_of_squares"], rel=RELATIVE)
    free = [p for p in summary["parameters"] if not p["fixed"]]
    assert [p["logic"] for p in free] == project.free
    for p in free:
        assert abs(best[p["logic"]] - p["value"]) < 0.05 * p["standard_error"], p["logic"]


def test_scan_profile_matches_the_kernels_confidence_file(tmp_path):
    """Every free parameter of three-experiments over five grid values around the best fit: the
    same grid values and the same refitted chi-squares as the kernel's t.con."""
    folder = str(tmp_path / "three experiments")
    shutil.copytree(os.path.join(EXAMPLES, "three-experiments"), folder)
    project = peer_fit.Project(folder)
    summary = console_run(folder)
    shutil.copytree(os.path.join(EXAMPLES, "three-experiments"), folder, dirs_exist_ok=True)
    answers, grids = "t\n%d\n" % len(project.free), []
    for p in (q for q in summary["parameters"] if not q["fixed"]):
        step = p["standard_error"]
        low = p["value"] - 2 * step
        answers += "%d 0\nt\n%r %r %r\n" % (p["logic"], low, low + 4.5 * step, step)
        grids.append((p["logic"], peer_fit.scan_grid(low, low + 4.5 * step, step)))
    console_run(folder, answers)
    with open(os.path.join(folder, "t.con")) as f:
        recorded = [[float(v) for v in line[31:].split()] for line in f if "---" not in line]

    best = peer_fit.fit(project, project.start(), project.free)
    profile = []
    for logic, grid in grids:
        p = best.copy()
        for value in grid:
            p[logic] = value
            p = peer_fit.fit(project, p, [f for f in project.free if f != logic])
            profile.append([value, project.chisquare(p)[0]])
    assert len(profile) == len(recorded) == 5 * len(grids)
    for (value, chisquare), (kernel_value, kernel_chisquare) in zip(profile, recorded):
        assert value == pytest.approx(kernel_value, abs=1e-5)
        assert chisquare == pytest.approx(kernel_chisquare, rel=RELATIVE)


def test_benchmark_project_written_out_is_read_and_fitted_alike(tmp_path):
    """The sixteen-experiment project: noise-free data, so both fits end at the truth (binding
    free energy 7, bound signal 1.6, baselines 1) with a chi-square near zero."""
    folder = str(tmp_path)
    peer_fit.write_benchmark_project(folder)
    project, best = peer_best(folder)
    summary = console_run(folder)
    assert summary["points"] == 16 * 50
    assert project.degrees_of_freedom == summary["degrees_of_freedom"]
    values = {p["logic"]: p["value"] for p in summary["parameters"]}
    for logic in project.free:
        truth = {1: 7.0, 2: 1.6}.get(logic, 1.0)
        assert values[logic] == pytest.approx(truth, abs=1e-4)
        assert best[logic] == pytest.approx(truth, abs=1e-4)
    assert summary["chisquare"] < 1e-8 and project.chisquare(best)[0] < 1e-8
