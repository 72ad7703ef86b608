"""The kernel beside the numpy/SciPy peer (peer_fit.py) on the same projects, interleaved in one
run so that both see the same load: every bundled example and the sixteen-experiment benchmark
project. Prints median CPU times and the ratios:
- a whole console run (a fit) against the peer's in-process fit;
- a whole console run with a rigorous scan of every free parameter over 20 values against the
  peer's in-process scan (refits warm-started from the neighbouring grid value), and for
  three-experiments the kernel's scan on one thread and on two (CPU and wall, TALVOR_THREADS);
- 200 parametric Monte Carlo refits of three-experiments (talvor --monte-carlo 200) against the
  peer's 200 refits warm-started from the best fit.
The kernel's scan and Monte Carlo are also shown alone: the whole run's median less the median
of a run with the fit only.
The grid of a scan is the kernel's best fit plus and minus three standard errors.

Usage: compare.py TALVOR EXAMPLES_DIR PEER_FIT [PYTHON]
"""

import json
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

kernel, examples, peer = (os.path.abspath(a) for a in sys.argv[1:4])
python = sys.argv[4] if len(sys.argv) > 4 else "/usr/bin/python3"
ROUNDS = 7          # interleaved rounds; each runs REPEAT of every kind
REPEAT = 3          # whole runs per round: 21 in all
SCAN_ROUNDS = 5
MONTE_CARLO_ROUNDS = 5
GRID = 20
SAMPLES = 200


def run(command, cwd, stdin="", threads=None):
    """CPU (user + system of the child) and wall time in ms, and the child's standard output."""
    env = dict(os.environ)
    if threads is not None:
        env["TALVOR_THREADS"] = str(threads)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    done = subprocess.run(command, cwd=cwd, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          text=True, check=True, env=env)
    wall = 1000.0 * (time.perf_counter() - start)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = 1000.0 * ((after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime))
    return cpu, wall, done.stdout


def median(values):
    return sorted(values)[len(values) // 2]


class Project:
    def __init__(self, name, folder):
        self.name, self.folder = name, folder
        shutil.copy(os.path.join(examples, "settings", "nosim.tbl"), os.path.join(folder, "global.tbl"))
        with open(os.path.join(folder, "t.ans")) as f:
            self.answer = f.read()
        files = [l.split(":", 1)[1].strip() for l in self.answer.splitlines() if l.strip().startswith("Filename:")]
        self.experiments = len(files)
        self.points = sum(min(50, sum(len(line.split()) for line in open(os.path.join(folder, f))) // 3)
                          for f in files)
        self.kernel_fit, self.peer_fit, self.kernel_scan, self.peer_scan = [], [], [], []

    def restore(self):
        with open(os.path.join(self.folder, "t.ans"), "w") as f:
            f.write(self.answer)

    def kernel_run(self, stdin="f\n", arguments=(), threads=None):
        self.restore()
        return run([kernel, *arguments], self.folder, stdin, threads)

    def prepare_scan(self):
        """The grid of every free parameter from the kernel's own fit: the kernel's dialogue
        answers and the peer's --scan options."""
        self.kernel_run()
        with open(os.path.join(self.folder, "t.json")) as f:
            summary = json.load(f)
        free = [p for p in summary["parameters"] if not p["fixed"]]
        self.scan_answers, self.scan_options = "t\n%d\n" % len(free), []
        for p in free:
            error = p["standard_error"] or abs(p["value"]) * 1e-3
            step = 6.0 * error / GRID
            low = p["value"] - 3.0 * error
            high = low + (GRID - 0.5) * step  # the kernel records values below it: GRID of them
            self.scan_answers += "%d 0\nt\n%r %r %r\n" % (p["logic"], low, high, step)
            self.scan_options += ["--scan", "%d:%r:%r:%r" % (p["logic"], low, high, step)]

    def peer_run(self, options):
        self.restore()
        _, _, out = run([python, peer, self.folder, *options], self.folder)
        return json.loads(out)


def main():
    names = sorted(n for n in os.listdir(examples) if os.path.isfile(os.path.join(examples, n, "t.ans")))
    with tempfile.TemporaryDirectory() as scratch:
        projects = []
        for name in names:
            folder = os.path.join(scratch, name)
            shutil.copytree(os.path.join(examples, name), folder)
            projects.append(Project(name, folder))
        folder = os.path.join(scratch, "sixteen-experiments")
        os.mkdir(folder)
        subprocess.run([python, peer, "--write-benchmark-project", folder], check=True)
        projects.append(Project("sixteen-experiments", folder))

        for _ in range(ROUNDS):
            for p in projects:
                for _ in range(REPEAT):
                    p.kernel_fit.append(p.kernel_run()[0])
                p.peer_fit += p.peer_run(["--repeat", str(REPEAT)])["fit_cpu_ms"]
        print("%-22s %6s %12s %14s %7s" % ("fit", "points", "kernel run", "peer fit", "ratio"))
        for p in projects:
            k, q = median(p.kernel_fit), median(p.peer_fit)
            print("%-22s %6d %9.2f ms %11.2f ms %6.1fx" % (p.name, p.points, k, q, q / k))

        # Scans: every free parameter of every example over GRID values (the sixteen-experiment
        # project's scan is confidence_bench's, above: the peer would take minutes).
        examples_only = [p for p in projects if p.name != "sixteen-experiments"]
        for p in examples_only:
            p.prepare_scan()
        three = next(p for p in projects if p.name == "three-experiments")
        one, two = {"cpu": [], "wall": []}, {"cpu": [], "wall": []}
        for _ in range(SCAN_ROUNDS):
            for p in examples_only:
                p.kernel_scan.append(p.kernel_run(p.scan_answers, threads=1)[0])
                p.peer_scan.append(p.peer_run(p.scan_options)["scan_cpu_ms"])
            for threads, figures in ((1, one), (2, two)):
                cpu, wall, _ = three.kernel_run(three.scan_answers, threads=threads)
                figures["cpu"].append(cpu)
                figures["wall"].append(wall)
        print()
        print("%-22s %6s %12s %7s %12s %7s" % ("scan, 20 per parameter", "params", "kernel run", "ratio",
                                                "kernel scan", "ratio"))
        for p in examples_only:
            k, q = median(p.kernel_scan), median(p.peer_scan)
            alone = k - median(p.kernel_fit)
            print("%-22s %6d %9.2f ms %6.1fx %9.2f ms %6.1fx   peer scan %.2f ms"
                  % (p.name, p.scan_answers.count("\nt\n"), k, q / k, alone, q / alone, q))
        c1, w1, c2, w2 = (median(one["cpu"]), median(one["wall"]), median(two["cpu"]), median(two["wall"]))
        print("three-experiments scan run, 1 thread: %.2f ms CPU, %.2f ms wall; 2 threads: %.2f ms CPU, %.2f ms wall "
              "(2-thread wall / (1-thread wall / 2) = %.2f; load average %.1f)"
              % (c1, w1, c2, w2, w2 / (w1 / 2), os.getloadavg()[0]))

        # Monte Carlo refits of three-experiments.
        kernel_mc = {1: {"cpu": [], "wall": []}, 2: {"cpu": [], "wall": []}}
        peer_mc = []
        for _ in range(MONTE_CARLO_ROUNDS):
            for threads in (1, 2):
                cpu, wall, _ = three.kernel_run("", ["--monte-carlo", str(SAMPLES)], threads)
                kernel_mc[threads]["cpu"].append(cpu)
                kernel_mc[threads]["wall"].append(wall)
            peer_mc.append(three.peer_run(["--monte-carlo", str(SAMPLES)])["monte_carlo_cpu_ms"])
        q = median(peer_mc)
        print()
        for threads in (1, 2):
            k = median(kernel_mc[threads]["cpu"])
            alone = k - median(three.kernel_fit)
            print("Monte Carlo, %d refits of three-experiments, kernel on %d thread(s): whole run %.1f ms CPU (%.1fx), "
                  "%.1f ms wall; refits alone %.1f ms CPU (%.1fx); peer's refits %.1f ms CPU"
                  % (SAMPLES, threads, k, q / k, median(kernel_mc[threads]["wall"]), alone, q / alone, q))


main()
