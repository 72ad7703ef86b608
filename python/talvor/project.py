"""A project folder (its answer file, the model file and the data files it names) and the runs on
it. Each run works in a scratch copy of the folder, so the user's files are read, never written,
unless `write_back=True` is asked for."""

import atexit
import concurrent.futures
import os
import re
import shutil
import tempfile
from dataclasses import dataclass

import numpy as np

from . import _talvor
from .progress import Progress
from .results import FitResult, ScanResult, Simulation

_HERE = os.path.dirname(os.path.abspath(__file__))
_WIDTH = _talvor.descriptor_width
_FIX = slice(19, 22)  # columns 21-23 of a parameter line: where "fix" marks a fixed parameter

# Scratch folders made by this process; their result files stay readable until it ends.
_scratch = []


@atexit.register
def _remove_scratch():
    for folder in _scratch:
        shutil.rmtree(folder, ignore_errors=True)


class TalvorError(RuntimeError):
    """The kernel refused a project or a run. `message` holds the kernel's error lines, `file` the
    file they are about (None when they name none), `lines` everything the kernel printed."""

    def __init__(self, message, file=None, lines=()):
        super().__init__(message, file, list(lines))
        self.message, self.file, self.lines = message, file, list(lines)

    def __str__(self):
        return self.message if self.file is None else f"{self.message} [file: {self.file}]"


@dataclass
class Experiment:
    """One experiment of the answer file: its data file, the logic numbers of its parameter
    lines in order, and its points as the kernel read them."""

    number: int
    data_file: str
    data_type: str
    logic: list
    x: np.ndarray
    y: np.ndarray
    sd: np.ndarray
    first_point: int = 1


@dataclass
class Parameter:
    """One logic number: its descriptor text (from the first line that carries it), its kind,
    start value, whether it is fixed, and the experiments that use it. `value` and `fixed` may be
    set; the next run starts from them."""

    logic: int
    descriptor: str
    kind: str
    value: float
    fixed: bool
    experiments: list


def _error(read, folder, answer, experiments=()):
    """A TalvorError naming the file the kernel's error lines are about."""
    errors = [e.strip() for e in read["errors"] if e.strip()]
    message = "\n".join(errors) or "the kernel stopped without a message"
    named = None
    data = re.search(r"data file # *(\d+)", message)
    if data and 1 <= int(data.group(1)) <= len(experiments):
        named = experiments[int(data.group(1)) - 1]["data_file"]
    elif "Error in opening answer file" in message and experiments and experiments[0]["slots"]:
        # The model file's open failure prints the kernel's historical answer-file text.
        descriptor = read["descriptors"][experiments[0]["slots"][0][1]] if "descriptors" in read else ""
        named = descriptor[:12].strip() or None
    elif "answer file name" in message:
        named = answer
    elif "GLOBAL.TBL" in message:
        named = "global.tbl"
    else:
        for name in [e["data_file"] for e in experiments]:
            if name and name in message:
                named = name
                break
    path = None if named is None else os.path.join(folder, named)
    return TalvorError(message, path, read.get("lines", ()))


def _replace(path, data):
    """Writes `data` beside `path` and renames it over, so the old file stays whole on failure."""
    handle, temporary = tempfile.mkstemp(dir=os.path.dirname(path), prefix="." + os.path.basename(path))
    try:
        with os.fdopen(handle, "wb") as f:
            f.write(data)
        if os.path.exists(path):
            shutil.copymode(path, temporary)
        os.replace(temporary, path)
    except BaseException:
        if os.path.exists(temporary):
            os.remove(temporary)
        raise


class Project:
    """A project folder read with the kernel's own reader, without changing it.

    `path` is the folder; `answer` the answer file in it (t.ans unless named). `experiments` and
    `parameters` describe it; `parameter(logic)` finds one. Start values and fixed marks set on
    the parameters apply to the runs of this object only, unless `fit(write_back=True)`.
    """

    def __init__(self, path, answer="t.ans"):
        self.path = os.path.abspath(os.fspath(path))
        self.answer = answer
        if not os.path.isdir(self.path):
            raise FileNotFoundError(f"No project folder {self.path}")
        if os.path.dirname(answer) or not os.path.isfile(os.path.join(self.path, answer)):
            raise FileNotFoundError(f"No answer file {answer} in {self.path}")
        read = _talvor.read_project(self.path, answer)
        if not read["ok"]:
            raise _error(read, self.path, answer, read["experiments"])
        self._descriptors = list(read["descriptors"])
        self._slots = {}
        self.experiments = []
        for e in read["experiments"]:
            self.experiments.append(Experiment(e["experiment"], e["data_file"], e["data_type"].strip(),
                                               [logic for logic, _ in e["slots"]], np.array(e["x"]),
                                               np.array(e["y"]), np.array(e["sd"]), e.get("first_point", 1)))
            for logic, descriptor in e["slots"]:
                self._slots.setdefault(logic, []).append((e["experiment"], descriptor))
        self.parameters = []
        for logic in sorted(self._slots):
            slots = self._slots[logic]
            text = self._descriptors[slots[0][1]]
            fixed = all("fix" in self._descriptors[d] for _, d in slots)
            self.parameters.append(Parameter(logic, text.strip(), text[12:19].strip(), read["values"][logic], fixed,
                                             sorted({e for e, _ in slots})))
        self._start = {p.logic: (p.value, p.fixed) for p in self.parameters}

    def __repr__(self):
        return f"Project({self.path!r}, answer={self.answer!r})"

    def parameter(self, logic):
        """The parameter with this logic number."""
        for p in self.parameters:
            if p.logic == logic:
                return p
        raise KeyError(f"no parameter with logic number {logic}")

    # --- the scratch copy ---------------------------------------------------------------------

    def _changes(self):
        """New start values and descriptor texts for what was set in memory; ValueError for a
        fixed mark the answer file's layout cannot carry."""
        values, descriptors = {}, {}
        for p in self.parameters:
            value, fixed = self._start[p.logic]
            if not np.isfinite(float(p.value)):
                raise ValueError(f"parameter {p.logic}: the start value {p.value!r} is not a finite number")
            if float(p.value) != value:
                values[p.logic] = float(p.value)
            if bool(p.fixed) == fixed:
                continue
            for _, d in self._slots[p.logic]:
                text = self._descriptors[d].ljust(_WIDTH)
                if p.fixed and "fix" not in text:
                    if text[_FIX].strip():
                        raise ValueError(f"parameter {p.logic}: columns 21-23 of its line are taken, no room for 'fix'")
                    text = text[:_FIX.start] + "fix" + text[_FIX.stop:]
                elif not p.fixed and "fix" in text:
                    freed = text[:_FIX.start] + "   " + text[_FIX.stop:]
                    if text[_FIX] != "fix" or "fix" in freed:
                        raise ValueError(f"parameter {p.logic}: 'fix' is part of its descriptor {text.strip()!r}"
                                         " and cannot be removed")
                    text = freed
                descriptors[d] = text
        return values, descriptors

    def _scratch_copy(self, table):
        """A fresh copy of the folder with the analysis (`nosim.tbl`) or simulation (`sim.tbl`)
        settings, unless the project's own global.tbl has simulation set the same way; the answer
        file becomes t.ans there, carrying the start values and fixed marks set in memory."""
        values, descriptors = self._changes()
        for e in self.experiments:
            target = os.path.normpath(os.path.join(self.path, e.data_file))
            if os.path.commonpath([target, self.path]) != self.path:
                raise ValueError(f"experiment {e.number}: its data file {e.data_file} lies outside the project folder;"
                                 " runs work on a copy of the folder only")
        folder = tempfile.mkdtemp(prefix="talvor-")
        _scratch.append(folder)
        shutil.copytree(self.path, folder, dirs_exist_ok=True, symlinks=False)
        if self.answer != "t.ans":
            shutil.copyfile(os.path.join(self.path, self.answer), os.path.join(folder, "t.ans"))
        own = os.path.join(folder, "global.tbl")
        simulation = table == "sim.tbl"
        keep = os.path.isfile(own) and _talvor.read_settings(own)["ok"] and \
            _talvor.read_settings(own)["simulation"] == simulation
        if not keep:
            shutil.copyfile(os.path.join(_HERE, table), own)
        for extension in ("json", "con", "lim", "crv"):
            path = os.path.join(folder, "t." + extension)
            if os.path.exists(path):
                os.remove(path)
        if values or descriptors:
            written = _talvor.write_project(folder, "t.ans", values, descriptors)
            if not written["ok"]:
                raise _error(written, folder, "t.ans")
        return folder

    def _run(self, folder, watch, **request):
        with watch as callback:
            return _talvor.run(folder, progress=callback, **request)

    def _failed(self, out, folder):
        read = dict(out)
        read["experiments"] = [{"data_file": e.data_file, "slots": [(l, d) for l, d in
                                                                   ((s, self._slots[s][0][1]) for s in e.logic)]}
                               for e in self.experiments]
        read["descriptors"] = self._descriptors
        return _error(read, self.path, self.answer, read["experiments"])

    # --- runs ---------------------------------------------------------------------------------

    def fit(self, write_back=False, progress=None):
        """Fits the project and returns a FitResult. With `write_back=True` the rewritten answer
        file (fitted values as start values) and the result files are also put into the project
        folder, each by renaming a complete copy over the old file."""
        watch = Progress(progress, "fit")
        folder = self._scratch_copy("nosim.tbl")
        out = self._run(folder, watch)
        if not os.path.exists(os.path.join(folder, "t.json")):
            raise self._failed(out, folder)
        result = FitResult.read(folder, self.experiments, out["lines"])
        if write_back:
            self._write_back(folder)
        return result

    def _write_back(self, folder):
        stem = os.path.splitext(self.answer)[0]
        for extension in ("ans", "res", "tmp", "dis", "json", "crv"):
            source = os.path.join(folder, "t." + extension)
            if not os.path.exists(source):
                continue
            name = self.answer if extension == "ans" else f"{stem}.{extension}"
            with open(source, "rb") as f:
                _replace(os.path.join(self.path, name), f.read())

    def scan(self, ranges, progress=None):
        """Fits, then refits with each given parameter stepped over its grid, `ranges` mapping a
        logic number to (lower, upper, step). Returns a ScanResult with the profiles and limits."""
        watch = Progress(progress, "scan")
        scans = []
        if not ranges:
            raise ValueError("scan needs at least one parameter: {logic: (lower, upper, step)}")
        for logic, grid in ranges.items():
            try:
                p = self.parameter(logic)
            except KeyError:
                raise ValueError(f"no parameter with logic number {logic}") from None
            if p.fixed:
                raise ValueError(f"parameter {logic} is fixed; only a fitted parameter can be scanned")
            try:
                lower, upper, step = (float(v) for v in grid)
            except (TypeError, ValueError):
                raise ValueError(f"parameter {logic}: give (lower, upper, step) as three numbers") from None
            if not all(np.isfinite([lower, upper, step])) or not lower < upper or not step > 0:
                raise ValueError(f"parameter {logic}: need lower < upper and step > 0, got {grid!r}")
            scans.append((int(logic), lower, upper, step))
        folder = self._scratch_copy("nosim.tbl")
        out = self._run(folder, watch, scans=scans)
        if not os.path.exists(os.path.join(folder, "t.con")) or not os.path.exists(os.path.join(folder, "t.json")):
            raise self._failed(out, folder)
        return ScanResult.read(folder, self.experiments, [s[0] for s in scans], out["lines"])

    def simulate(self, seed=0, noise=0.0, folder=None, progress=None):
        """Simulates every experiment at its data file's abscissas from the start values, with
        Gaussian noise of standard deviation `noise` drawn from `seed` (seed 0: no noise). Returns
        a Simulation; with `folder`, the whole simulated project is also copied there (which must
        not exist yet), ready for `Project(folder).fit()`."""
        watch = Progress(progress, "simulation")
        if isinstance(seed, bool) or not isinstance(seed, (int, np.integer)) or not 0 <= seed < 2**31:
            raise ValueError(f"seed must be an integer from 0 to 2**31 - 1, got {seed!r}")
        if not np.isfinite(noise) or noise < 0:
            raise ValueError(f"noise must be a finite number >= 0, got {noise!r}")
        if noise > 0 and seed == 0:
            raise ValueError("noise needs a seed other than 0 (seed 0 simulates without noise)")
        if folder is not None and os.path.exists(folder):
            raise ValueError(f"{folder} exists already; simulate writes a new folder only")
        scratch = self._scratch_copy("sim.tbl")
        out = self._run(scratch, watch, seed=int(seed), noise=float(noise))
        if out["errors"]:
            raise self._failed(out, scratch)
        data, files = [], {}
        for e in self.experiments:
            path = os.path.join(scratch, e.data_file)
            values = np.loadtxt(path, ndmin=2)
            data.append({"experiment": e.number, "data_file": e.data_file, "x": values[:, 0], "y": values[:, 1],
                         "sd": values[:, 2]})
            files[e.data_file] = path
        if os.path.exists(os.path.join(scratch, "xval.res")):
            files["xval.res"] = os.path.join(scratch, "xval.res")
        if folder is not None:
            shutil.copytree(scratch, folder, ignore=shutil.ignore_patterns("global.tbl"))
            files = {name: os.path.join(os.path.abspath(folder), name) for name in files}
        return Simulation(data, files, out["lines"])


def _fit_in_worker(path, answer):
    result = Project(path, answer).fit()
    # The scratch copy outlives this worker: the caller's process takes it over.
    _scratch.clear()
    return result


def fit_many(folders, processes=None, answer="t.ans"):
    """Fits independent project folders on worker processes (at most `processes`, by default
    one per core) and returns their FitResults in the order of `folders`. Each call needs only its
    folder, so the same works on a cluster's workers."""
    folders = [os.path.abspath(os.fspath(f)) for f in folders]
    for f in folders:
        if not os.path.isdir(f):
            raise FileNotFoundError(f"No project folder {f}")
    if processes is not None and (not isinstance(processes, int) or processes < 1):
        raise ValueError(f"processes must be a positive integer, got {processes!r}")
    with concurrent.futures.ProcessPoolExecutor(max_workers=processes) as pool:
        results = list(pool.map(_fit_in_worker, folders, [answer] * len(folders)))
    for result in results:
        _scratch.append(os.path.dirname(result.files["json"]))
    return results
