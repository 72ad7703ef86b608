#!/usr/bin/python3
"""The global analysis of a talvor project written the way a careful scientist would in numpy and
SciPy, as a yardstick for the kernel's speed: the same answer file, model file and data files,
the same model values and chi-square, but the speciation of all points of a model solved at once
by Newton steps on the logarithms of the free concentrations (warm-started from the previous
evaluation), SciPy's Levenberg-Marquardt for the fit, a rigorous scan as refits warm-started from
the neighbouring grid value, and parametric Monte Carlo refits warm-started from the best fit.

Model kinds: single-isomer species, the speciation solver (EQS) with titrations of an element
(prot, lig1, lig2) or a denaturant (fold), the two-state formula (MFLD) with a denaturant, and the
intensity-weighted observables (obspr, obsl1, obsl2) of the speciation.

Usage:
  peer_fit.py FOLDER [--answer t.ans] [--repeat R] [--scan L:LO:HI:STEP ...] [--monte-carlo N]
              [--seed S]
  peer_fit.py --write-benchmark-project FOLDER

Prints one JSON object: the fit (chi-square per degree of freedom as the kernel reports it, sum
of squares, degrees of freedom, parameter values), the CPU time of every in-process fit in ms,
and for --scan and --monte-carlo their chi-squares or values and CPU times. Reading the files and
starting the interpreter are not timed.
"""

import argparse
import json
import math
import os
import re
import sys
import time

import numpy as np
from scipy.optimize import least_squares

# Constants of the model: the gas constant in the two-state weights and the denaturant terms,
# and the factor that turns a free energy in kcal/mol into -ln K at temperature T (1/R).
GAS_CONSTANT = 0.00199
STANDARD_POTENTIAL = 503.2206
MAX_POINTS = 50


def fixed_real(field, decimals):
    """A fixed-column real: blanks ignored, a value without a point has `decimals` decimals."""
    text = field.replace(" ", "")
    if not text:
        return 0.0
    if "." in text or "e" in text.lower():
        return float(text)
    return int(text) / 10.0**decimals


def fixed_int(field):
    text = field.replace(" ", "")
    return int(text) if text else 0


def columns(line, first, last):
    """Columns first..last (1-based, inclusive) of a line padded with blanks."""
    return line.ljust(last)[first - 1:last]


def read_lines(path):
    with open(path, encoding="latin-1") as f:
        return [line.rstrip("\r\n") for line in f]


class ModelFile:
    """The model file: species stoichiometry, quantum yields, concentration unit and solver."""

    def __init__(self, path):
        lines = read_lines(path)
        self.free_energies = fixed_int(columns(lines[0], 33, 34))
        self.species = fixed_int(columns(lines[1], 28, 29))
        self.elements = fixed_int(columns(lines[2], 20, 21))
        self.scaler = 10.0 ** -fixed_int(columns(lines[3], 38, 39))
        self.solver = columns(lines[4], 8, 12).strip()
        rows = lines[6:6 + self.species]
        self.stoichiometry = np.array([[fixed_real(columns(r, c, c + 4), 2) for c in (20, 27, 34)] for r in rows])
        isomers = [int(fixed_real(columns(r, 41, 45), 2)) for r in rows]
        if any(n > 1 for n in isomers):
            raise SystemExit("%s: species with several isomers are not modelled here" % path)
        start = 6 + self.species + 1 + self.species + 1
        self.quantum_yield = np.array([fixed_real(columns(lines[start + i], 20, 23), 2) for i in range(self.species)])
        # Elements that some species holds: the solver's columns, their free species last.
        self.present = [e for e in range(3) if np.any(self.stoichiometry[:, e] > 0)]
        self.complexes = self.species - len(self.present)


class Experiment:
    def __init__(self, folder, data_file, slots):
        self.data_file = data_file
        self.slots = slots  # (logic, descriptor) in answer-file order
        numbers = [float(t) for t in re.split(r"[\s,]+", open(os.path.join(folder, data_file)).read()) if t]
        triples = np.array(numbers[:3 * min(len(numbers) // 3, MAX_POINTS)], dtype=np.float32).reshape(-1, 3)
        # The kernel holds abscissas, values and weights in single precision.
        self.x = triples[:, 0].astype(float)
        self.y = triples[:, 1].astype(float)
        self.weight = (np.float32(1.0) / (triples[:, 2] * triples[:, 2])).astype(float)
        self.model_name = slots[0][1][:12].strip()

    def ground_state(self, first, second):
        self.observable = columns(first, 2, 6)
        self.kind = columns(first, 14, 18).strip()
        self.totals = np.array([float(np.float32(fixed_real(columns(first, c, c + 10), 6))) for c in (20, 32, 44)])
        self.temperature = float(np.float32(fixed_real(columns(second, 2, 7), 2)))


class Project:
    """An answer file with its experiments, data and model files."""

    def __init__(self, folder, answer="t.ans"):
        lines = read_lines(os.path.join(folder, answer))
        count = int(columns(lines[0], 31, 72).split()[0])
        self.values = {}
        descriptors = {}
        self.experiments = []
        at = 1
        for _ in range(count):
            data_file = columns(lines[at + 1], 11, 100).rstrip()
            at += 3
            slots = []
            while "--" not in columns(lines[at], 1, 72):
                line = lines[at]
                numbers = columns(line, 35, 46).split()
                logic = int(numbers[0])
                field = int(numbers[1]) if len(numbers) > 1 else logic
                descriptors.setdefault(field, columns(line, 2, 31))
                value = columns(line, 47, 72).split()
                self.values[logic] = float(np.float32(value[0])) if value else 0.0
                slots.append((logic, descriptors[field]))
                at += 1
            at += 1
            self.experiments.append(Experiment(folder, data_file, slots))
        while "grstate" not in lines[at]:
            at += 1
        for e in self.experiments:
            e.ground_state(lines[at + 1], lines[at + 2])
            at += 2
        self.count = max(self.values)
        fixed = {logic for e in self.experiments for logic, text in e.slots if "fix" in text}
        self.free = sorted({logic for e in self.experiments for logic, _ in e.slots} - fixed)
        fixed_descriptors = sum(1 for d, text in descriptors.items() if d <= self.count and "fix" in text)
        # Degrees of freedom as the kernel counts them: points less one per experiment, plus the
        # fixed descriptors, less every logic number up to the highest.
        self.degrees_of_freedom = max(
            1, sum(len(e.y) - 1 for e in self.experiments) + fixed_descriptors - self.count)
        self.models = {}
        for e in self.experiments:
            if e.model_name not in self.models:
                self.models[e.model_name] = ModelFile(os.path.join(folder, e.model_name))
        self.y = np.concatenate([e.y for e in self.experiments])
        self.sigma_inverse = np.sqrt(np.concatenate([e.weight for e in self.experiments]))
        self.groups = [Group(self, name, model) for name, model in self.models.items()]
        self.vector = np.zeros(self.count + 1)
        for logic, value in self.values.items():
            self.vector[logic] = value

    def start(self):
        """Initial values by logic number (index 0 unused)."""
        return self.vector.copy()

    def model(self, p):
        """Model values of every point, in answer-file order."""
        values = np.empty_like(self.y)
        for group in self.groups:
            group.evaluate(p, values)
        return values

    def chisquare(self, p, y=None):
        r = ((self.y if y is None else y) - self.model(p)) * self.sigma_inverse
        sum_of_squares = float(r @ r)
        return sum_of_squares / self.degrees_of_freedom, sum_of_squares

    def reset(self):
        """Forget the speciation of the previous evaluation: the next one starts cold."""
        for group in self.groups:
            group.solution = None


class Group:
    """The experiments of one model file, evaluated together: one batched speciation of all their
    points, with every point's free energies and totals as arrays."""

    def __init__(self, project, name, model):
        self.model = model
        members = [(i, e) for i, e in enumerate(project.experiments) if e.model_name == name]
        offsets = np.cumsum([0] + [len(e.y) for e in project.experiments])
        self.rows = np.concatenate([np.arange(offsets[i], offsets[i + 1]) for i, _ in members])
        n = len(self.rows)
        species = model.species
        # Per point: totals in mol/L, temperature, denaturant, and which parameters feed the
        # free energies and signals, as index arrays into the parameter vector (0 = none).
        self.totals = np.zeros((n, 3))
        self.temperature = np.zeros(n)
        self.denaturant = np.zeros(n)
        self.deltaG = np.zeros((n, species), dtype=int)
        self.slope = np.zeros((n, species), dtype=int)
        self.signal = np.zeros((n, species), dtype=int)
        self.levels = np.zeros((n, 2), dtype=int)
        self.observed = np.zeros(n, dtype=int)
        at = 0
        for _, e in members:
            block = slice(at, at + len(e.y))
            at += len(e.y)
            totals = e.totals.copy()
            titrated = {"prot": 0, "lig1": 1, "lig2": 2}.get(e.kind)
            if e.kind not in ("prot", "lig1", "lig2", "fold"):
                raise SystemExit("%s: experiment type %s is not modelled here" % (e.data_file, e.kind))
            self.totals[block] = totals * model.scaler
            if titrated is not None:
                self.totals[block, titrated] = e.x * model.scaler
            else:
                self.denaturant[block] = e.x
            self.temperature[block] = e.temperature
            s = x = 0
            for logic, text in e.slots:
                if "deltaG" in text:
                    s += 1
                    self.deltaG[block, s - 1] = logic
                if "mslope" in text:
                    self.slope[block, s - 1] = logic
                if "Sval" in text:
                    self.levels[block, 0] = logic
                if "Eval" in text:
                    self.levels[block, 1] = logic
                if "Xval" in text:
                    x += 1
                    self.signal[block, x - 1] = logic
            if model.solver == "EQS":
                element = {"obspr": 0, "obsl1": 1, "obsl2": 2}.get(e.observable)
                if element is None:
                    raise SystemExit("%s: observable %s is not modelled here" % (e.data_file, e.observable))
                self.observed[block] = element
        present = model.present
        self.b = self.totals[:, present]
        self.a = model.stoichiometry[:model.complexes, present]  # complexes x elements
        # Intensity weights a_e(i) QY(i) of the observed element of every point; the totals
        # cancel from the normalised fractions.
        self.intensity = model.stoichiometry[:, self.observed].T * model.quantum_yield
        self.solution = None

    def energies(self, p):
        """Effective free energies of the complexes at every point (kcal/mol)."""
        complexes = self.model.complexes
        return p[self.deltaG[:, :complexes]] - p[self.slope[:, :complexes]] * self.denaturant[:, None]

    def evaluate(self, p, out):
        if self.model.solver == "MFLD":
            out[self.rows] = self.two_state(p)
            return
        log_k = self.energies(p) * (STANDARD_POTENTIAL / self.temperature)[:, None]
        concentrations = self.speciate(log_k)
        signal = p[self.signal]
        weights = concentrations * self.intensity
        out[self.rows] = np.sum(weights * signal, axis=1) / np.sum(weights, axis=1)

    def two_state(self, p):
        effective = self.energies(p)[:, -1]
        w = np.exp(-effective / (GAS_CONSTANT * self.temperature))
        folded, unfolded = w / (1 + w), 1 / (1 + w)
        start, end = p[self.levels[:, 0]], p[self.levels[:, 1]]
        q = self.model.quantum_yield[0]
        return np.where(np.abs(start - end) == 1, 1 - folded, start + (end - start) / (1 + unfolded / (q * folded)))

    def speciate(self, log_k):
        """Concentrations (mol/L) of every species at every point: Newton steps on u = ln(free
        concentration of each element) for the mass balances sum_i a_ij c_i = b_j, with
        c_complex = K exp(a u), all points at once; starts from the previous solution."""
        a, b = self.a, self.b
        u = np.log(np.maximum(b, 1e-300)) if self.solution is None else self.solution.copy()
        eye = np.eye(b.shape[1])
        for _ in range(200):
            complexes = np.exp(log_k + u @ a.T)
            free = np.exp(u)
            residual = free + complexes @ a - b
            jacobian = eye * free[:, None, :] + np.einsum("pc,cj,ck->pjk", complexes, a, a)
            step = np.linalg.solve(jacobian, -residual[:, :, None])[:, :, 0]
            step = np.clip(step, -2.0, 2.0)
            u += step
            if np.max(np.abs(step)) < 1e-10:
                break
        self.solution = u
        complexes = np.exp(log_k + u @ a.T)
        return np.concatenate([complexes, np.exp(u)], axis=1)


def fit(project, p, free, y=None):
    """Levenberg-Marquardt on the free logic numbers from vector p; returns the fitted vector."""
    target = project.y if y is None else y
    trial = p.copy()

    def residuals(q):
        trial[free] = q
        return (target - project.model(trial)) * project.sigma_inverse

    if free:
        result = least_squares(residuals, p[free], method="lm", x_scale="jac")
        trial[free] = result.x
    return trial


def scan_grid(low, high, step):
    """The grid values as the kernel walks them, in single precision: low, low + step, ... below
    high."""
    values, v = [], np.float32(low)
    while v < np.float32(high):
        values.append(float(v))
        v = np.float32(v + np.float32(step))
    return values


def write_benchmark_project(folder):
    """The sixteen-experiment benchmark project of the kernel's benchmarks, as files: sixteen
    ligand titrations of 50 points into 0.5..8 uM protein, exact 1:1 binding."""
    temperature, delta_g, bound, free = 291.0, 7.0, 1.6, 1.0
    k = math.exp(delta_g * STANDARD_POTENTIAL / temperature)
    stars = "*" * 75 + "\n"
    with open(os.path.join(folder, "bm.ans"), "w") as f:
        f.write("Number of Free Energy Equations:1\nNumber of Possible Species:3\nNumber of Elements:2\n"
                "Concentration Scaler(3=mM,6=uM,9=nM):6\nSolver:EQS\n" + stars)
        for row in ("01(01.00)(01.00)(00.00)(01.00)", "02(01.00)(00.00)(00.00)(01.00)",
                    "03(00.00)(01.00)(00.00)(01.00)"):
            f.write(" " * 16 + row + "\n")
        f.write(stars + "".join(" " * 16 + "0%d(0.00)(0.00)(0.00)\n" % i for i in (1, 2, 3)) + stars)
        f.write("".join(" " * 16 + "0%d(1.00)\n" % i for i in (1, 2, 3)))
    answer = [" Total number of experiments = 16\n"]
    grstate = []
    logic = 3
    for e in range(1, 17):
        protein = 0.5 * e
        name = "b%d.dat" % e
        with open(os.path.join(folder, name), "w") as data:
            for i in range(1, 51):
                ligand, p = 0.4 * i * 1e-6, protein * 1e-6
                s = p + ligand + 1 / k
                fraction = (s - math.sqrt(s * s - 4 * p * ligand)) / 2 / p
                data.write("%.6g %.7f 0.01\n" % (0.4 * i, fraction * bound + (1 - fraction) * free))
        answer.append(" Data type:TIMEGS\n Filename:%s\n -------parameter type-  P  L   ---logic #---  "
                      "---initial value---\n" % name)
        answer.append("      bm.ans deltaG                 01  01       6.0\n")
        answer.append("      bm.ans Xval                   02  02       1.3\n")
        answer.append("      bm.ans Xval                   %02d  %02d       0.9\n" % (logic, logic))
        answer.append("      bm.ans Xval   fix             %02d  %02d       1.0\n" % (logic + 1, logic + 1))
        logic += 2
        answer.append(" " + "-" * 65 + "\n")
        grstate.append(" obspr 00 00 lig1  %011.6f 0000.000000 0000.000000 0000.000000 0000.000000\n 291.00\n"
                       % protein)
    with open(os.path.join(folder, "t.ans"), "w") as f:
        f.write("".join(answer) + " grstate parameters follow:\n" + "".join(grstate))


def cpu_ms(start):
    return 1000.0 * (time.process_time() - start)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder")
    parser.add_argument("--answer", default="t.ans")
    parser.add_argument("--repeat", type=int, default=1, help="timed fits from the initial values, after one untimed")
    parser.add_argument("--scan", action="append", default=[], metavar="L:LO:HI:STEP")
    parser.add_argument("--monte-carlo", type=int, default=0, metavar="N")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--write-benchmark-project", action="store_true")
    options = parser.parse_args()
    if options.write_benchmark_project:
        write_benchmark_project(options.folder)
        return

    project = Project(options.folder, options.answer)
    free = project.free
    # One fit before the timed ones: SciPy's first call pays for lazy imports and set-up that a
    # session pays once.
    fit_ms = []
    for _ in range(1 + max(1, options.repeat)):
        project.reset()
        start = time.process_time()
        best = fit(project, project.start(), free)
        chisquare, sum_of_squares = project.chisquare(best)
        fit_ms.append(cpu_ms(start))
    fit_ms = fit_ms[1:]
    report = {
        "chisquare": chisquare,
        "sum_of_squares": sum_of_squares,
        "degrees_of_freedom": project.degrees_of_freedom,
        "parameters": {str(logic): float(best[logic]) for logic in range(1, project.count + 1)},
        "free": free,
        "fit_cpu_ms": fit_ms,
    }

    if options.scan:
        start = time.process_time()
        profiles = {}
        for text in options.scan:
            logic, low, high, step = text.split(":")
            logic = int(logic)
            others = [f for f in free if f != logic]
            p = best.copy()
            points = []
            for value in scan_grid(float(low), float(high), float(step)):
                p[logic] = value
                p = fit(project, p, others)
                points.append([value, project.chisquare(p)[0]])
            profiles[str(logic)] = points
        report["scan"] = profiles
        report["scan_cpu_ms"] = cpu_ms(start)

    if options.monte_carlo:
        rng = np.random.default_rng(options.seed)
        curve = project.model(best)
        solution = [g.solution for g in project.groups]
        sigma = 1.0 / project.sigma_inverse
        start = time.process_time()
        samples = []
        for _ in range(options.monte_carlo):
            for g, s in zip(project.groups, solution):
                g.solution = s
            synthetic = curve + sigma * rng.standard_normal(curve.shape)
            refit = fit(project, best, free, synthetic)
            samples.append([float(refit[f]) for f in free])
        report["monte_carlo_cpu_ms"] = cpu_ms(start)
        values = np.array(samples)
        report["monte_carlo_median"] = dict(zip(map(str, free), np.median(values, axis=0).tolist()))
    json.dump(report, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
