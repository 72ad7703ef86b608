#pragma once
// The fit's iteration callback during a run: the console operator's keys, and, for a library
// caller, its stop request and a progress report: after every evaluation pass of a fit, and in a
// confidence scan at every poll where the grid value being recorded has moved.

#include "kernel/fit/confidence_scan.h"
#include "kernel/fit/fit_engine.h"
#include "kernel/run/keyboard_interrupt.h"
#include "kernel/run/run_monitor.h"

namespace talvor {

class Console;

class RunInterrupt : public IterationCallback {
 public:
  RunInterrupt(Console& console, RunMonitor* monitor, const KernelState& state, const FitState& fit)
      : keyboard_(console), monitor_(monitor), state_(state), fit_(fit) {}

  // From here on the progress names the scan's parameter and grid value.
  void followScan(const ConfidenceScan* scan) { scan_ = scan; }
  // From here on the progress counts the refits after the fit that have ended.
  void followRefits(int ended, int count) {
    refit_ = ended;
    refits_ = count;
  }
  FitCommand poll() override;
  void evaluated() override;
  // Tells the monitor of the progress now, without asking about a stop.
  void reportProgress() { report(); }
  // The caller asked to stop (as S): no further fit or grid value should start.
  bool stopped() const { return stopped_; }
  // The operator's S or Q was seen.
  bool stopKeySeen() const { return stopKey_; }
  bool quitKeySeen() const { return quitKey_; }

 private:
  RunProgress current() const;
  void report();

  KeyboardInterrupt keyboard_;
  RunMonitor* monitor_;
  const KernelState& state_;
  const FitState& fit_;
  const ConfidenceScan* scan_ = nullptr;
  int refit_ = 0;
  int refits_ = 0;
  RunProgress reported_;
  bool stopped_ = false;
  bool stopKey_ = false;
  bool quitKey_ = false;
};

}  // namespace talvor
