#!/usr/bin/env python3
"""The fluorimeter example, imported by `talvor import` and fitted by the console kernel, returns
the values its data were made from (examples/import/generate.py: deltaG 7.0 kcal/mol, signal of
PL 1.6) within one standard error each. The import must also give, byte for byte, the data file
shipped beside the export (which keeps the example folder a complete project).

Usage: import_fit_test.py SOURCE_DIR TALVOR
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

TRUE_VALUES = {1: ("deltaG", 7.0), 2: ("signal of PL", 1.6)}


def main():
    source, kernel = sys.argv[1], os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory(prefix="import fit ") as scratch:
        folder = os.path.join(scratch, "bench data")
        shutil.copytree(os.path.join(source, "examples", "import"), folder)
        shutil.copy(os.path.join(source, "examples", "settings", "nosim.tbl"), os.path.join(folder, "global.tbl"))
        os.remove(os.path.join(folder, "fluorimeter.dat"))
        imported = subprocess.run([kernel, "import", "fluorimeter.csv", "--sd", "col:3", "--x-unit", "nM", "--to", "uM",
                                   "--out", "fluorimeter.dat"], cwd=folder, capture_output=True, text=True, timeout=60)
        print(imported.stdout + imported.stderr)
        if imported.returncode != 0:
            print("FAIL: talvor import exited with", imported.returncode)
            return 1
        with open(os.path.join(folder, "fluorimeter.dat"), "rb") as f, \
                open(os.path.join(source, "examples", "import", "fluorimeter.dat"), "rb") as g:
            if f.read() != g.read():
                print("FAIL: the import differs from examples/import/fluorimeter.dat")
                return 1
        subprocess.run([kernel], cwd=folder, input="f\n", text=True, capture_output=True, timeout=600, check=True)
        with open(os.path.join(folder, "t.json")) as f:
            summary = json.load(f)
    failures = 0
    for p in summary["parameters"]:
        if p["logic"] not in TRUE_VALUES:
            continue
        name, truth = TRUE_VALUES[p["logic"]]
        value, se = p["value"], p["standard_error"]
        within = abs(value - truth) <= se
        failures += not within
        print("%s %s: fitted %.6f +- %.6f, made from %.4f (%.2f standard errors)" % (
            "ok  " if within else "FAIL", name, value, se, truth, (value - truth) / se))
    print("chi-square %.6g" % summary["chisquare"])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
