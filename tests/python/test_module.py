"""The module against the console program on the same folders, and what it promises a notebook:
the user's folder untouched, independent runs, errors that name their file, a free GIL."""

import json
import os
import shutil
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import talvor
from conftest import EXAMPLE_NAMES, EXAMPLES, copy_example, snapshot


def read_json(folder):
    with open(os.path.join(folder, "t.json"), encoding="utf-8") as f:
        return json.load(f)


def numbers(summary):
    """What must agree exactly: the chi-square and each parameter's value and standard errors."""
    return (summary["chisquare"], summary["degrees_of_freedom"],
            [(p["logic"], p["value"], p["standard_error"], p["standard_error_scaled"]) for p in summary["parameters"]])


@pytest.mark.parametrize("name", EXAMPLE_NAMES)
def test_fit_equals_the_console_kernel_and_leaves_the_folder_byte_identical(name, tmp_path, console_runs):
    folder = copy_example(name, tmp_path / name)
    before = snapshot(folder)
    result = talvor.Project(folder).fit()
    assert numbers(result.summary) == numbers(read_json(console_runs[name]))
    assert result.chisquare == read_json(console_runs[name])["chisquare"]
    values = dict(zip(result.parameters["logic"], result.parameters["value"]))
    assert values == {p["logic"]: p["value"] for p in read_json(console_runs[name])["parameters"]}
    assert snapshot(folder) == before


@pytest.mark.parametrize("name", EXAMPLE_NAMES)
def test_write_back_puts_the_console_kernels_files_into_the_folder(name, tmp_path, console_runs):
    folder = copy_example(name, tmp_path / name)
    talvor.Project(folder).fit(write_back=True)
    for file in ("t.ans", "t.json", "t.tmp", "t.dis"):
        with open(os.path.join(folder, file), "rb") as mine, open(os.path.join(console_runs[name], file), "rb") as its:
            assert mine.read() == its.read(), file


def test_a_named_answer_file_is_fitted_and_written_back_under_its_own_name(tmp_path, console_runs):
    folder = copy_example("two-titrations", tmp_path / "p")
    os.rename(os.path.join(folder, "t.ans"), os.path.join(folder, "second.ans"))
    result = talvor.Project(folder, answer="second.ans").fit(write_back=True)
    assert numbers(result.summary) == numbers(read_json(console_runs["two-titrations"]))
    with open(os.path.join(folder, "second.ans"), "rb") as mine, \
            open(os.path.join(console_runs["two-titrations"], "t.ans"), "rb") as its:
        assert mine.read() == its.read()
    assert os.path.exists(os.path.join(folder, "second.json"))
    assert not os.path.exists(os.path.join(folder, "t.ans"))


def test_data_and_fit_arrays_match_the_data_file_and_the_chisquare(tmp_path):
    folder = copy_example("two-titrations", tmp_path / "p")
    result = talvor.Project(folder).fit()
    for d in result.data:
        text = np.loadtxt(os.path.join(folder, d.data_file), ndmin=2)
        np.testing.assert_allclose(d.x, text[:, 0], rtol=1e-7)
        np.testing.assert_allclose(d.y, text[:, 1], rtol=1e-7)
        np.testing.assert_allclose(d.sd, text[:, 2], rtol=1e-7)
        np.testing.assert_allclose(d.residual, d.y - d.fit)
    # The reported chi-square is the weighted sum of squares per degree of freedom; the fitted
    # values in t.tmp carry six decimals.
    weighted = sum(float(np.sum((d.residual / d.sd) ** 2)) for d in result.data)
    assert weighted / result.degrees_of_freedom == pytest.approx(result.chisquare, rel=1e-3)
    matrix = np.asarray(result.correlation)
    assert matrix.shape == (len(result.correlation.labels),) * 2
    np.testing.assert_allclose(np.diag(matrix), 1.0)


def test_model_curves_span_the_data_and_their_fractions_balance(tmp_path):
    folder = copy_example("two-titrations", tmp_path / "p")
    result = talvor.Project(folder).fit()
    assert len(result.curves) == len(result.data)
    for d, curve in zip(result.data, result.curves):
        assert curve["experiment"] == d.experiment
        assert curve["columns"][:2] == ["x", "signal"]
        values = curve["values"]
        assert values.shape == (200, len(curve["columns"]))
        assert values[0, 0] == pytest.approx(d.x.min()) and values[-1, 0] == pytest.approx(d.x.max())
        # Each element's fractions over its species sum to one (mass balance).
        for element in {c.split(":")[0] for c in curve["columns"][2:]}:
            columns = [j for j, c in enumerate(curve["columns"]) if c.startswith(element + ":")]
            np.testing.assert_allclose(values[:, columns].sum(axis=1), 1.0, rtol=1e-9)
        # The curve passes through the fit at the data's abscissae (t.tmp's six decimals).
        np.testing.assert_allclose(np.interp(d.x, values[:, 0], values[:, 1]), d.fit, atol=2e-3)


def test_two_projects_fitted_alternately_give_what_each_gives_alone(tmp_path, console_runs):
    one = talvor.Project(copy_example("dimer-titration", tmp_path / "one"))
    two = talvor.Project(copy_example("two-titrations", tmp_path / "two"))
    alone = {"dimer-titration": numbers(read_json(console_runs["dimer-titration"])),
             "two-titrations": numbers(read_json(console_runs["two-titrations"]))}
    for _ in range(2):
        assert numbers(one.fit().summary) == alone["dimer-titration"]
        assert numbers(two.fit().summary) == alone["two-titrations"]


@pytest.mark.parametrize("removed, stage", [("binding2.dat", "read"), ("bindm.ans", "fit")])
def test_a_missing_file_raises_naming_it(removed, stage, tmp_path):
    folder = copy_example("two-titrations", tmp_path / "p")
    os.remove(os.path.join(folder, removed))
    with pytest.raises(talvor.TalvorError) as error:
        talvor.Project(folder).fit()
    assert error.value.file == os.path.join(folder, removed)
    assert removed in str(error.value)
    assert error.value.message


def test_start_values_and_fixed_marks_set_in_memory_reach_the_run_only(tmp_path):
    folder = copy_example("two-titrations", tmp_path / "p")
    before = snapshot(folder)
    project = talvor.Project(folder)
    project.parameter(2).fixed = True
    project.parameter(2).value = 1.5
    result = project.fit()
    fitted = {p["logic"]: p for p in result.summary["parameters"]}
    assert fitted[2]["fixed"] and fitted[2]["value"] == np.float32(1.5)
    assert not fitted[1]["fixed"]
    assert result.correlation.labels == [1]
    assert snapshot(folder) == before
    # And freed again: the next run is the project's own.
    project.parameter(2).fixed = False
    project.parameter(2).value = talvor.Project(folder).parameter(2).value
    assert numbers(project.fit().summary) == numbers(talvor.Project(folder).fit().summary)


def test_fit_many_equals_fitting_each_alone():
    folders = [os.path.join(EXAMPLES, n) for n in EXAMPLE_NAMES]
    many = talvor.fit_many(folders, processes=2)
    assert [numbers(r.summary) for r in many] == [numbers(talvor.Project(f).fit().summary) for f in folders]


def test_a_simulation_fitted_back_finds_its_parameters(tmp_path):
    project = talvor.Project(copy_example("two-titrations", tmp_path / "p"))
    before = snapshot(project.path)
    exact = project.simulate(folder=tmp_path / "exact")
    assert snapshot(project.path) == before
    start = {p.logic: p.value for p in project.parameters}
    for d, e in zip(exact.data, project.experiments):
        np.testing.assert_array_equal(d["x"], e.x)
    fitted = talvor.Project(tmp_path / "exact").fit()
    for logic, value in zip(fitted.parameters["logic"], fitted.parameters["value"]):
        assert value == pytest.approx(start[logic], abs=1e-3)
    noisy = project.simulate(seed=11, noise=0.01)
    residual = np.concatenate([d["y"] - e["y"] for d, e in zip(noisy.data, exact.data)])
    assert 0.005 < residual.std() < 0.02


def test_scan_profiles_reach_the_limits_they_report(tmp_path):
    project = talvor.Project(copy_example("two-titrations", tmp_path / "p"))
    scan = project.scan({1: (6.9, 7.1, 0.01)})
    profile = scan.profiles[1]
    assert profile["value"][0] == pytest.approx(6.9)
    best = scan.fit.value(1)
    assert profile["chisquare"].min() >= scan.fit.chisquare * (1 - 1e-5)
    for _, limit in scan.limits.iterrows():
        assert limit["lower"] < best < limit["upper"]
        # The profile crosses the level between the grid values on either side of each limit.
        for bound in (limit["lower"], limit["upper"]):
            k = np.searchsorted(profile["value"], bound)
            low, high = sorted(profile["chisquare"][k - 1:k + 1])
            assert low <= limit["level"] <= high


@pytest.mark.parametrize("call", [
    lambda p: p.scan({9: (0, 1, 0.1)}),
    lambda p: p.scan({3: (0.5, 1.5, 0.1)}),
    lambda p: p.scan({1: (7.1, 6.9, 0.01)}),
    lambda p: p.scan({1: (6.9, 7.1, 0)}),
    lambda p: p.scan({}),
    lambda p: p.simulate(seed=5, noise=-0.1),
    lambda p: p.simulate(noise=0.01),
    lambda p: p.fit(progress="yes"),
], ids=["unknown logic", "fixed", "reversed range", "zero step", "nothing", "negative noise", "noise without seed",
        "bad progress"])
def test_bad_arguments_raise_value_error_before_anything_runs(call, tmp_path):
    project = talvor.Project(copy_example("two-titrations", tmp_path / "p"))
    scratch = list(talvor.project._scratch)
    with pytest.raises(ValueError):
        call(project)
    assert talvor.project._scratch == scratch, "a scratch copy was made before the arguments were checked"


def test_another_thread_runs_while_the_kernel_scans(tmp_path):
    project = talvor.Project(copy_example("two-titrations", tmp_path / "p"))
    visits = []  # (entered, left) of every progress call: the only times the kernel holds the GIL

    def progress(report):
        entered = time.perf_counter()
        visits.append((entered, time.perf_counter()))

    worker = threading.Thread(target=project.scan, args=({1: (6.9, 7.1, 0.005), 2: (1.55, 1.65, 0.005)},),
                              kwargs={"progress": progress})
    ticks = []
    worker.start()
    while worker.is_alive():
        ticks.append(time.perf_counter())
    worker.join()
    assert len(visits) >= 2
    first, last = visits[0][1], visits[-1][0]
    outside = [t for t in ticks if first < t < last and not any(a <= t <= b for a, b in visits)]
    assert outside, "the main thread never ran between two progress reports of the kernel"


def test_the_example_notebook_executes_and_writes_its_figure(tmp_path):
    notebooks = tmp_path / "notebooks"
    shutil.copytree(os.path.join(EXAMPLES, "notebooks"), notebooks)
    copy_example("two-titrations", tmp_path / "two-titrations")
    subprocess.run([sys.executable, "-m", "nbconvert", "--to", "notebook", "--execute", "--output", "executed.ipynb",
                    "two-titrations.ipynb"], cwd=notebooks, check=True, timeout=600,
                   env=dict(os.environ, PYTHONPATH=os.path.dirname(os.path.dirname(talvor.__file__))))
    figure = notebooks / "two-titrations-fit.png"
    with open(figure, "rb") as f:
        assert f.read(8) == b"\x89PNG\r\n\x1a\n"
