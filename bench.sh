#!/usr/bin/env bash
# Speed figures of the kernel, from a Release build in build-release/: one speciation solve
# (cold and warm), one 50-point EvaluateExperiment, a complete fit of the sixteen-experiment
# benchmark project, a 20-parameter 20-point rigorous scan on one thread and on every core, and
# the console program's start-up and a whole console run of an example. Timings on a shared
# machine are noisy: compare CPU times, and wall times only on an idle machine.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD
build=$root/build-release

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTALVOR_BUILD_DESKTOP=OFF >/dev/null
cmake --build "$build" -j2 --target equilibrium_bench global_fit_bench confidence_bench talvor >/dev/null 2>&1

echo "== Speciation and one experiment evaluation"
"$build/benchmarks/equilibrium_bench" --benchmark_min_time=0.5
echo
echo "== Fit of the sixteen-experiment project"
"$build/benchmarks/global_fit_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
echo
echo "== Rigorous scan, 20 parameters x 20 grid values (arg 1: one thread; arg 0: one per core, $(nproc) cores)"
"$build/benchmarks/confidence_bench" --benchmark_filter=TwentyByTwenty
echo
echo "== Console program"
python3 - "$build/bin/talvor" "$root/examples" <<'PY'
import os, resource, shutil, subprocess, sys, tempfile
kernel, examples = sys.argv[1], sys.argv[2]

def cpu_ms(command, runs, cwd=None, stdin=None):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    for _ in range(runs):
        subprocess.run(command, cwd=cwd, input=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       text=True, check=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    used = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return 1000.0 * used / runs

print("start-up (talvor --version): %.2f ms CPU per run" % cpu_ms([kernel, "--version"], 200))
with tempfile.TemporaryDirectory() as scratch:
    folder = os.path.join(scratch, "two-titrations")
    shutil.copytree(os.path.join(examples, "two-titrations"), folder)
    shutil.copy(os.path.join(examples, "settings", "nosim.tbl"), os.path.join(folder, "global.tbl"))
    original = open(os.path.join(folder, "t.ans")).read()
    def run():
        open(os.path.join(folder, "t.ans"), "w").write(original)
        return cpu_ms([kernel], 1, cwd=folder, stdin="f\n")
    runs = [run() for _ in range(20)]
    points = sum(1 for name in os.listdir(folder) if name.endswith(".dat")
                 for line in open(os.path.join(folder, name)) if line.strip())
    print("whole console run of two-titrations (2 experiments, %d points): %.2f ms CPU per run (median of 20)"
          % (points, sorted(runs)[len(runs) // 2]))
PY
