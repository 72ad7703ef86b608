"""Results of a run, read from the result files the kernel wrote in the scratch copy: t.json for
the numbers, t.tmp for the fitted curve at the data points, t.con and t.lim for a scan, t.crv
for the model curves when the kernel writes them."""

import json
import os
from dataclasses import dataclass, field

import numpy as np

try:
    import pandas
except ImportError:  # tables then come as lists of dicts
    pandas = None


def _table(rows):
    return pandas.DataFrame(rows) if pandas is not None else rows


@dataclass
class Correlation:
    """The correlation matrix of the free, determined parameters; `labels` are their logic
    numbers in the matrix's order."""

    matrix: np.ndarray
    labels: list

    def __array__(self, dtype=None, copy=None):
        return self.matrix if dtype is None else self.matrix.astype(dtype)

    def frame(self):
        """The matrix as a pandas DataFrame indexed by logic number both ways."""
        if pandas is None:
            raise ImportError("pandas is not installed")
        return pandas.DataFrame(self.matrix, index=self.labels, columns=self.labels)


@dataclass
class ExperimentData:
    """One experiment's points: x, y and sd as the kernel read them, the fitted value at each and
    the residual y - fit."""

    experiment: int
    data_file: str
    x: np.ndarray
    y: np.ndarray
    sd: np.ndarray
    fit: np.ndarray = None
    residual: np.ndarray = None


def read_json(folder, stem="t"):
    path = os.path.join(folder, stem + ".json")
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def _fitted_values(path, experiments):
    """The fitted value of every point from t.tmp: a separator line opens each experiment's block
    of channel lines, the fitted value in columns 28-39."""
    blocks = []
    with open(path, encoding="latin-1") as f:
        for line in f:
            if "--------------Experiment" in line:
                blocks.append([])
            elif blocks and line.strip():
                blocks[-1].append(line)
    first = min((e.first_point for e in experiments if e.first_point), default=1)
    fits = []
    for experiment, block in zip(experiments, blocks):
        offset = (experiment.first_point or first) - first
        fits.append(np.array([float(block[offset + i][27:39]) for i in range(len(experiment.x))]))
    return fits


def read_curves(path):
    """The model-curve file: after its title line, per experiment a line " Experiment k points n
    ...", a line naming the columns (x, signal, then one fraction per element and species such as
    P:P1L1), and n rows of numbers. A list indexed by experiment number - 1 (None for an
    experiment without a curve), or None when the kernel wrote no file."""
    if not os.path.exists(path):
        return None
    curves = []
    current = None
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            fields = line.split()
            if not fields:
                continue
            if fields[0] == "Experiment" and len(fields) > 1 and fields[1].isdigit():
                k = int(fields[1])
                current = {"experiment": k, "header": line.strip(), "columns": [], "rows": []}
                curves.extend([None] * (k - len(curves)))
                curves[k - 1] = current
                continue
            if current is None:
                continue  # the file's title line
            try:
                current["rows"].append([float(v) for v in fields])
            except ValueError:
                current["columns"] = fields
    for curve in curves:
        if curve is not None:
            curve["values"] = np.array(curve.pop("rows"), dtype=float)
    return curves


def _result_files(folder, stem):
    names = {}
    for extension in ("res", "tmp", "dis", "json", "crv", "con", "cov", "lim"):
        path = os.path.join(folder, f"{stem}.{extension}")
        if os.path.exists(path):
            names[extension] = path
    return names


@dataclass
class FitResult:
    """The outcome of `Project.fit()`. `parameters` and `constants` are pandas DataFrames when
    pandas is installed, else lists of dicts; `summary` is t.json as read; `files` maps each
    result file's extension to its path in the scratch copy (kept until the interpreter ends)."""

    chisquare: float
    degrees_of_freedom: int
    end: str
    converged: object
    parameters: object
    correlation: Correlation
    constants: object
    data: list
    curves: object
    files: dict
    summary: dict
    messages: list = field(default_factory=list, repr=False)

    @classmethod
    def read(cls, folder, experiments, messages):
        summary = read_json(folder)
        rows = []
        for p in summary["parameters"]:
            rows.append({
                "logic": p["logic"],
                "descriptor": p["descriptor"],
                "kind": p["kind"],
                "value": p["value"],
                "standard_error": np.nan if p["standard_error"] is None else p["standard_error"],
                "standard_error_scaled": np.nan if p["standard_error_scaled"] is None else p["standard_error_scaled"],
                "fixed": p["fixed"],
                "experiments": p["experiments"],
            })
        correlation = summary.get("correlation", {"order": [], "matrix": []})
        matrix = np.array(correlation["matrix"], dtype=float).reshape(len(correlation["order"]), -1)
        constants = []
        for c in summary.get("constants", []):
            row = {k: v for k, v in c.items() if not isinstance(v, (dict, list))}
            for key, value in (c.get("standard_error") or {}).items():
                row[f"standard_error_{key}"] = value
            constants.append(row)
        fits = _fitted_values(os.path.join(folder, "t.tmp"), experiments)
        data = []
        for experiment, fit in zip(experiments, fits):
            data.append(ExperimentData(experiment.number, experiment.data_file, experiment.x, experiment.y,
                                       experiment.sd, fit, experiment.y - fit))
        return cls(
            chisquare=summary["chisquare"],
            degrees_of_freedom=summary["degrees_of_freedom"],
            end=summary["end"],
            converged=summary.get("converged"),
            parameters=_table(rows),
            correlation=Correlation(matrix, list(correlation["order"])),
            constants=_table(constants),
            data=data,
            curves=read_curves(os.path.join(folder, "t.crv")),
            files=_result_files(folder, "t"),
            summary=summary,
            messages=messages,
        )

    def value(self, logic):
        """The fitted value of a logic number."""
        for p in self.summary["parameters"]:
            if p["logic"] == logic:
                return p["value"]
        raise KeyError(logic)

    def plot(self, fractions=False, experiments=None, ax=None):
        """Data with error bars, the fit and the residuals in a panel below (or, with
        `fractions=True` and a model-curve file, the species fractions); returns the Figure."""
        from .plot import plot_fit

        return plot_fit(self, fractions=fractions, experiments=experiments)


def _read_profiles(path, logics):
    """t.con: per scanned parameter a block of lines (value in columns 34-48, chi-square in
    49-63), each block ended by a line of dashes."""
    blocks, current = [], []
    with open(path, encoding="latin-1") as f:
        for line in f:
            if line.startswith(" ---") or line.startswith("---"):
                blocks.append(current)
                current = []
            elif line.strip():
                current.append((float(line[33:48]), float(line[48:63])))
    if current:
        blocks.append(current)
    profiles = {}
    for logic, block in zip(logics, blocks):
        values = np.array(block, dtype=float).reshape(-1, 2)
        profiles[logic] = {"value": values[:, 0], "chisquare": values[:, 1]}
    return profiles


@dataclass
class ScanResult:
    """The outcome of `Project.scan()`: the fit at the start, each scanned parameter's profile
    (arrays `value` and `chisquare` by logic number), and the limits where each profile crosses
    each level (a DataFrame or list of dicts; "not reached" sides are NaN). `profile_limits`
    holds the further limits when the kernel reports them, else None."""

    fit: FitResult
    profiles: dict
    limits: object
    profile_limits: object
    files: dict
    messages: list = field(default_factory=list, repr=False)

    @classmethod
    def read(cls, folder, experiments, logics, messages):
        fit = FitResult.read(folder, experiments, messages)
        summary = fit.summary

        def bound(v):
            return np.nan if v is None or isinstance(v, str) else v

        limits = [{**l, "lower": bound(l.get("lower")), "upper": bound(l.get("upper"))}
                  for l in summary.get("limits", [])]
        extra = summary.get("profile_limits")
        return cls(
            fit=fit,
            profiles=_read_profiles(os.path.join(folder, "t.con"), logics),
            limits=_table(limits),
            profile_limits=None if extra is None else _table(extra),
            files=_result_files(folder, "t"),
            messages=messages,
        )


@dataclass
class Simulation:
    """The outcome of `Project.simulate()`: per experiment the simulated points (x, y and the
    standard deviation written with them), and the paths of the files written."""

    data: list
    files: dict
    messages: list = field(default_factory=list, repr=False)
