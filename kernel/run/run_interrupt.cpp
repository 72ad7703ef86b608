#include "kernel/run/run_interrupt.h"

namespace talvor {

RunProgress RunInterrupt::current() const {
  RunProgress progress;
  progress.iteration = fit_.iteration;
  progress.chiSquare = fit_.chiSquare;
  progress.refit = refit_;
  progress.refits = refits_;
  if (scan_ != nullptr && scan_->points > 0) {
    progress.scanParameter = scan_->current;
    progress.scanPoint = scan_->point;
    progress.scanPoints = scan_->points;
  }
  return progress;
}

void RunInterrupt::report() {
  if (monitor_ == nullptr) return;
  const RunProgress now = current();
  if (!(now == reported_)) {
    reported_ = now;
    monitor_->progress(now);
  }
}

// Inside a fit the chi-square of an iteration is known only once its pass has ended: the report
// waits for it there. A scan's position moves between refits, where the polls are.
void RunInterrupt::evaluated() {
  if (scan_ == nullptr) report();
}

FitCommand RunInterrupt::poll() {
  if (monitor_ != nullptr) {
    if (scan_ != nullptr) report();
    if (monitor_->stopRequested()) {
      stopped_ = true;
      return FitCommand::kStopAndSave;
    }
  }
  const FitCommand command = keyboard_.poll();
  stopKey_ = stopKey_ || command == FitCommand::kStopAndSave;
  quitKey_ = quitKey_ || command == FitCommand::kQuit;
  return command;
}

}  // namespace talvor
