#pragma once
// The refits of a rigorous confidence scan on several threads. Every grid value is refitted from
// the best fit with its parameter held, so the refits do not depend on one another: each worker
// has its own copy of the run's state, its own evaluator and its own record of console lines,
// and the points, their console lines and both files are written in grid order as the refits
// complete. The files and the console text are therefore the same for any number of workers.

#include "kernel/fit/confidence_scan.h"
#include "kernel/fit/fit_engine.h"
#include "kernel/run/confidence_limits.h"

namespace talvor {

enum class ScanRunEnd {
  kComplete,  // every grid value refitted and recorded
  kStopped,   // stopped on request: the refits under way were recorded, the block closed
  kQuit,      // quit on request: no results ("Aborting GLOBAL KERNEL..." printed)
  kFatal,     // a refit's evaluation ended the run (its message printed)
};

// Runs the scan that RIGINTInput has set up (scan.best, the intervals, the files' first lines)
// on `workers` threads (1: on the caller's thread; fewer when the system refuses to start some),
// keeps every recorded point in `profiles`, and closes the files' blocks when it ends; the caller
// writes the files. scan.current, scan.point and scan.points follow the grid value being
// recorded. `callback`, when given, is polled on the caller's thread while
// the refits run: kStopAndSave ends the refits under way as S ends a fit (their points are
// recorded), closes the current interval's block and starts no further grid value; kQuit ends
// the run. `fit` holds the best fit's counters; afterwards it is that of the last point
// recorded. A grid value outside its parameter's bounds is reported and left out.
ScanRunEnd runConfidenceScan(KernelState& state, FitState& fit, ConfidenceScan& scan, ScanProfiles& profiles,
                             Console& console, IterationCallback* callback, int workers);

// Worker threads for every threaded part of the kernel: TALVOR_THREADS when it is set to a
// whole number from 1, otherwise one per core.
int workerThreads();

}  // namespace talvor
