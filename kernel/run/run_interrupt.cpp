#include "kernel/run/run_interrupt.h"

#include <algorithm>
#include <cmath>

namespace talvor {

RunProgress RunInterrupt::current() const {
  RunProgress progress;
  progress.iteration = fit_.iteration;
  progress.chiSquare = fit_.chiSquare;
  progress.refit = refit_;
  progress.refits = refits_;
  if (scan_ != nullptr && scan_->current >= 1 && scan_->current <= scan_->count) {
    const ConfidenceInterval& interval = scan_->interval[scan_->current];
    progress.scanParameter = scan_->current;
    if (interval.step > 0.0f) {
      // Grid values lower, lower + step, ... below upper, as the scan steps them.
      const float value = state_.parameters.value[interval.logic];
      progress.scanPoints = std::max(1, static_cast<int>(std::ceil((interval.upper - interval.lower) / interval.step)));
      progress.scanPoint = std::clamp(static_cast<int>(std::lround((value - interval.lower) / interval.step)) + 1, 1,
                                      progress.scanPoints);
    }
  }
  return progress;
}

void RunInterrupt::reportProgress() {
  if (monitor_ == nullptr) return;
  const RunProgress now = current();
  if (!(now == reported_)) {
    reported_ = now;
    monitor_->progress(now);
  }
}

FitCommand RunInterrupt::poll() {
  if (monitor_ != nullptr) {
    reportProgress();
    if (monitor_->stopRequested()) {
      stopped_ = true;
      return FitCommand::kStopAndSave;
    }
  }
  return keyboard_.poll();
}

}  // namespace talvor
