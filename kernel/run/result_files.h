#pragma once
// The files written when a fit has ended: curve file (tmp), result file (res), the answer file
// rewritten with the fitted values, and the graphics index file (dis). The desktop program reads
// them by line and column, so their layouts are binding.

#include <string>

#include "kernel/fit/fit_engine.h"
#include "kernel/model/kernel_data.h"

namespace talvor {

class Console;

// Local date as eight digits yyyymmdd and time as hhmmss.sss, as the result file shows them.
struct DateTime {
  std::string date = "00000000";
  std::string time = "000000.000";
};

struct RunTimes {
  DateTime begin;
  DateTime end;
};

DateTime now();

// The answer-file name up to and including its first point, then `extension`; without a point,
// the name up to its first blank, a point and the extension (and a console line saying so).
std::string DerivedFileName(const std::string& answerFileName, const std::string& extension, Console& console);

// Writes all result files for the fit that has just ended. Returns false when the run must end:
// a curve or result file could not be opened or written (messages printed, then a pause), or
// the graphics index file could not be created (messages printed, no pause).
bool writeResults(KernelState& state, const FitState& fit, const RunTimes& times, Console& console);

}  // namespace talvor
