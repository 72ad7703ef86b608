/*
 * Runs the Monte Carlo refits and turns them into intervals, JSON, a sample file and console
 * lines. runMonteCarlo first evaluates the best fit once per equilibrium experiment, keeping its
 * curve and weighted standardised residuals. Each refit job then rewrites a copy's data points
 * from these bases, with noise from a generator started from the seed and the sample index, and
 * refits from the best parameters. Each job writes only its own slot of a sample vector. After the
 * pool ends, only finished samples are sorted into failed, unconverged and at-minimum, and only
 * the last feed the intervals.
 */
#include "kernel/run/monte_carlo.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "kernel/base/console.h"
#include "kernel/base/fixed_format.h"
#include "kernel/model/derived_constants.h"
#include "kernel/run/fit_summary.h"
#include "kernel/run/json_text.h"
#include "kernel/run/model_evaluator.h"
#include "kernel/run/refit_pool.h"
#include "kernel/run/simulation.h"

namespace talvor {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The damping each refit starts with, set fresh in every sample's FitState.
constexpr float kRefitDamping = 0.01f;

// RAN1 starts from (54773 - idum) mod 259200, so only 259200 starts differ: sample i takes the
// seed's start plus i, which keeps the samples of one seed apart for up to that many samples.
constexpr int64_t kGeneratorStarts = 259200;

uint64_t splitMix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// The result lies in 1..kGeneratorStarts and the job negates it for idum. For example, base 259199
// with sample 2 gives (259201 mod 259200) + 1 = 2. The seed is cast to uint32_t first, so a
// negative seed is mixed as its 32-bit pattern.
int32_t sampleStart(int32_t seed, int sample) {
  const int64_t base = static_cast<int64_t>(splitMix(static_cast<uint32_t>(seed)) % kGeneratorStarts);
  return static_cast<int32_t>((base + sample) % kGeneratorStarts) + 1;
}

// The refit ended where no step lowers the chi-square: converged, or no trial step accepted.
bool atMinimum(FitEnd end) { return end == FitEnd::kConverged || end == FitEnd::kNoImprovement; }

// The best fit's curve and standardised residuals of one equilibrium experiment.
struct ExperimentBase {
  int experiment = 0;
  int curve = 0;
  ModelValues model{};
  std::vector<float> residuals;  // (y - model) sqrt(w) of the weighted points
};

}  // namespace

// For example, with four sorted values and p = 0.5: h = 1.5, lo = 1, and the result is sorted[1] +
// 0.5 (sorted[2] - sorted[1]). At p = 1, lo + 1 equals the size, so the last value is returned.
// The empty check must come first, because size() - 1 would wrap.
double percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return kNaN;
  const double h = p * static_cast<double>(sorted.size() - 1);
  const size_t lo = static_cast<size_t>(std::floor(h));
  if (lo + 1 >= sorted.size()) return sorted.back();
  return sorted[lo] + (h - static_cast<double>(lo)) * (sorted[lo + 1] - sorted[lo]);
}

PercentileInterval percentileInterval(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {percentile(values, 0.5), percentile(values, 0.15865), percentile(values, 0.84135), percentile(values, 0.025),
          percentile(values, 0.975)};
}

const char* monteCarloMethodName(MonteCarloMethod method) {
  return method == MonteCarloMethod::kResiduals ? "residuals" : "parametric";
}

MonteCarloEnd runMonteCarlo(KernelState& state, const MonteCarloRequest& request, const FitSummary& summary,
                            Console& console, IterationCallback* callback, int workers, MonteCarloResult& result,
                            const std::function<void(int, int)>& progress) {
  result = MonteCarloResult{};
  result.method = request.method;
  result.requested = request.samples;
  result.seed = request.seed;
  // Each free parameter's logic number appears once, in summary order. This order fixes the order
  // of every sample's values and of the sample file's columns.
  for (const SummaryParameter& p : summary.parameters)
    if (!p.fixed && std::find(result.logic.begin(), result.logic.end(), p.logic) == result.logic.end())
      result.logic.push_back(p.logic);

  // The best parameters and boundsP2 are copied before any refit, so every sample starts from the
  // same point and the state can be restored afterwards.
  const ParameterVector best = state.parameters.value;
  const float startBoundsP2 = state.boundsP2;
  std::vector<ExperimentBase> bases;
  {
    EquilibriumEvaluator evaluator(state, console);
    for (int e = 1; e <= state.experimentCount; ++e) {
      const ExperimentRecord& ex = state.experiment[e];
      if (!ex.isEquilibrium()) continue;
      ExperimentBase base;
      base.experiment = e;
      base.curve = ex.timeDomainIndex;
      // The best fit is evaluated on the caller's console, so a failure here ends the run before
      // any refit. Only points with positive weight give a residual.
      if (!evaluator.evaluate(e, best, base.model)) return MonteCarloEnd::kFatal;
      const CurveData& curve = state.curve[base.curve];
      for (int i = curve.firstPoint; i <= curve.lastPoint; ++i)
        if (curve.points[i].w > 0.0f)
          base.residuals.push_back((curve.points[i].y - base.model[i]) * std::sqrt(curve.points[i].w));
      bases.push_back(std::move(base));
    }
  }

  // A negative sample count gives no slots.
  std::vector<MonteCarloSample> samples(static_cast<size_t>(std::max(request.samples, 0)));
  const RefitJob job = [&](int k, KernelState& copy, EquilibriumEvaluator& evaluator, IterationCallback& fitCallback,
                           Console& silent) {
    Ran1State ran;
    GasdevState gauss;
    // Negating the start makes the first RAN1 call start the generator there, so the draws depend
    // on the seed and k alone.
    int32_t idum = -sampleStart(request.seed, k);
    RAN1(idum, ran);
    for (const ExperimentBase& base : bases) {
      CurveData& curve = copy.curve[base.curve];
      const int n = static_cast<int>(base.residuals.size());
      // Points with zero or negative weight keep their data. Each weighted point becomes the model
      // plus a deviate scaled by 1/sqrt(w), so a standardised residual r comes back as r times the
      // point's standard deviation.
      for (int i = curve.firstPoint; i <= curve.lastPoint; ++i) {
        DataPoint& point = curve.points[i];
        if (point.w <= 0.0f) continue;
        float deviate = 0.0f;
        if (request.method == MonteCarloMethod::kParametric) {
          deviate = GASDEV(idum, ran, gauss);
        } else {
          // Draws a residual index uniformly from the experiment's own residuals. The min keeps j
          // at n - 1 when the product reaches n.
          const int j = std::min(n - 1, static_cast<int>(RAN1(idum, ran) * static_cast<float>(n)));
          deviate = base.residuals[static_cast<size_t>(j)];
        }
        point.y = base.model[i] + deviate / std::sqrt(point.w);
      }
    }
    // Reset on the copy, so the refit starts from the best fit whatever the copy held before.
    copy.parameters.value = best;
    copy.boundsP2 = startBoundsP2;
    FitState fit;
    fit.flamde = kRefitDamping;
    const FitOutcome outcome = Fit(copy, fit, evaluator, silent, &fitCallback);
    MonteCarloSample& sample = samples[static_cast<size_t>(k)];
    sample.index = k + 1;
    sample.end = outcome.end;
    sample.chiSquare = fit.chiSquare;
    // Read from the copy after the fit, in result.logic order.
    for (int logic : result.logic) sample.values.push_back(copy.parameters.value[logic]);
  };
  std::vector<char> done;
  // done[k] marks the samples the pool finished. A stop leaves the rest unmarked, and those are
  // skipped below.
  const RefitPoolEnd end = runRefitPool(state, request.samples, workers, job, done, callback, progress);
  // The best fit is put back whatever the pool left in the state.
  state.parameters.value = best;
  if (end == RefitPoolEnd::kQuit) {
    console.line(ListLine() << "Aborting GLOBAL KERNEL without saving results...");
    return MonteCarloEnd::kQuit;
  }
  result.stopped = end == RefitPoolEnd::kStopped;

  std::vector<std::vector<double>> values(result.logic.size());
  std::vector<std::vector<double>> constants(summary.constants.size()), inverses(summary.constants.size());
  // A fatal end or a non-finite chi-square counts as failed and is dropped. The rest are kept for
  // the sample file, but only those at a minimum feed the intervals.
  for (size_t k = 0; k < samples.size(); ++k) {
    if (!done[k]) continue;
    const MonteCarloSample& sample = samples[k];
    if (sample.end == FitEnd::kFatal || !std::isfinite(sample.chiSquare)) {
      ++result.failed;
      continue;
    }
    result.samples.push_back(sample);
    if (!atMinimum(sample.end)) {
      ++result.unconverged;
      continue;
    }
    for (size_t j = 0; j < result.logic.size(); ++j) values[j].push_back(sample.values[j]);
    for (size_t c = 0; c < summary.constants.size(); ++c) {
      // A constant whose parameter is not among the free logic numbers has no sampled values and
      // is skipped.
      const auto at = std::find(result.logic.begin(), result.logic.end(), summary.constants[c].logic);
      if (at == result.logic.end()) continue;
      const double k =
          constantAtEnergy(summary.constants[c], sample.values[static_cast<size_t>(at - result.logic.begin())]);
      constants[c].push_back(k);
      // The Kd interval is taken from the per-sample reciprocals, each sorted on its own.
      inverses[c].push_back(1.0 / k);
    }
  }
  for (size_t j = 0; j < result.logic.size(); ++j) {
    std::string name;
    for (const SummaryParameter& p : summary.parameters)
      if (p.logic == result.logic[j]) name = p.descriptor;
    // A parameter with no samples at a minimum still gets an entry, with NaN throughout.
    result.parameters.push_back({result.logic[j], name, 0, 0, percentileInterval(values[j])});
  }
  for (size_t c = 0; c < summary.constants.size(); ++c) {
    // Unlike parameters, a constant with no values is left out entirely.
    if (constants[c].empty()) continue;
    const DerivedConstant& d = summary.constants[c];
    result.constants.push_back({d.logic, "K_unit", d.experiment, d.species, percentileInterval(constants[c])});
    if (d.hasKd)
      result.constants.push_back({d.logic, "Kd_unit", d.experiment, d.species, percentileInterval(inverses[c])});
  }
  return MonteCarloEnd::kDone;
}

std::string renderMonteCarlo(const MonteCarloResult& result, int depth) {
  // Builds one JSON array per list, nested one level below the block. Experiment and species are
  // written only when the experiment is nonzero, that is, for constants.
  const auto items = [&](const std::vector<MonteCarloQuantity>& list, const char* nameKey) {
    std::vector<std::string> out;
    for (const MonteCarloQuantity& q : list) {
      JsonObject o(depth + 2);
      o.add("logic", std::to_string(q.logic));
      if (q.experiment != 0)
        o.add("experiment", std::to_string(q.experiment)).add("species", std::to_string(q.species));
      out.push_back(o.add(nameKey, jsonQuoted(q.name))
                        .add("median", jsonNumber(q.interval.median))
                        .add("lower_68", jsonNumber(q.interval.lower68))
                        .add("upper_68", jsonNumber(q.interval.upper68))
                        .add("lower_95", jsonNumber(q.interval.lower95))
                        .add("upper_95", jsonNumber(q.interval.upper95))
                        .str());
    }
    return jsonArray(out, depth + 1, true);
  };
  return JsonObject(depth)
      .add("method", jsonQuoted(monteCarloMethodName(result.method)))
      .add("requested", std::to_string(result.requested))
      .add("samples", std::to_string(result.samples.size() + static_cast<size_t>(result.failed)))
      .add("seed", std::to_string(result.seed))
      .add("stopped", result.stopped ? "true" : "false")
      .add("failed", std::to_string(result.failed))
      .add("unconverged", std::to_string(result.unconverged))
      .add("parameters", items(result.parameters, "descriptor"))
      .add("constants", items(result.constants, "quantity"))
      .str();
}

std::string monteCarloFileText(const MonteCarloResult& result) {
  // The columns are the sample number, 1 when the refit ended at a minimum, the chi-square, then
  // one column per free logic number.
  std::string text = "# sample at_minimum chisquare";
  for (int logic : result.logic) text += " " + std::to_string(logic);
  text += "\n";
  for (const MonteCarloSample& s : result.samples) {
    text += std::to_string(s.index) + (atMinimum(s.end) ? " 1 " : " 0 ") + jsonNumber(s.chiSquare);
    for (float v : s.values) text += " " + jsonNumber(v);
    text += "\n";
  }
  return text;
}

void reportMonteCarlo(const MonteCarloResult& result, Console& console) {
  console.line("");
  // The count shown leaves out failed refits, which are reported on the next line.
  console.line(ListLine() << "Monte Carlo intervals (" << monteCarloMethodName(result.method) << "), samples refitted:"
                          << static_cast<int>(result.samples.size()) << " of" << result.requested);
  console.line(ListLine() << "Refits failed:" << result.failed << "  did not reach a minimum:" << result.unconverged);
  if (result.stopped) console.line(ListLine() << "Monte Carlo stopped on request: the samples made are kept.");
  const auto show = [&](const MonteCarloQuantity& q) {
    const PercentileInterval& i = q.interval;
    const std::string where =
        q.experiment == 0 ? ""
                          : " experiment " + std::to_string(q.experiment) + " species " + std::to_string(q.species);
    console.line(ListLine() << "logic #" << q.logic << " " + q.name + where << " median =" << i.median
                            << " 68.3 %:" << i.lower68 << i.upper68 << " 95 %:" << i.lower95 << i.upper95);
  };
  for (const MonteCarloQuantity& q : result.parameters) show(q);
  for (const MonteCarloQuantity& q : result.constants) show(q);
}

}  // namespace talvor
