#!/usr/bin/env python3
"""The console kernel fits the bundled three-experiments example (two ligand titrations and a
protein titration, parameters linked across them) back to the values its data were made with:
every free parameter within three of its standard errors of the truth, and a reduced
chi-square near one.

Usage: three_experiments_fit.py SOURCE_DIR TALVOR
"""

import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

# The values examples/generate.py made the data with, by logic number.
TRUTH = {1: 7.2, 2: 1.5, 5: 0.4}


def main():
    source, talvor = pathlib.Path(sys.argv[1]), os.path.abspath(sys.argv[2])
    failures = []
    with tempfile.TemporaryDirectory(prefix="talvor three ") as work:
        folder = pathlib.Path(work) / "three experiments"
        shutil.copytree(source / "examples" / "three-experiments", folder)
        shutil.copy(source / "examples" / "settings" / "nosim.tbl", folder / "global.tbl")
        subprocess.run([talvor], cwd=folder, input="f\n", text=True, capture_output=True, timeout=120, check=True)
        summary = json.loads((folder / "t.json").read_text())
        free = {p["logic"]: p for p in summary["parameters"] if not p["fixed"]}
        if sorted(free) != sorted(TRUTH):
            failures.append("free parameters %s, expected %s" % (sorted(free), sorted(TRUTH)))
        for logic, truth in TRUTH.items():
            p = free.get(logic)
            if p and abs(p["value"] - truth) > 3 * p["standard_error"]:
                failures.append("parameter %d = %.6g +- %.3g, truth %.6g" % (
                    logic, p["value"], p["standard_error"], truth))
        if not 0.5 < summary["chisquare"] < 1.5:
            failures.append("chi-square %.6g" % summary["chisquare"])
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
