#pragma once
// The console operator's way into a running fit: a key pressed during a pass is itself the
// command, Q to quit without results, S to stop and save; any other key lets the fit go on.

#include "kernel/fit/fit_engine.h"

namespace talvor {

class Console;

class KeyboardInterrupt : public IterationCallback {
 public:
  explicit KeyboardInterrupt(Console& console) : console_(console) {}
  FitCommand poll() override;

 private:
  Console& console_;
};

}  // namespace talvor
