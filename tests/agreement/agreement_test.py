#!/usr/bin/env python3
"""Fits and rigorous scans of the bundled examples agree with the figures an earlier kernel
recorded.

Usage: agreement_test.py SOURCE_DIR TALVOR [REFERENCE] [--record EXAMPLE...]

REFERENCE is a file of tests/reference/vectors (agreement-before.json unless named): figures
recorded before the speciation solver was given its warm-started Newton path. Each example it
holds is fitted by the console kernel in a scratch copy, then its first two fitted parameters
are scanned over +-3 standard errors. The reported chi-squares must agree within 1e-5 relative,
every parameter value within 1e-2 of its standard error (from t.json of the recorded run), every
standard error within 1 %, and, where the reference holds them, the confidence limits of t.lim
within the scan's grid step. --record writes the reference file from the kernel given instead of
checking, for the examples named (those of the reference when none is).
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

CHI_TOLERANCE = 1e-5
SE_FRACTION = 1e-2
SE_RELATIVE = 1e-2


def run_kernel(kernel, folder, answers):
    subprocess.run([kernel], cwd=folder, input=answers, text=True, capture_output=True, timeout=600, check=True)


def read_con(path):
    points = []
    with open(path) as f:
        for line in f:
            if "---" in line:
                continue
            points.append((float(line[33:48]), float(line[48:63])))
    return points


def read_cov(path, count):
    vectors, numbers = [], []
    with open(path) as f:
        for line in f:
            if line.startswith(" column") or "---" in line or "Confidence interval" in line:
                continue
            numbers += [float(v) for v in line.split()]
            while len(numbers) >= count:
                vectors.append(numbers[:count])
                numbers = numbers[count:]
    return vectors


def read_lim(path):
    """Rows of t.lim as [logic, level, lower, upper]; a limit that was not reached is None."""
    rows = []
    with open(path) as f:
        for line in f:
            words = line.replace("not reached", "not_reached").split()
            if len(words) < 5:
                continue
            limit = [None if w == "not_reached" else float(w) for w in words[3:5]]
            rows.append([int(words[0]), words[1]] + limit)
    return rows


def analyse(source, kernel, example, scans):
    with tempfile.TemporaryDirectory(prefix="agree ") as scratch:
        folder = os.path.join(scratch, example + ".v1")
        shutil.copytree(os.path.join(source, "examples", example), folder)
        shutil.copy(os.path.join(source, "examples", "settings", "nosim.tbl"), os.path.join(folder, "global.tbl"))
        run_kernel(kernel, folder, "f\n")
        with open(os.path.join(folder, "t.json")) as f:
            summary = json.load(f)
        free = [p for p in summary["parameters"] if not p["fixed"]]
        if scans is None:
            scans = []
            for p in free[:2]:
                v, se = p["value"], p["standard_error"]
                scans.append([p["logic"], v - 3 * se, v + 3.01 * se, se])
        # A fresh copy of the original project for the scan, as an operator would start it.
        shutil.rmtree(folder)
        shutil.copytree(os.path.join(source, "examples", example), folder)
        shutil.copy(os.path.join(source, "examples", "settings", "nosim.tbl"), os.path.join(folder, "global.tbl"))
        answers = "t\n%d\n" % len(scans)
        for logic, lo, hi, step in scans:
            answers += "%d 0\nt\n%.9g %.9g %.9g\n" % (logic, lo, hi, step)
        run_kernel(kernel, folder, answers)
        count = len(summary["parameters"])
        return {
            "chisquare": summary["chisquare"],
            "values": {str(p["logic"]): p["value"] for p in summary["parameters"]},
            "errors": {str(p["logic"]): p["standard_error"] for p in free},
            "scans": scans,
            "con": read_con(os.path.join(folder, "t.con")),
            "cov": read_cov(os.path.join(folder, "t.cov"), count),
            "limits": read_lim(os.path.join(folder, "t.lim")),
        }


def main():
    source, kernel = sys.argv[1], os.path.abspath(sys.argv[2])
    arguments = sys.argv[3:]
    record = "--record" in arguments
    named = arguments[arguments.index("--record") + 1:] if record else []
    positional = arguments[:arguments.index("--record")] if record else arguments
    reference_path = os.path.join(source, "tests", "reference", "vectors",
                                  positional[0] if positional else "agreement-before.json")
    if record:
        if not named:
            with open(reference_path) as f:
                named = list(json.load(f))
        reference = {ex: analyse(source, kernel, ex, None) for ex in named}
        with open(reference_path, "w") as f:
            json.dump(reference, f, indent=1)
        return 0
    with open(reference_path) as f:
        reference = json.load(f)
    failures = []

    def chi_close(what, got, want):
        if abs(got - want) > CHI_TOLERANCE * abs(want):
            failures.append("%s: chi-square %.9g, before %.9g" % (what, got, want))

    for ex, want in reference.items():
        got = analyse(source, kernel, ex, want["scans"])
        errors = want["errors"]
        chi_close(ex + " fit", got["chisquare"], want["chisquare"])
        for logic, se in errors.items():
            if abs(got["values"][logic] - want["values"][logic]) > SE_FRACTION * se:
                failures.append("%s fit: parameter %s = %.9g, before %.9g (SE %.3g)" % (
                    ex, logic, got["values"][logic], want["values"][logic], se))
            if abs(got["errors"][logic] - se) > SE_RELATIVE * se:
                failures.append("%s fit: standard error of parameter %s = %.6g, before %.6g" % (
                    ex, logic, got["errors"][logic], se))
        steps = {scan[0]: scan[3] for scan in want["scans"]}
        if "limits" in want:
            if [row[:2] for row in got["limits"]] != [row[:2] for row in want["limits"]]:
                failures.append("%s limits: rows %s, before %s" % (
                    ex, [row[:2] for row in got["limits"]], [row[:2] for row in want["limits"]]))
            for g, w in zip(got["limits"], want["limits"]):
                for side, gv, wv in (("lower", g[2], w[2]), ("upper", g[3], w[3])):
                    if (gv is None) != (wv is None) or (gv is not None and abs(gv - wv) > steps[w[0]]):
                        failures.append("%s limits: %s limit of parameter %d at %s = %s, before %s" % (
                            ex, side, w[0], w[1], gv, wv))
        if len(got["con"]) != len(want["con"]) or len(got["cov"]) != len(want["cov"]):
            failures.append("%s scan: %d points, before %d" % (ex, len(got["con"]), len(want["con"])))
            continue
        for k, ((gv, gc), (wv, wc)) in enumerate(zip(got["con"], want["con"])):
            if gv != wv:
                failures.append("%s scan point %d: grid value %.9g, before %.9g" % (ex, k + 1, gv, wv))
            chi_close("%s scan point %d" % (ex, k + 1), gc, wc)
        for k, (gvec, wvec) in enumerate(zip(got["cov"], want["cov"])):
            for j, (g, w) in enumerate(zip(gvec, wvec)):
                se = errors.get(str(j + 1))
                if se is not None and abs(g - w) > SE_FRACTION * se:
                    failures.append("%s scan point %d: parameter %d = %.9g, before %.9g" % (ex, k + 1, j + 1, g, w))
    for line in failures:
        print("FAIL:", line)
    print("%d examples compared, %d differences" % (len(reference), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
