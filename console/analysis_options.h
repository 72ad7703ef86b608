#pragma once
// The options that add work after the fit of an analysis in the current folder:
// --monte-carlo N [--seed S] [--method parametric|residuals] and --multistart N [--seed S].

#include <string>
#include <string_view>
#include <vector>

#include "kernel/run/run_request.h"

namespace talvor {

// True when `arguments` (after the program name) start with one of these options.
bool isAnalysisOption(std::string_view first);

// Fills request.monteCarlo and request.multistart from `arguments`; false with `error` naming
// the argument that cannot be read.
bool parseAnalysisOptions(const std::vector<std::string_view>& arguments, RunRequest& request, std::string& error);

}  // namespace talvor
