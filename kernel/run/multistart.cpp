/*
 * Searches for lower minima than the fit from the user's start. startRange gives each free
 * parameter a range, latinHypercube spreads the requested starts over those ranges, and
 * runMultistart fits from every start on the refit pool's worker threads. The ends that reached a
 * minimum are sorted by chi-square and grouped with sameMinimum, and each group is represented by
 * its lowest end. The result also records whether the lowest group lies below the user's fit.
 * renderMultistart and reportMultistart only read a finished MultistartResult, writing it as JSON
 * and as console lines.
 */
#include "kernel/run/multistart.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "kernel/base/console.h"
#include "kernel/base/fixed_format.h"
#include "kernel/run/fit_summary.h"
#include "kernel/run/json_text.h"
#include "kernel/run/model_evaluator.h"
#include "kernel/run/refit_pool.h"
#include "kernel/run/simulation.h"

namespace talvor {
namespace {

// Relative: two chi-squares agree when they differ by at most this fraction of the larger
// magnitude, e.g. 100 and 100.005 differ by 0.005 against an allowance of 0.0100005.
constexpr double kChiSquareTolerance = 1.0e-4;
// Fraction of a parameter's standard error within which two ends' values count as equal: an error
// of 0.2 allows a difference of 0.02.
constexpr double kErrorFraction = 0.1;
// Relative fallback where no positive finite standard error is known: values 5 and 5.004 differ by
// 0.004, within 0.005.
constexpr double kRelativeTolerance = 1.0e-3;
// Energies start within this fraction either side of their value: a deltaG of 2 gives the range 1
// to 3.
constexpr float kEnergySpread = 0.5f;

// Only these two ends count as a minimum to group; any other non-fatal end is tallied as
// unconverged.
bool atMinimum(FitEnd end) { return end == FitEnd::kConverged || end == FitEnd::kNoImprovement; }

bool chiSquaresAgree(double a, double b) {
  return std::fabs(a - b) <= kChiSquareTolerance * std::max(std::fabs(a), std::fabs(b));
}

// RAN1 distinguishes 259200 starts (see monte_carlo.cpp); the seed picks one.
int32_t generatorStart(int32_t seed) {
  const int64_t starts = 259200;
  // The C++ remainder keeps the seed's sign, so a negative remainder is shifted up. Seed -1 gives
  // -1, then 259199, then start 259200; seed 0 gives start 1. The result always lies in 1 to
  // 259200.
  const int64_t s = static_cast<int64_t>(seed) % starts;
  return static_cast<int32_t>(s < 0 ? s + starts : s) + 1;
}

// One start's end, written only by the job for that start, so no two workers write the same
// element.
struct StartEnd {
  FitEnd end = FitEnd::kFatal;
  FitState fit;
  ParameterVector value{};
};

}  // namespace

std::pair<float, float> startRange(const std::string& descriptor, float v) {
  // A zero start value has no scale to spread from, so it gets a fixed range.
  if (v == 0.0f) return {-1.0f, 1.0f};
  const bool energy = descriptor.find("deltaG") != std::string::npos || descriptor.find("xsiteG") != std::string::npos;
  if (energy) {
    // A negative energy flips the order: v = -4 gives -2 and -6, so min and max rebuild the range
    // as -6 to -2.
    const float a = v * (1.0f - kEnergySpread), b = v * (1.0f + kEnergySpread);
    return {std::min(a, b), std::max(a, b)};
  }
  // Keeps the sign: 3 gives 0 to 6, and -3 gives -6 to 0.
  return v > 0.0f ? std::pair{0.0f, 2.0f * v} : std::pair{2.0f * v, 0.0f};
}

std::vector<std::vector<float>> latinHypercube(const std::vector<std::pair<float, float>>& ranges, int count,
                                               int32_t seed) {
  Ran1State ran;
  // The generator is started from the negated start number and one draw is taken before any
  // shuffle, so equal seeds give equal points.
  int32_t idum = -generatorStart(seed);
  RAN1(idum, ran);
  // One row per start and one column per range; with count 0 there are no rows and the loops below
  // do nothing.
  std::vector<std::vector<float>> points(static_cast<size_t>(count), std::vector<float>(ranges.size()));
  std::vector<int> strata(static_cast<size_t>(count));
  for (size_t d = 0; d < ranges.size(); ++d) {
    // Each dimension shuffles its own permutation of the strata 0 to count-1. This pairs strata
    // across dimensions at random while each stratum is still used once.
    std::iota(strata.begin(), strata.end(), 0);
    // Fisher-Yates with the kernel's generator, so a seed gives the same starts everywhere.
    for (int i = count - 1; i > 0; --i) {
      // The min guards a draw that scales to i + 1, keeping j within 0 to i.
      const int j = std::min(i, static_cast<int>(RAN1(idum, ran) * static_cast<float>(i + 1)));
      std::swap(strata[static_cast<size_t>(i)], strata[static_cast<size_t>(j)]);
    }
    const auto [low, high] = ranges[d];
    for (int k = 0; k < count; ++k) {
      // A uniform point inside stratum strata[k]: count 4, stratum 2 and draw 0.5 give u = 2.5 / 4
      // = 0.625, so the range 0 to 6 gives 3.75.
      const float u =
          (static_cast<float>(strata[static_cast<size_t>(k)]) + RAN1(idum, ran)) / static_cast<float>(count);
      points[static_cast<size_t>(k)][d] = low + u * (high - low);
    }
  }
  return points;
}

bool sameMinimum(float chiA, const std::vector<float>& a, float chiB, const std::vector<float>& b,
                 const std::vector<double>& standardErrors) {
  // Chi-squares are compared first. b needs at least a's size, since both are indexed up to a's
  // length.
  if (!chiSquaresAgree(chiA, chiB)) return false;
  for (size_t j = 0; j < a.size(); ++j) {
    // A missing error entry counts as zero, which sends that value to the relative tolerance.
    const double e = j < standardErrors.size() ? standardErrors[j] : 0.0;
    const double tolerance = std::isfinite(e) && e > 0.0
                                 ? kErrorFraction * e
                                 : kRelativeTolerance * std::max(std::fabs(a[j]), std::fabs(b[j]));
    // Written as a negated <= so that a NaN difference counts as different ends.
    if (!(std::fabs(static_cast<double>(a[j]) - b[j]) <= tolerance)) return false;
  }
  return true;
}

MultistartEnd runMultistart(KernelState& state, const FitState& fit, const ParameterVector& start,
                            const MultistartRequest& request, const FitSummary& summary, Console& console,
                            IterationCallback* callback, int workers, MultistartResult& result,
                            const std::function<void(int, int)>& progress) {
  // The result is cleared first, so nothing from an earlier run survives into this one.
  result = MultistartResult{};
  result.requested = request.starts;
  result.seed = request.seed;
  result.startChiSquare = fit.chiSquare;
  result.startFit = state.parameters.value;
  result.startValues = start;
  std::vector<double> errors;
  for (const SummaryParameter& p : summary.parameters) {
    // Fixed parameters stay at their start values. A logic number already listed is skipped, so it
    // gets one range and one error, keeping logic, ranges and errors index-aligned.
    if (p.fixed || std::find(result.logic.begin(), result.logic.end(), p.logic) != result.logic.end()) continue;
    result.logic.push_back(p.logic);
    result.ranges.push_back(startRange(p.descriptor, start[p.logic]));
    errors.push_back(p.standardError);
  }
  // Column j of each point belongs to result.logic[j].
  const std::vector<std::vector<float>> points = latinHypercube(result.ranges, request.starts, request.seed);

  // The fit from the user's start, put back after the pool so that even a quit leaves
  // state.parameters.value unchanged.
  const ParameterVector best = state.parameters.value;
  const float startBoundsP2 = state.boundsP2;
  const float damping = state.settings.initialFlamde;
  // Sized before the pool runs so that each job writes only its own slot; a negative count gives
  // no slots.
  std::vector<StartEnd> ends(static_cast<size_t>(std::max(request.starts, 0)));
  const RefitJob job = [&](int k, KernelState& copy, EquilibriumEvaluator& evaluator, IterationCallback& fitCallback,
                           Console& silent) {
    // Non-free parameters come from the user's start values, not the fitted ones. The bounds value
    // is reset so each start is independent of earlier fits on the same copy.
    copy.parameters.value = start;
    for (size_t j = 0; j < result.logic.size(); ++j)
      copy.parameters.value[result.logic[j]] = points[static_cast<size_t>(k)][j];
    copy.boundsP2 = startBoundsP2;
    StartEnd& e = ends[static_cast<size_t>(k)];
    // Every start begins with the run's initial damping; the rest of e.fit stays
    // default-constructed.
    e.fit.flamde = damping;
    e.end = Fit(copy, e.fit, evaluator, silent, &fitCallback).end;
    e.value = copy.parameters.value;
  };
  std::vector<char> done;
  // done marks the starts whose fits ended; after a stop some stay unmarked and are neither
  // counted nor grouped.
  const RefitPoolEnd end = runRefitPool(state, request.starts, workers, job, done, callback, progress);
  state.parameters.value = best;
  if (end == RefitPoolEnd::kQuit) {
    console.line(ListLine() << "Aborting GLOBAL KERNEL without saving results...");
    return MultistartEnd::kQuit;
  }
  // A stop keeps the finished fits and goes on to group them; only a quit discards them.
  result.stopped = end == RefitPoolEnd::kStopped;

  // Lowest chi-square first, the start number breaking ties, so the grouping does not depend on
  // the order in which the fits ended.
  std::vector<int> order;
  for (int k = 0; k < request.starts; ++k) {
    if (!done[static_cast<size_t>(k)]) continue;
    ++result.finished;
    const StartEnd& e = ends[static_cast<size_t>(k)];
    // A fatal end or a non-finite chi-square counts as failed, and a fit that ran without reaching
    // a minimum counts as unconverged; the rest are grouped.
    if (e.end == FitEnd::kFatal || !std::isfinite(e.fit.chiSquare)) {
      ++result.failed;
    } else if (!atMinimum(e.end)) {
      ++result.unconverged;
    } else {
      order.push_back(k);
    }
  }
  // order was filled by ascending k, so stable_sort keeps lower start numbers first among equal
  // chi-squares.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return ends[static_cast<size_t>(a)].fit.chiSquare < ends[static_cast<size_t>(b)].fit.chiSquare;
  });
  // Only free values are compared, so they line up by position with the standard errors.
  const auto freeValues = [&](const ParameterVector& p) {
    std::vector<float> v;
    for (int logic : result.logic) v.push_back(p[logic]);
    return v;
  };
  for (int k : order) {
    const StartEnd& e = ends[static_cast<size_t>(k)];
    bool placed = false;
    // Each end joins the first group whose representative it matches. Ends come lowest first, so a
    // new group's first end is its lowest and stays its representative.
    for (MultistartMinimum& m : result.minima) {
      if (sameMinimum(m.chiSquare, freeValues(m.value), e.fit.chiSquare, freeValues(e.value), errors)) {
        ++m.starts;
        placed = true;
        break;
      }
    }
    // bestStart is 1-based: start index 0 is reported as start 1.
    if (!placed) result.minima.push_back({e.fit.chiSquare, 1, k + 1, e.end, e.fit, e.value});
  }
  // Lower: below the fit from the user's start by more than the chi-square tolerance.
  result.betterMinimumFound = !result.minima.empty() && result.minima.front().chiSquare < fit.chiSquare &&
                              !chiSquaresAgree(result.minima.front().chiSquare, fit.chiSquare);
  return MultistartEnd::kDone;
}

std::string renderMultistart(const MultistartResult& result, int depth) {
  // Values are written for the free parameters only, in result.logic order, two levels below the
  // block.
  const auto values = [&](const ParameterVector& p) {
    std::vector<std::string> v;
    for (int logic : result.logic) v.push_back(jsonNumber(p[logic]));
    return jsonArray(v, depth + 2, false);
  };
  std::vector<std::string> logic, ranges, minima;
  for (size_t j = 0; j < result.logic.size(); ++j) {
    logic.push_back(std::to_string(result.logic[j]));
    ranges.push_back(
        jsonArray({jsonNumber(result.ranges[j].first), jsonNumber(result.ranges[j].second)}, depth + 2, false));
  }
  for (const MultistartMinimum& m : result.minima)
    minima.push_back(JsonObject(depth + 2)
                         .add("chisquare", jsonNumber(m.chiSquare))
                         .add("starts", std::to_string(m.starts))
                         .add("best_start", std::to_string(m.bestStart))
                         .add("end", jsonQuoted(fitEndText(m.end)))
                         .add("values", values(m.value))
                         .str());
  return JsonObject(depth)
      .add("starts", std::to_string(result.requested))
      .add("seed", std::to_string(result.seed))
      .add("finished", std::to_string(result.finished))
      .add("stopped", result.stopped ? "true" : "false")
      .add("failed", std::to_string(result.failed))
      .add("unconverged", std::to_string(result.unconverged))
      .add("logic", jsonArray(logic, depth + 1, false))
      .add("ranges", jsonArray(ranges, depth + 1, false))
      .add("user_start", JsonObject(depth + 1)
                             .add("start_values", values(result.startValues))
                             .add("chisquare", jsonNumber(result.startChiSquare))
                             .add("values", values(result.startFit))
                             .str())
      .add("minima", jsonArray(minima, depth + 1, true))
      .add("better_minimum_found", result.betterMinimumFound ? "true" : "false")
      .str();
}

void reportMultistart(const MultistartResult& result, Console& console) {
  console.line("");
  console.line(ListLine() << "Multistart: fits from" << result.finished << " of" << result.requested
                          << " starts; distinct minima:" << static_cast<int>(result.minima.size()));
  console.line(ListLine() << "Fits failed:" << result.failed << "  did not reach a minimum:" << result.unconverged);
  if (result.stopped) console.line(ListLine() << "Multistart stopped on request: the fits made are kept.");
  // Minima are stored lowest first, so front() below is the lowest.
  for (const MultistartMinimum& m : result.minima)
    console.line(ListLine() << "Minimum chisquare =" << m.chiSquare << " reached from" << m.starts << " starts");
  if (result.betterMinimumFound) {
    console.line(ListLine() << "A lower minimum exists: chisquare" << result.minima.front().chiSquare << " against"
                            << result.startChiSquare << " from the start values.");
    console.line(ListLine() << "The result files now hold the lower minimum; the fit from the start values is kept"
                               " in the fit summary.");
  } else {
    console.line(ListLine() << "No lower minimum than the fit from the start values was found.");
  }
}

}  // namespace talvor
