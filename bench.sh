#!/usr/bin/env bash
# Speed figures of the kernel, from a Release build in build-release/: one speciation solve
# (cold and warm), one 50-point EvaluateExperiment, a complete fit of the sixteen-experiment
# benchmark project, a 20-parameter 20-point rigorous scan on one thread and on every core, and
# the console program's start-up and a whole console run of every bundled example beside a
# static hello world, the floor of any program's run on this machine; then the same projects by
# a numpy/SciPy implementation of the analysis (benchmarks/peer/peer_fit.py): fits, scans and
# Monte Carlo refits beside the kernel's. Timings on a shared machine are noisy: compare CPU
# times, and wall times only on an idle machine.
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
echo "== Console program beside a static hello world (CPU, median of 21 runs each, interleaved)"
hello=$build/hello_static
printf '#include <iostream>\nint main() { std::cout << "hello" << std::endl; }\n' >"$build/hello_static.cpp"
c++ -O2 -static -o "$hello" "$build/hello_static.cpp"
python3 - "$build/bin/talvor" "$root/examples" "$hello" <<'PY'
import os, resource, shutil, subprocess, sys, tempfile
kernel, examples, hello = sys.argv[1], sys.argv[2], sys.argv[3]
RUNS = 21


def cpu_ms(command, cwd=None, stdin=None):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(command, cwd=cwd, input=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   text=True, check=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return 1000.0 * ((after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime))


def median(values):
    return sorted(values)[len(values) // 2]


names = sorted(n for n in os.listdir(examples) if os.path.isfile(os.path.join(examples, n, "t.ans")))
with tempfile.TemporaryDirectory() as scratch:
    folders, originals, times = {}, {}, {n: [] for n in names}
    for name in names:
        folders[name] = os.path.join(scratch, name)
        shutil.copytree(os.path.join(examples, name), folders[name])
        shutil.copy(os.path.join(examples, "settings", "nosim.tbl"), os.path.join(folders[name], "global.tbl"))
        originals[name] = open(os.path.join(folders[name], "t.ans")).read()
    floor, version = [], []
    for _ in range(RUNS):
        floor.append(cpu_ms([hello]))
        version.append(cpu_ms([kernel, "--version"]))
        for name in names:
            open(os.path.join(folders[name], "t.ans"), "w").write(originals[name])
            times[name].append(cpu_ms([kernel], cwd=folders[name], stdin="f\n"))
    hello_ms = median(floor)
    print("static hello world: %.2f ms CPU" % hello_ms)
    print("start-up (talvor --version): %.2f ms CPU (%+.2f ms against the hello world)"
          % (median(version), median(version) - hello_ms))
    for name in names:
        folder = folders[name]
        answer = open(os.path.join(folder, "t.ans")).read().splitlines()
        files = [l.split(":", 1)[1].strip() for l in answer if l.strip().startswith("Filename:")]
        points = sum(1 for f in files for line in open(os.path.join(folder, f)) if line.strip())
        ms = median(times[name])
        print("whole console run of %s (%d experiments, %d points): %.2f ms CPU, %.2f x the hello world"
              % (name, len(files), points, ms, ms / hello_ms))
PY
echo
echo "== The kernel beside a numpy/SciPy implementation of the same analysis (CPU, medians, interleaved)"
# Debian's numpy and SciPy for the peer, installed the way scripts/setup.sh installs.
if ! dpkg-query -W -f='${Status}' python3-scipy 2>/dev/null | grep -q 'install ok installed'; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends python3-scipy
fi
/usr/bin/python3 "$root/benchmarks/peer/compare.py" "$build/bin/talvor" "$root/examples" "$root/benchmarks/peer/peer_fit.py"
