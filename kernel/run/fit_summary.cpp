/*
 * Builds the fit summary from the kernel and fit state, renders it as JSON text and writes it into
 * the run folder. buildFitSummary resets the summary and fills it from a fresh parameter
 * covariance: parameters, correlations, information criteria and derived constants with their
 * errors. Limits, scan flags and extra blocks are left empty here. They appear in the output only
 * if other code adds them after buildFitSummary, since its reset would erase them.
 * renderFitSummary turns the structure into nested JsonObject and jsonArray text, whose depth
 * arguments set the indentation. writeFitSummary replaces the file and sets `written` only when
 * that succeeds.
 */
#include "kernel/run/fit_summary.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>

#include "kernel/base/console.h"
#include "kernel/base/file_replacement.h"
#include "kernel/base/fixed_format.h"
#include "kernel/base/run_folder.h"
#include "kernel/fit/parameter_covariance.h"
#include "kernel/run/json_text.h"
#include "kernel/run/result_files.h"

namespace talvor {
namespace {

// Marks values that are not available; they are rendered as null.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string number(double v) { return jsonNumber(v); }
std::string number(float v) { return jsonNumber(v); }
std::string quoted(const std::string& s) { return jsonQuoted(s); }
using Object = JsonObject;
std::string array(const std::vector<std::string>& items, int depth, bool multiline) {
  return jsonArray(items, depth, multiline);
}

std::string brief(double v) {
  char buffer[40];
  // Three significant digits in general format, for example 0.000123456 gives "0.000123" and 1e-3
  // gives "0.001".
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 3);
  return std::string(buffer, r.ptr);
}

// A bound's JSON value: a number, the string "not reached", or null for kNone.
std::string bound(const ProfileBound& b) {
  switch (b.kind) {
    case ProfileBound::Kind::kValue:
      return number(b.value);
    case ProfileBound::Kind::kNotReached:
      return "\"not reached\"";
    case ProfileBound::Kind::kNone:
      break;
  }
  return "null";
}

}  // namespace

std::string fitEndText(FitEnd end) {
  switch (end) {
    case FitEnd::kConverged:
      return "converged";
    case FitEnd::kIterationLimit:
      return "iteration limit";
    case FitEnd::kNoImprovement:
      return "no improvement";
    case FitEnd::kDecompositionFailed:
      return "decomposition failure";
    case FitEnd::kBoundsBlocked:
      return "bounds blocked";
    case FitEnd::kStoppedByUser:
    // A user stop, a quit and a fatal end all read "stopped", which is also the result for any
    // value not listed.
    case FitEnd::kQuit:
    case FitEnd::kFatal:
      break;
  }
  return "stopped";
}

bool buildFitSummary(const KernelState& state, const FitState& fit, FitEnd end, ExperimentEvaluator& evaluator,
                     Console& console, FitSummary& summary) {
  // The reset clears limits, blocks and the written flag left from an earlier fit in a reused
  // summary.
  summary = FitSummary{};
  summary.answerFile = trimmed(state.answerFileName);
  summary.end = fitEndText(end);
  summary.chiSquare = fit.chiSquare;
  summary.degreesOfFreedom = fit.degreesOfFreedom;

  for (int e = 1; e <= state.experimentCount; ++e) {
    const ExperimentRecord& ex = state.experiment[e];
    SummaryExperiment s;
    s.experiment = e;
    s.dataFile = ex.dataFileName;
    if (ex.isTimeDomain()) {
      const CurveData& curve = state.curve[ex.timeDomainIndex];
      // Only time-domain experiments get a point count, inclusive of both ends (first 3, last 10
      // gives 8); other experiments keep 0.
      s.points = curve.lastPoint - curve.firstPoint + 1;
    }
    s.chiSquare = fit.localChiSquare[e];
    summary.experiments.push_back(s);
  }

  auto covariance = std::make_unique<ParameterCovariance>();
  // On false, the summary is left partly filled: only its header and experiments are set.
  if (!computeParameterCovariance(state, fit.heldLogic, evaluator, console, *covariance)) return false;
  // Scaled errors are raw errors times the square root of chi-square; for example, a chi-square of
  // 4 doubles them.
  const double scale = std::sqrt(static_cast<double>(fit.chiSquare));
  summary.undetermined = covariance->undetermined;
  summary.sumOfSquares = covariance->sumOfSquares;
  summary.points = covariance->weightedPoints;
  for (int l = 1; l <= state.parameters.count; ++l)
    if (covariance->free[l]) ++summary.freeParameters;
  summary.degreesOfFreedomFree = summary.points - summary.freeParameters;
  // With as many free parameters as points (say 10 and 10) there is no degree of freedom, and the
  // value becomes NaN instead of a division by zero.
  summary.chiSquareFree =
      summary.degreesOfFreedomFree > 0 ? summary.sumOfSquares / summary.degreesOfFreedomFree : kNaN;
  // Sums -0.5·ln w over every point with positive weight, to be handed with the sum of squares to
  // informationCriteria; points with zero or negative weight add nothing.
  double sumLogSigma = 0.0;
  for (int e = 1; e <= state.experimentCount; ++e) {
    const ExperimentRecord& ex = state.experiment[e];
    if (!ex.isTimeDomain()) continue;
    const CurveData& curve = state.curve[ex.timeDomainIndex];
    for (int i = curve.firstPoint; i <= curve.lastPoint; ++i)
      if (curve.points[i].w > 0.0f) sumLogSigma -= 0.5 * std::log(static_cast<double>(curve.points[i].w));
  }
  summary.information =
      informationCriteria(summary.points, summary.freeParameters, summary.sumOfSquares, sumLogSigma);
  summary.predictedDecrease = covariance->predictedDecrease;
  // Convergence is judged only by the predicted decrease, not by the end reason; a NaN decrease
  // compares false and counts as not converged.
  summary.converged = summary.predictedDecrease < kConvergedDecrease;
  const std::string decrease = "predicted further decrease of the sum of weighted squares " +
                               (std::isfinite(summary.predictedDecrease) ? brief(summary.predictedDecrease)
                                                                         : std::string("not available"));
  if (summary.converged) {
    summary.endDetail = decrease + " below " + brief(kConvergedDecrease);
    console.line(ListLine() << "Fit converged");
  } else {
    // kNoImprovement appears as "stalled" in the detail, while `end` keeps "no improvement".
    summary.endDetail = (end == FitEnd::kNoImprovement ? std::string("stalled") : fitEndText(end)) + ", " + decrease;
    console.line(ListLine() << "Fit stopped before a minimum: " << summary.endDetail);
  }

  // Indexed by logic number and NaN for parameters no experiment uses; deriveConstants receives it
  // as the free-energy errors.
  std::array<double, kMaxParameters + 1> energyError{};
  energyError.fill(kNaN);
  for (int l = 1; l <= state.parameters.count; ++l) {
    SummaryParameter p;
    p.logic = l;
    bool used = false;
    bool anyFree = false;
    for (int e = 1; e <= state.experimentCount; ++e) {
      const ExperimentRecord& ex = state.experiment[e];
      bool inExperiment = false;
      // The descriptor and kind come from the first slot met. A parameter counts as fixed only
      // when every slot that uses it has a descriptor with a fix, and a logic number used by no
      // slot is left out.
      for (int j = 1; j <= ex.slotCount(); ++j) {
        if (ex.slots[j].logic != l) continue;
        if (!used) {
          const Descriptor& d = state.parameters.descriptor[ex.slots[j].descriptor];
          p.descriptor = trimmed(d.text());
          p.kind = d.kindName() != nullptr ? d.kindName() : "";
        }
        used = true;
        inExperiment = true;
        anyFree = anyFree || !state.parameters.descriptorHasFix(ex.slots[j].descriptor);
      }
      if (inExperiment) p.experiments.push_back(e);
    }
    if (!used) continue;
    p.fixed = !anyFree;
    p.value = state.parameters.value[l];
    p.standardError = covariance->standardError(l);
    p.standardErrorScaled = p.standardError * scale;
    energyError[l] = p.standardError;
    summary.parameters.push_back(p);
  }

  // Correlation order comes from the covariance's order[1..count]; the diagonal is set to exactly
  // 1 instead of being read back.
  for (int i = 1; i <= covariance->count; ++i) summary.order.push_back(covariance->order[i]);
  for (int a : summary.order) {
    std::vector<double> row;
    for (int b : summary.order) row.push_back(a == b ? 1.0 : covariance->correlation(a, b));
    summary.matrix.push_back(row);
  }
  summary.constants = deriveConstants(state, state.parameters.value, energyError, console);
  // Delta method for Cm = G / m: SE^2 = (var G - 2 Cm cov(G, m) + Cm^2 var m) / m^2.
  for (DerivedConstant& c : summary.constants) {
    if (c.slopeLogic == 0) continue;
    const double m = state.parameters.value[c.slopeLogic];
    c.cm = c.energy / m;
    const int g = c.logic, s = c.slopeLogic;
    // With both determined, the full formula applies, and a negative variance from rounding yields
    // NaN. With one side not free, its variance and covariance drop out: for G fixed, SE =
    // |Cm|·SE(m)/|m|.
    if (covariance->determined[g] && covariance->determined[s]) {
      const double variance =
          (covariance->at(g, g) - 2.0 * c.cm * covariance->at(g, s) + c.cm * c.cm * covariance->at(s, s)) / (m * m);
      c.cmError = variance >= 0.0 ? std::sqrt(variance) : kNaN;
    } else if (covariance->determined[g] && !covariance->free[s]) {
      c.cmError = covariance->standardError(g) / std::fabs(m);
    } else if (covariance->determined[s] && !covariance->free[g]) {
      c.cmError = std::fabs(c.cm) * covariance->standardError(s) / std::fabs(m);
    }
    c.cmErrorScaled = c.cmError * scale;
  }
  return true;
}

std::string renderFitSummary(const FitSummary& summary) {
  Object root(0);
  // The information block repeats points and free_parameters and carries sum_of_squares; fit
  // comparison requires exactly these keys there, along with the top-level chisquare and the
  // experiments' data_file and points.
  root.add("answer_file", quoted(summary.answerFile))
      .add("end", quoted(summary.end))
      .add("chisquare", number(summary.chiSquare))
      .add("degrees_of_freedom", std::to_string(summary.degreesOfFreedom))
      .add("converged", summary.converged ? "true" : "false")
      .add("end_detail", quoted(summary.endDetail))
      .add("predicted_decrease", number(summary.predictedDecrease))
      .add("points", std::to_string(summary.points))
      .add("free_parameters", std::to_string(summary.freeParameters))
      .add("degrees_of_freedom_free", std::to_string(summary.degreesOfFreedomFree))
      .add("chisquare_free", number(summary.chiSquareFree));
  const InformationCriteria& ic = summary.information;
  root.add("information", Object(1)
                              .add("points", std::to_string(ic.points))
                              .add("free_parameters", std::to_string(ic.freeParameters))
                              .add("sum_of_squares", number(summary.sumOfSquares))
                              .add("log_likelihood", number(ic.logLikelihood))
                              .add("aic", number(ic.aic))
                              .add("aicc", number(ic.aicc))
                              .add("bic", number(ic.bic))
                              .str());
  std::vector<std::string> undetermined;
  for (int l : summary.undetermined) undetermined.push_back(std::to_string(l));
  root.add("undetermined", array(undetermined, 1, false));

  std::vector<std::string> items;
  for (const SummaryExperiment& e : summary.experiments)
    items.push_back(Object(2)
                        .add("experiment", std::to_string(e.experiment))
                        .add("data_file", quoted(e.dataFile))
                        .add("points", std::to_string(e.points))
                        .add("chisquare", number(e.chiSquare))
                        .str());
  root.add("experiments", array(items, 1, true));

  items.clear();
  for (const SummaryParameter& p : summary.parameters) {
    std::vector<std::string> used;
    for (int e : p.experiments) used.push_back(std::to_string(e));
    items.push_back(Object(2)
                        .add("logic", std::to_string(p.logic))
                        .add("descriptor", quoted(p.descriptor))
                        .add("kind", p.kind.empty() ? "null" : quoted(p.kind))
                        .add("fixed", p.fixed ? "true" : "false")
                        .add("value", number(p.value))
                        .add("experiments", array(used, 3, false))
                        .add("standard_error", number(p.standardError))
                        .add("standard_error_scaled", number(p.standardErrorScaled))
                        .str());
  }
  root.add("parameters", array(items, 1, true));

  std::vector<std::string> order, rows;
  for (int l : summary.order) order.push_back(std::to_string(l));
  for (const auto& row : summary.matrix) {
    std::vector<std::string> cells;
    for (double v : row) cells.push_back(number(v));
    rows.push_back(array(cells, 3, false));
  }
  root.add("correlation", Object(1).add("order", array(order, 2, false)).add("matrix", array(rows, 2, true)).str());

  items.clear();
  const double scale = std::sqrt(static_cast<double>(summary.chiSquare));
  for (const DerivedConstant& c : summary.constants) {
    // Limits of the constant: the scanned free energy's limits carried through K(G), which
    // rises with G, so that Kd's lower limit comes from K's upper one.
    std::vector<std::string> limits;
    // Both the specified levels and the standard profile limits are carried over, each matched to
    // this constant by logic number.
    for (const std::vector<SummaryLimit>* list : {&summary.limits, &summary.profileLimits}) {
      for (const SummaryLimit& l : *list) {
        if (l.logic != c.logic) continue;
        ProfileBound kLower = l.limits.lower, kUpper = l.limits.upper;
        for (ProfileBound* b : {&kLower, &kUpper})
          if (b->kind == ProfileBound::Kind::kValue) b->value = constantAtEnergy(c, b->value);
        // Only numeric bounds are transformed. K limits [2, 8] give Kd limits [0.125, 0.5], and a
        // K upper "not reached" becomes the Kd lower "not reached".
        ProfileBound kdLower = kUpper, kdUpper = kLower;
        for (ProfileBound* b : {&kdLower, &kdUpper})
          if (b->kind == ProfileBound::Kind::kValue) b->value = 1.0 / b->value;
        Object o(3);
        o.add("p", number(l.confidence));
        // sigma is written only for the standard profile limits, whose basis it names.
        if (!l.sigma.empty()) o.add("sigma", quoted(l.sigma));
        o.add("K_unit_lower", bound(kLower)).add("K_unit_upper", bound(kUpper));
        o.add("Kd_unit_lower", c.hasKd ? bound(kdLower) : "null").add("Kd_unit_upper", c.hasKd ? bound(kdUpper) : "null");
        limits.push_back(o.str());
      }
    }
    Object o(2);
    o.add("logic", std::to_string(c.logic))
        .add("experiment", std::to_string(c.experiment))
        .add("species", std::to_string(c.species))
        .add("units", number(c.units))
        .add("temperature", number(static_cast<float>(c.temperature)))
        .add("K", number(c.k))
        .add("K_unit", number(c.kUnit))
        .add("unit", quoted(c.unit))
        .add("Kd_unit", c.hasKd ? number(c.kdUnit) : "null")
        .add("standard_error", Object(3)
                                   .add("K", number(c.kError))
                                   .add("K_unit", number(c.kUnitError))
                                   .add("Kd_unit", c.hasKd ? number(c.kdUnitError) : "null")
                                   .str())
        .add("standard_error_scaled", Object(3)
                                          .add("K", number(c.kError * scale))
                                          .add("K_unit", number(c.kUnitError * scale))
                                          .add("Kd_unit", c.hasKd ? number(c.kdUnitError * scale) : "null")
                                          .str());
    // The limits key is written only when some limit matches this constant's logic number.
    if (!limits.empty()) o.add("limits", array(limits, 3, true));
    // A Cm block is written only for constants linked to a slope parameter.
    if (c.slopeLogic != 0)
      o.add("Cm", Object(3)
                      .add("slope_logic", std::to_string(c.slopeLogic))
                      .add("value", number(c.cm))
                      .add("standard_error", number(c.cmError))
                      .add("standard_error_scaled", number(c.cmErrorScaled))
                      .str());
    items.push_back(o.str());
  }
  root.add("constants", array(items, 1, true));

  const auto limitItems = [&](const std::vector<SummaryLimit>& list) {
    std::vector<std::string> out;
    for (const SummaryLimit& l : list) {
      Object o(2);
      o.add("logic", std::to_string(l.logic));
      // Specified levels use the key "p", while standard profile limits use "confidence" plus
      // "sigma", following whether SummaryLimit.sigma is empty.
      if (l.sigma.empty()) {
        o.add("p", number(l.confidence));
      } else {
        o.add("confidence", number(l.confidence)).add("sigma", quoted(l.sigma));
      }
      o.add("level", number(static_cast<float>(l.level)))
          .add("lower", bound(l.limits.lower))
          .add("upper", bound(l.limits.upper))
          .add("lower_coarse", l.limits.lower.coarse ? "true" : "false")
          .add("upper_coarse", l.limits.upper.coarse ? "true" : "false");
      out.push_back(o.str());
    }
    return out;
  };
  if (!summary.limits.empty()) root.add("limits", array(limitItems(summary.limits), 1, true));
  if (!summary.profileLimits.empty()) root.add("profile_limits", array(limitItems(summary.profileLimits), 1, true));
  // scan_stopped is written only when it is true, so readers must treat a missing key as false.
  if (summary.scanStopped) root.add("scan_stopped", "true");
  if (!summary.scanFailedPoints.empty()) {
    items.clear();
    for (const SummaryFailedPoints& f : summary.scanFailedPoints) {
      std::vector<std::string> values;
      for (float v : f.values) values.push_back(number(v));
      items.push_back(Object(2).add("logic", std::to_string(f.logic)).add("values", array(values, 3, false)).str());
    }
    root.add("scan_failed_points", array(items, 1, true));
  }
  // Extra blocks come last, in the order they were added, with their JSON text inserted as given.
  for (const auto& [key, json] : summary.blocks) root.add(key, json);
  return root.str() + "\n";
}

bool writeFitSummary(const KernelState& state, FitSummary& summary, Console& console) {
  const std::string name = DerivedFileName(state.answerFileName, "json", console);
  std::string error;
  // The file name is the answer-file stem with extension json, trimmed and resolved in the run
  // folder; the Regenerable durability fits a file that is rebuilt from the run.
  if (!replaceFile(inRunFolder(state.folder, std::string(trimmed(name))), renderFitSummary(summary),
                   Durability::kRegenerable, error)) {
    console.errorLine(ListLine() << "Error in writing fit summary file " << trimmed(name));
    console.errorLine(ListLine() << error);
    return false;
  }
  summary.written = true;
  return true;
}

}  // namespace talvor
