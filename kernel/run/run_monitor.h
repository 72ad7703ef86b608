#pragma once
// A caller's window on a run that it cannot watch on a console: where the fit and a confidence
// scan have got to, and a request to stop. The library hands one to the run; the console
// program has none.

namespace talvor {

struct RunProgress {
  int iteration = 0;       // fit iteration, from 1
  float chiSquare = 0.0f;  // global chi-square of the values the iteration starts from
  int scanParameter = 0;   // scanned parameter 1..N; 0 outside a confidence scan
  int scanPoint = 0;       // grid value k of scanPoints of that parameter
  int scanPoints = 0;
  int refit = 0;  // Monte Carlo samples or multistart fits ended, of refits; 0 outside them
  int refits = 0;
  friend bool operator==(const RunProgress&, const RunProgress&) = default;
};

class RunMonitor {
 public:
  virtual ~RunMonitor() = default;
  // Called on the run's thread whenever the progress changes.
  virtual void progress(const RunProgress& progress) = 0;
  // True once the caller wants the run to stop as the operator's S does.
  virtual bool stopRequested() = 0;
};

}  // namespace talvor
