/*
 * Turns the options for a Monte Carlo run or a multistart run into a RunRequest. Arguments are
 * read as option and value pairs, and a repeated option overwrites its earlier value. The parse
 * fails unless a sample or start count is nonzero at the end, and --method also needs
 * --monte-carlo. One seed, 1 by default, goes to both analyses.
 */
#include "console/analysis_options.h"

#include <charconv>

namespace talvor {
namespace {

// The whole text must be one integer inside the range. "12x", "" and "+5" fail, and so does a
// value too large for long long.
bool parseCount(std::string_view text, long long low, long long high, long long& value) {
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && value >= low && value <= high;
}

// More refits than this would only fill the disk with samples; RAN1's 259200 distinct starts
// bound the Monte Carlo samples that differ.
constexpr long long kMaxSamples = 259200;

}  // namespace

bool isAnalysisOption(std::string_view first) { return first == "--monte-carlo" || first == "--multistart"; }

bool parseAnalysisOptions(const std::vector<std::string_view>& arguments, RunRequest& request, std::string& error) {
  bool seedGiven = false, methodGiven = false;
  int32_t seed = 1;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view option = arguments[i];
    if (!isAnalysisOption(option) && option != "--seed" && option != "--method") {
      error = "unknown argument \"" + std::string(option) + "\"";
      return false;
    }
    // Every option takes the following argument as its value.
    if (i + 1 == arguments.size()) {
      error = "option " + std::string(option) + " needs a value";
      return false;
    }
    const std::string_view value = arguments[++i];
    long long number = 0;
    if (option == "--method") {
      if (value == "parametric") {
        request.monteCarlo.method = MonteCarloMethod::kParametric;
      } else if (value == "residuals") {
        request.monteCarlo.method = MonteCarloMethod::kResiduals;
      } else {
        error = "--method must be parametric or residuals, not \"" + std::string(value) + "\"";
        return false;
      }
      methodGiven = true;
    } else if (option == "--seed") {
      if (!parseCount(value, INT32_MIN, INT32_MAX, number)) {
        error = "--seed needs an integer, not \"" + std::string(value) + "\"";
        return false;
      }
      seed = static_cast<int32_t>(number);
      seedGiven = true;
    } else if (!parseCount(value, 1, kMaxSamples, number)) {
      error = std::string(option) + " needs a count from 1 to " + std::to_string(kMaxSamples) + ", not \"" +
              std::string(value) + "\"";
      return false;
    } else if (option == "--monte-carlo") {
      request.monteCarlo.samples = static_cast<int>(number);
    } else {
      request.multistart.starts = static_cast<int>(number);
    }
  }
  if (request.monteCarlo.samples == 0 && request.multistart.starts == 0) {
    // The message names --seed when one was given and --method otherwise.
    error = (seedGiven ? "--seed" : "--method") + std::string(" needs --monte-carlo or --multistart");
    return false;
  }
  if (methodGiven && request.monteCarlo.samples == 0) {
    error = "--method needs --monte-carlo";
    return false;
  }
  // The seed goes to both analyses, even when only one of them was asked for.
  request.monteCarlo.seed = seed;
  request.multistart.seed = seed;
  return true;
}

}  // namespace talvor
