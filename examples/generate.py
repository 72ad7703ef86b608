#!/usr/bin/env python3
"""Makes the example projects' data by an independent, closed-form calculation.

Each example is fitted by the kernel from the answer file's starting values; the true values
used here are listed in the example's README. Concentrations in the files are in uM (scaler 6).
The association constant of a complex with effective free energy G (kcal/mol) at temperature T is
K = exp(G / (R T)) per mol/L, with R = 1 / 503.2206 kcal/(mol K).
"""
import math
import random

R_SOLVER = 1.0 / 503.2206
R_TWO_STATE = 0.00199


def write_data(path, rows):
    with open(path, "w", newline="\n") as f:
        for x, y, s in rows:
            f.write(f"{x:.6g} {y:.6f} {s:.4f}\n")


def answer_block(model, lines):
    out = [" Data type:TIMEGS", " Filename:%s", " -------parameter type-  P  L   ---logic #---  ---initial value---"]
    for kind, fix, logic, value in lines:
        out.append(" " + model.rjust(11) + " " + kind.ljust(7) + ("fix" + " " * 13 if fix else " " * 16)
                   + f"{logic:02d}  {logic:02d}" + " " * 7 + value)
    out.append(" " + "-" * 65)
    return out


def grstate(obs, kind, c1, c2, c3, den, pres, temp):
    f = lambda v: f"{v:011.6f}"
    return [f" {obs} 00 00 {kind:5s} {f(c1)} {f(c2)} {f(c3)} {f(den)} {f(pres)}", f" {temp:06.2f}"]


def model_file(nfe, species, nele, solver):
    lines = [f"Number of Free Energy Equations:{nfe}", f"Number of Possible Species:{len(species)}",
             f"Number of Elements:{nele}", "Concentration Scaler(3=mM,6=uM,9=nM):6", f"Solver:{solver}", "*" * 75]
    for i, (c1, c2, c3) in enumerate(species, 1):
        lines.append(" " * 16 + f"{i:02d}({c1:05.2f})({c2:05.2f})({c3:05.2f})(01.00)")
    lines.append("*" * 75)
    for i in range(1, len(species) + 1):
        lines.append(" " * 16 + f"{i:02d}(0.00)(0.00)(0.00)")
    lines.append("*" * 75)
    for i in range(1, len(species) + 1):
        lines.append(" " * 16 + f"{i:02d}(1.00)")
    return "\n".join(lines) + "\n"


def dimer():
    # 2 M = M2; signal = f_dimer * X(M2) + (1 - f_dimer) * X(M), f_dimer = 2[M2]/C.
    T, G, x_d, x_m, sigma = 291.0, 6.5, 2.0, 1.0, 0.01
    K = math.exp(G / (R_SOLVER * T))
    rng = random.Random(11)
    rows = []
    for c_um in [0.5, 1, 2, 3, 5, 7, 10, 15, 20, 30, 40, 50, 70, 100, 150, 200]:
        c = c_um * 1e-6
        m = (-1 + math.sqrt(1 + 8 * K * c)) / (4 * K)  # 2K m^2 + m - c = 0
        fd = 2 * K * m * m / c
        rows.append((c_um, fd * x_d + (1 - fd) * x_m + rng.gauss(0, sigma), sigma))
    write_data("dimer-titration/dimer.dat", rows)
    ans = [" Total number of experiments = 1"]
    ans += [l % "dimer.dat" if "%s" in l else l for l in answer_block("dimerm.ans", [
        ("deltaG", False, 1, "5.5"), ("Xval", False, 2, "1.8"), ("Xval", True, 3, "1.0")])]
    ans += [" grstate parameters follow:"] + grstate("obspr", "prot", 0, 0, 0, 0, 0, T)
    open("dimer-titration/t.ans", "w").write("\n".join(ans) + "\n")
    open("dimer-titration/dimerm.ans", "w").write(model_file(1, [(2, 0, 0), (1, 0, 0)], 1, "EQS"))


def binding():
    # P + L = PL titrated with L at two protein totals; signal = f_bound * X(PL) + (1 - f_bound) * X(P).
    T, G, x_pl, x_p, sigma = 291.0, 7.0, 1.6, 1.0, 0.005
    K = math.exp(G / (R_SOLVER * T))
    rng = random.Random(23)
    lig = [0.5, 1, 2, 3, 4, 6, 8, 10, 15, 20, 30, 40, 60, 80, 100]
    names = []
    for k, p_um in enumerate([2.0, 10.0], 1):
        rows = []
        for l_um in lig:
            p, l = p_um * 1e-6, l_um * 1e-6
            b = p + l + 1 / K
            pl = (b - math.sqrt(b * b - 4 * p * l)) / 2
            fb = pl / p
            rows.append((l_um, fb * x_pl + (1 - fb) * x_p + rng.gauss(0, sigma), sigma))
        name = f"binding{k}.dat"
        write_data("two-titrations/" + name, rows)
        names.append((name, p_um))
    ans = [" Total number of experiments = 2"]
    for name, _ in names:
        ans += [l % name if "%s" in l else l for l in answer_block("bindm.ans", [
            ("deltaG", False, 1, "6.0"), ("Xval", False, 2, "1.4"), ("Xval", True, 3, "1.0"), ("Xval", True, 4, "1.0")])]
    ans.append(" grstate parameters follow:")
    for _, p_um in names:
        ans += grstate("obspr", "lig1", p_um, 0, 0, 0, 0, T)
    open("two-titrations/t.ans", "w").write("\n".join(ans) + "\n")
    open("two-titrations/bindm.ans", "w").write(model_file(1, [(1, 1, 0), (1, 0, 0), (0, 1, 0)], 2, "EQS"))


def denaturation():
    # Two-state unfolding: fU = w / (1 + w), w = exp(-(G - m D) / RT); signal = S - (S - E) fU.
    T, G, m, S, E, sigma = 298.15, 5.0, 1.25, 10.0, 2.0, 0.05
    rt = R_TWO_STATE * T
    rng = random.Random(5)
    rows = []
    for i in range(26):
        d = 0.32 * i
        w = math.exp(-(G - m * d) / rt)
        fu = w / (1 + w)
        rows.append((d, S - (S - E) * fu + rng.gauss(0, sigma), sigma))
    write_data("denaturation/denat.dat", rows)
    ans = [" Total number of experiments = 1"]
    ans += [l % "denat.dat" if "%s" in l else l for l in answer_block("denatm.ans", [
        ("deltaG", False, 1, "4.0"), ("mslope", False, 2, "1.0"), ("Sval", False, 3, "9.0"), ("Eval", False, 4, "3.0")])]
    ans += [" grstate parameters follow:"] + grstate("xfrac", "fold", 5.0, 0, 0, 0, 0, T)
    open("denaturation/t.ans", "w").write("\n".join(ans) + "\n")
    open("denaturation/denatm.ans", "w").write(model_file(1, [(1, 0, 0), (1, 0, 0)], 1, "MFLD"))


def three_experiments():
    # P + L = PL seen three ways: the protein's signal in ligand titrations of 3 and 20 uM
    # protein, and the ligand's signal as protein is titrated into 8 uM ligand. deltaG links all
    # three, the bound protein signal the two ligand titrations.
    T, G, x_pl, x_p, y_pl, y_l, sigma_p, sigma_l = 291.0, 7.2, 1.5, 1.0, 0.4, 1.0, 0.004, 0.006
    K = math.exp(G / (R_SOLVER * T))
    rng = random.Random(37)

    def bound(p_um, l_um):
        p, l = p_um * 1e-6, l_um * 1e-6
        b = p + l + 1 / K
        return (b - math.sqrt(b * b - 4 * p * l)) / 2 * 1e6

    def series(first, last, count):
        return [first * (last / first) ** (k / (count - 1)) for k in range(count)]

    files = []
    for k, p_um in enumerate([3.0, 20.0], 1):
        rows = []
        for l_um in series(0.3, 150.0, 28):
            fb = bound(p_um, l_um) / p_um
            rows.append((l_um, fb * x_pl + (1 - fb) * x_p + rng.gauss(0, sigma_p), sigma_p))
        files.append((f"ligand{k}.dat", rows, ("obspr", "lig1", p_um, 0.0)))
    rows = []
    for p_um in series(0.3, 120.0, 26):
        fb = bound(p_um, 8.0) / 8.0
        rows.append((p_um, fb * y_pl + (1 - fb) * y_l + rng.gauss(0, sigma_l), sigma_l))
    files.insert(1, ("protein.dat", rows, ("obsl1", "prot", 0.0, 8.0)))
    ans = [" Total number of experiments = 3"]
    for name, rows, (obs, _, _, _) in files:
        write_data("three-experiments/" + name, rows)
        if obs == "obspr":
            lines = [("deltaG", False, 1, "6.5"), ("Xval", False, 2, "1.3"), ("Xval", True, 3, "1.0"),
                     ("Xval", True, 4, "1.0")]
        else:
            lines = [("deltaG", False, 1, "6.5"), ("Xval", False, 5, "0.6"), ("Xval", True, 3, "1.0"),
                     ("Xval", True, 4, "1.0")]
        ans += [l % name if "%s" in l else l for l in answer_block("bindm.ans", lines)]
    ans.append(" grstate parameters follow:")
    for _, _, (obs, kind, p_um, l_um) in files:
        ans += grstate(obs, kind, p_um, l_um, 0, 0, 0, T)
    open("three-experiments/t.ans", "w").write("\n".join(ans) + "\n")
    open("three-experiments/bindm.ans", "w").write(model_file(1, [(1, 1, 0), (1, 0, 0), (0, 1, 0)], 2, "EQS"))


if __name__ == "__main__":
    dimer()
    binding()
    denaturation()
    three_experiments()
