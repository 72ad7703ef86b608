#!/usr/bin/env python3
"""The console kernel on a pseudo-terminal, as an operator uses it: a fit of the dimer example,
then a confidence scan with a fine grid, and Q pressed while the scan runs. The run must abort
without saving the scan: the abort line, no "complete", no t.con, t.cov or t.lim, no temporary
file; the fit's result files written before the scan stay.

Usage: quit_during_scan.py SOURCE_DIR TALVOR
"""

import os
import pathlib
import pty
import select
import shutil
import sys
import tempfile
import time

TIMEOUT = 120.0


def read_until(fd, output, wanted, deadline):
    """Reads the child's terminal into `output` until `wanted` has appeared; False on its end."""
    while wanted not in output[0]:
        left = deadline - time.monotonic()
        if left <= 0:
            return False
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            return False
        if not chunk:
            return False
        output[0] += chunk.decode("latin-1")
    return True


def main():
    source, talvor = pathlib.Path(sys.argv[1]), os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory(prefix="talvor quit ") as work:
        folder = pathlib.Path(work)
        for f in (source / "examples" / "dimer-titration").iterdir():
            shutil.copy(f, folder / f.name)
        shutil.copy(source / "examples" / "settings" / "nosim.tbl", folder / "global.tbl")
        # An earlier scan's files: a new analysis removes them, and the quit scan writes none.
        (folder / "t.lim").write_text("1 0.67 1 2 3 4\n")

        pid, fd = pty.fork()
        if pid == 0:
            try:
                os.chdir(folder)
                os.execv(talvor, [talvor])
            finally:
                os._exit(127)
        output = [""]
        deadline = time.monotonic() + TIMEOUT
        failures = []
        # One parameter over a thousand grid values: long enough to be quit while it runs.
        answers = [("(t/f)?", "t"), ("parameters", "1"), ("logic", "1 0"), ("OK?", "t"),
                   ("delta increment", "4.0 8.0 0.004")]
        for prompt, answer in answers:
            if not read_until(fd, output, prompt, deadline):
                failures.append("no prompt %r" % prompt)
                break
            time.sleep(0.05)
            os.write(fd, (answer + "\n").encode())
        if not failures:
            if read_until(fd, output, "Current value =", deadline):
                os.write(fd, b"Q")
            else:
                failures.append("the scan did not start")
        read_until(fd, output, "\0never", deadline)  # to the program's end
        _, status = os.waitpid(pid, 0)
        text = output[0]
        if "Aborting GLOBAL KERNEL without saving results..." not in text:
            failures.append("no abort line")
        for line in ("Confidence interval analysis complete.", "Confidence interval analysis stopped on request."):
            if line in text:
                failures.append("printed %r" % line)
        for name in ("t.con", "t.cov", "t.lim"):
            if (folder / name).exists():
                failures.append("%s left behind" % name)
        for name in ("t.res", "t.tmp", "t.json"):
            if not (folder / name).exists():
                failures.append("the fit's %s is missing" % name)
        hidden = [p.name for p in folder.iterdir() if p.name.startswith(".")]
        if hidden:
            failures.append("temporary files left: %s" % hidden)
        if failures:
            print("\n".join(failures))
            print("--- terminal output (end) ---")
            print(text[-3000:])
            return 1
        print("Q during the scan aborted it and left no scan files")
        return 0


if __name__ == "__main__":
    sys.exit(main())
