#!/usr/bin/env python3
"""The console kernel killed at random moments while it fits or simulates: every file of the
user's project (the answer file, the model files and the data files) must afterwards be either
the file as it was or the file a complete run writes, never a part of one.

Each round starts from a fresh copy of the two-titrations example in a folder whose path holds
a blank, runs the kernel as a child process and kills it (SIGKILL) after a random delay between
nothing and a little more than a whole run. Rounds alternate between a fit, which rewrites the
answer file, and a simulation, which rewrites both data files. The seed is printed; give it as
the third argument to repeat a run.

Usage: kill_during_write.py SOURCE_DIR TALVOR [SEED]
"""

import os
import pathlib
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROUNDS_PER_MODE = 40
# The settings copy and the answers for each kind of run (no noise: a simulation is repeatable).
MODES = {
    "fit": ("nosim.tbl", "f\n"),
    "simulation": ("sim.tbl", "f\nf\nf\n"),
}


def fresh_copy(source, folder, settings):
    if folder.exists():
        shutil.rmtree(folder)
    shutil.copytree(source / "examples" / "two-titrations", folder)
    shutil.copy(source / "examples" / "settings" / settings, folder / "global.tbl")


def user_files(folder):
    """The project's own files, as bytes by name (result files and temporaries are not the user's)."""
    return {p.name: p.read_bytes() for p in folder.iterdir()
            if p.suffix in (".ans", ".dat") and not p.name.startswith(".")}


def start(talvor, folder, answers):
    child = subprocess.Popen([talvor], cwd=folder, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    child.stdin.write(answers.encode())
    child.stdin.flush()
    return child


def main():
    source, talvor = pathlib.Path(sys.argv[1]), os.path.abspath(sys.argv[2])
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else random.SystemRandom().randrange(1 << 32)
    print("seed", seed, flush=True)
    rng = random.Random(seed)
    failures = []
    with tempfile.TemporaryDirectory(prefix="talvor kill ") as work:
        folder = pathlib.Path(work) / "project one"
        for mode, (settings, answers) in MODES.items():
            fresh_copy(source, folder, settings)
            old = user_files(folder)
            began = time.monotonic()
            child = start(talvor, folder, answers)
            child.stdin.close()
            if child.wait(timeout=120) != 0:
                failures.append("%s: the complete run failed" % mode)
                continue
            whole_run = time.monotonic() - began
            new = user_files(folder)
            if new == old:
                failures.append("%s: a complete run rewrote no user file" % mode)
            for round_ in range(ROUNDS_PER_MODE):
                fresh_copy(source, folder, settings)
                delay = rng.uniform(0.0, 1.2 * whole_run)
                child = start(talvor, folder, answers)
                time.sleep(delay)
                child.send_signal(signal.SIGKILL)
                child.stdin.close()
                child.wait(timeout=120)
                for name, text in user_files(folder).items():
                    if name not in old:
                        failures.append("%s round %d: new file %s" % (mode, round_, name))
                    elif text != old[name] and text != new.get(name):
                        failures.append("%s round %d (killed after %.4f s): %s is neither old nor new (%d bytes)"
                                        % (mode, round_, delay, name, len(text)))
                missing = set(old) - set(user_files(folder))
                if missing:
                    failures.append("%s round %d: %s missing" % (mode, round_, ", ".join(sorted(missing))))
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
