/*
 * Writes the model-curve file: for each equilibrium experiment that has a data curve, it samples
 * the model over the span of the data's abscissae and writes one row per abscissa holding the
 * signal and the shares of species. writeModelCurveFile prepares the experiment, turns the
 * parameter values into energies, picks the abscissae with modelCurveAbscissae and asks an
 * ExperimentCurve for each row. ExperimentCurve::at recomputes the effective energies in double,
 * solves the element balances with solveBalances, starting from the previous abscissa's solution
 * through a BalanceStart, and then computes the observable. The text of all experiments is built
 * in memory and written in one replacement at the end.
 */
#include "kernel/run/model_curve_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "kernel/base/console.h"
#include "kernel/base/file_replacement.h"
#include "kernel/base/fixed_format.h"
#include "kernel/base/run_folder.h"
#include "kernel/model/equilibrium_model.h"
#include "kernel/model/speciation_solver.h"
#include "kernel/run/result_files.h"

namespace talvor {

namespace {

// The constants of the single-precision model, in double.
constexpr double kGasConstant = 0.00199;
constexpr double kInverseGasConstant = 503.2206;
constexpr double kPressureVolumeFactor = 77.397;
// Newton steps allowed per abscissa before a solution counts as unsettled.
constexpr int kBalanceIterationLimit = 200;
// At x = 0 of a titration the titrant's total is 0 and every share of it, and a signal weighed by
// it, is 0 / 0: the curve shows the limit, taken at this fraction of the smallest positive
// abscissa.
constexpr double kZeroLimitFactor = 1e-9;
// Width of each right-aligned column; text at least this wide gets one leading blank instead, so
// columns stay apart. For example "x" gets 17 blanks.
constexpr int kColumnWidth = 18;

std::string trimmedText(std::string_view text) { return std::string(trimmed(text)); }

std::string column(const std::string& text) {
  return text.size() >= kColumnWidth ? " " + text : std::string(kColumnWidth - text.size(), ' ') + text;
}

// Ten significant digits in exponent form, independent of the locale, laid into a column at the
// end of `text` without a string of its own: the file holds thousands of them.
void appendNumber(std::string& text, double value) {
  char buffer[40];
  // Nine digits after the point give ten significant digits: 1.5 becomes "1.500000000e+00",
  // fifteen characters, padded with three blanks.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 9);
  const size_t length = static_cast<size_t>(result.ptr - buffer);
  text.append(length >= kColumnWidth ? 1 : kColumnWidth - length, ' ');
  text.append(buffer, length);
}

std::string coefficientText(float value) {
  // Whole coefficients print as integers and others in their shortest form: 2 gives "2" and 0.5
  // gives "0.5".
  if (value == std::floor(value)) return std::to_string(static_cast<int>(value));
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

using DoubleRow = std::array<double, kMaxIsomers + 1>;

// The Boltzmann average over the isomers, as in the single-precision model.
double isomerAverage(int isomers, const DoubleRow& energy, double rt, DoubleRow& fraction) {
  // With no isomers the result is 0 and fraction is left as it was.
  if (isomers < 1) return 0.0;
  // Subtracting the largest energy keeps every exponent at or below 0, so the largest weight is 1
  // and none can overflow; the common factor cancels in the shares. With rt 1 and energies 2 and 1
  // the weights are 1 and 0.368, the shares 0.731 and 0.269, and the effective energy 1.731.
  double largest = energy[1];
  for (int k = 2; k <= isomers; ++k) largest = std::max(largest, energy[k]);
  DoubleRow weight{};
  double sum = 0.0;
  for (int k = 1; k <= isomers; ++k) {
    weight[k] = std::exp((energy[k] - largest) / rt);
    sum += weight[k];
  }
  double effective = 0.0;
  for (int k = 1; k <= isomers; ++k) {
    fraction[k] = weight[k] / sum;
    effective += fraction[k] * energy[k];
  }
  return effective;
}

// Conditions at one abscissa. at() copies the experiment's base, and effectiveEnergies sets the
// titrant's total or the temperature in that copy.
struct DoubleConditions {
  ExperimentType type = ExperimentType::kProt;
  std::array<double, kMaxElements + 1> total{};  // mol/L
  double referenceTemperature = 0.0;
  double temperature = 0.0;
  double rt = 0.0;
  double pv = 0.0;
  double scale = 1.0;
};

// For each species, the effective energy and the isomer shares behind it, indexed from 1 like the
// model.
struct DoubleEnergies {
  std::array<double, kMaxSpecies + 1> effective{};
  std::array<DoubleRow, kMaxSpecies + 1> fraction{};
};

// The effective energies and isomer shares at abscissa x: the single-precision model's rules,
// every operation in double.
void effectiveEnergies(const ModelDefinition& model, const SpeciesEnergies& e, double x, DoubleConditions& c,
                       DoubleEnergies& out) {
  const int nfe = model.freeEnergySpecies;
  // Single-isomer species hold the whole share in isomer 1; other shares are set only when an
  // average is taken.
  for (int s = 1; s <= model.species; ++s)
    if (model.entry[s].isomers == 1) out.fraction[s][1] = 1.0;
  DoubleRow g{};
  // Fills g with one term per isomer and returns their Boltzmann average, storing the shares for
  // species s.
  const auto average = [&](int s, auto term) {
    const int n = model.entry[s].isomers;
    for (int k = 1; k <= n; ++k) g[k] = term(k);
    return isomerAverage(n, g, c.rt, out.fraction[s]);
  };
  switch (c.type) {
    case ExperimentType::kProt:
    case ExperimentType::kLig1:
    case ExperimentType::kLig2: {
      // The titrant is element 1, 2 or 3 for prot, lig1 or lig2, and its total at x is x converted
      // by the scale to mol/L.
      const int element = c.type == ExperimentType::kProt ? 1 : c.type == ExperimentType::kLig1 ? 2 : 3;
      c.total[element] = x * c.scale;
      // A non-zero single energy takes precedence; only species whose single energy is zero use
      // the isomer average. The same choice repeats in every case below.
      for (int s = 1; s <= nfe; ++s)
        out.effective[s] = e.singleEnergy[s] != 0.0f ? e.singleEnergy[s]
                                                     : average(s, [&](int k) { return double(e.isomerEnergy[s][k]); });
      return;
    }
    case ExperimentType::kPres: {
      // Each energy falls by x times the species' volume times rt/pv; the single-energy form uses
      // the volume of isomer 1.
      const double factor = c.rt / c.pv;
      for (int s = 1; s <= nfe; ++s)
        out.effective[s] = e.singleEnergy[s] != 0.0f
                               ? e.singleEnergy[s] - x * e.volume[s][1] * factor
                               : average(s, [&](int k) { return e.isomerEnergy[s][k] - x * e.volume[s][k] * factor; });
      return;
    }
    case ExperimentType::kFold: {
      // u is the species treated as two-state: two before the last species when element 3 has a
      // total, one before it when element 2 has one, otherwise the last species.
      const int u = c.total[3] != 0.0 ? model.species - 2 : c.total[2] != 0.0 ? model.species - 1 : model.species;
      const auto complexEnergy = [&](int s) {
        if (e.singleEnergy[s] != 0.0f) return e.singleEnergy[s] - e.slope[s][1] * x;
        const int n = model.entry[s].isomers;
        if (n <= 1) return e.isomerEnergy[s][1] - e.slope[s][1] * x;
        return average(s, [&](int k) { return e.isomerEnergy[s][k] - e.slope[s][k] * x; });
      };
      // Without a two-state u, the energies simply follow their slopes in x.
      if (u < 1 || model.entry[u].isomers <= 1) {
        for (int s = 1; s <= nfe; ++s) out.effective[s] = complexEnergy(s);
        return;
      }
      const double gu = e.isomerEnergy[u][1] - e.slope[u][1] * x;
      // The two shares of u are logistic in gu/rt and sum to 1; at gu = 0 each is 0.5.
      out.fraction[u][1] = 1.0 / (1.0 + std::exp(-gu / c.rt));
      out.fraction[u][2] = 1.0 / (1.0 + std::exp(gu / c.rt));
      out.effective[u] = gu;
      // Every energy is shifted by minus gu times the share of u's second state, so it is
      // unchanged when that share is 0.
      for (int s = 1; s <= nfe; ++s) out.effective[s] = complexEnergy(s) - gu * (1.0 - out.fraction[u][1]);
      return;
    }
    case ExperimentType::kTemp: {
      c.temperature = x;
      // As x departs from the reference temperature, each energy moves linearly from its own value
      // toward the enthalpy term; at x equal to the reference the ratio is 1 and the energy is
      // unchanged.
      const double ratio = x / c.referenceTemperature;
      for (int s = 1; s <= nfe; ++s)
        out.effective[s] =
            e.singleEnergy[s] != 0.0f
                ? e.singleEnergy[s] * ratio + e.enthalpy[s][1] * (1.0 - ratio)
                : average(s, [&](int k) { return e.isomerEnergy[s][k] * ratio + e.enthalpy[s][k] * (1.0 - ratio); });
      return;
    }
  }
}

using SpeciesAmounts = std::array<double, kMaxSpecies + 1>;

// Minimises the dual function Phi(pi) = sum_i x_i - sum_j b_j pi_j, x_i = exp(-g_i + sum_j a_ij
// pi_j), by Newton steps halved while Phi rises, until every balance sum_i a_ij x_i = b_j holds
// to kModelCurveBalanceTolerance relative. Elements with b_j = 0 are left out and the species
// holding them get 0. The single-precision solver supplies the start.
// The element potentials of the last abscissa's solution, the start of the next abscissa's:
// the curve's abscissae are in order, and neighbours' equilibria lie close together.
struct BalanceStart {
  bool valid = false;
  std::array<int, kMaxElements + 1> used{};
  std::array<double, kMaxElements + 1> pi{};
};

bool solveBalances(const ModelDefinition& model, const std::array<double, kMaxSpecies + 1>& g,
                   const std::array<double, kMaxElements + 1>& b, SpeciesAmounts& amount, BalanceStart& previous) {
  const int n = model.species;
  const int elements = model.presentElements;
  const int complexes = n - elements;
  // used maps solver elements to model elements with a positive total, and m counts them. Totals
  // 1e-6, 0 and 2e-6 give m = 2, used[1] = 1 and used[2] = 3.
  std::array<int, kMaxElements + 1> used{};  // solver element -> model element
  int m = 0;
  for (int j = 1; j <= elements; ++j)
    if (b[j] > 0.0) used[++m] = j;
  // A species holding any element whose total is not positive cannot form, so it stays out of the
  // solve with amount 0.
  std::array<bool, kMaxSpecies + 1> present{};
  for (int i = 1; i <= n; ++i) {
    present[i] = true;
    for (int j = 1; j <= elements; ++j)
      if (model.entry[i].coefficient[j] > 0.0f && !(b[j] > 0.0)) present[i] = false;
  }
  amount.fill(0.0);
  // With no element present every amount is 0, and the result counts as settled.
  if (m == 0) return true;

  SpeciationProblem problem;
  // Rows are renumbered to present species only; index maps each one back to its model species.
  std::array<int, kMaxSpecies + 1> index{};  // solver species -> model species
  int ns = 0;
  for (int i = 1; i <= n; ++i) {
    if (!present[i]) continue;
    index[++ns] = i;
    problem.potential[ns] = static_cast<float>(g[i]);
    for (int j = 1; j <= m; ++j) problem.coefficient[ns][j] = model.entry[i].coefficient[used[j]];
    // The free species of element used[j] is model species complexes + used[j], and its start
    // amount is that element's total.
    for (int j = 1; j <= m; ++j)
      if (i == complexes + used[j]) problem.start[ns] = static_cast<float>(b[used[j]]);
  }
  problem.species = ns;
  problem.elements = m;
  // Without the neighbour's solution, or when Newton fails from it, the single-precision solver
  // supplies the start.
  const auto coldStart = [&](std::array<double, kMaxElements + 1>& pi) {
    std::array<float, kMaxSpecies + 1> start{};
    SpeciationStart warm;
    solveSpeciation(problem, start, warm);
    for (int j = 1; j <= m; ++j) {
      if (warm.valid) {
        pi[j] = warm.potential[j];
      } else {
        // The free species of an element has potential 0: ln x = pi.
        double x = 0.0;
        for (int s = 1; s <= ns; ++s)
          if (index[s] == complexes + used[j]) x = start[s];
        pi[j] = std::log(x > 0.0 ? x : b[used[j]]);
      }
    }
  };

  SpeciesAmounts x{};
  // Fills out with x_s = exp(-g + sum a pi) and returns Phi at p.
  const auto evaluate = [&](const std::array<double, kMaxElements + 1>& p, SpeciesAmounts& out) {
    double phi = 0.0;
    for (int s = 1; s <= ns; ++s) {
      double e = -g[index[s]];
      for (int j = 1; j <= m; ++j) e += problem.coefficient[s][j] * p[j];
      out[s] = std::exp(e);
      phi += out[s];
    }
    for (int j = 1; j <= m; ++j) phi -= b[used[j]] * p[j];
    return phi;
  };
  // Newton steps halved while Phi rises: kSettled, kUnsettled (the iteration limit, x as reached)
  // or kFailed (no usable step, x is not kept).
  enum class Newton { kSettled, kUnsettled, kFailed };
  const auto newton = [&](std::array<double, kMaxElements + 1>& pi) {
    double phi = evaluate(pi, x);
    for (int iter = 0; iter < kBalanceIterationLimit && std::isfinite(phi); ++iter) {
      std::array<double, kMaxElements + 1> f{};
      std::array<std::array<double, kMaxElements + 1>, kMaxElements + 1> jac{};
      // F is each element's imbalance, sum a x minus b; jac accumulates sum a_j a_k x, the
      // derivative of F and the Hessian of Phi.
      for (int j = 1; j <= m; ++j) f[j] = -b[used[j]];
      for (int s = 1; s <= ns; ++s)
        for (int j = 1; j <= m; ++j) {
          const double ax = problem.coefficient[s][j] * x[s];
          f[j] += ax;
          for (int k = 1; k <= m; ++k) jac[j][k] += ax * problem.coefficient[s][k];
        }
      double worst = 0.0;
      // The solve is settled when the worst relative imbalance |F_j| / b_j is within the
      // tolerance; b_j is positive for every used element, so the division is defined.
      for (int j = 1; j <= m; ++j) worst = std::max(worst, std::fabs(f[j]) / b[used[j]]);
      if (worst <= kModelCurveBalanceTolerance) return Newton::kSettled;
      // Gaussian elimination with partial pivoting on the m x m system J step = -F.
      std::array<double, kMaxElements + 1> step{};
      for (int j = 1; j <= m; ++j) step[j] = -f[j];
      for (int col = 1; col <= m; ++col) {
        int pivot = col;
        for (int r = col + 1; r <= m; ++r)
          if (std::fabs(jac[r][col]) > std::fabs(jac[pivot][col])) pivot = r;
        // A zero pivot leaves no unique step, and the attempt fails.
        if (jac[pivot][col] == 0.0) return Newton::kFailed;
        std::swap(jac[pivot], jac[col]);
        std::swap(step[pivot], step[col]);
        for (int r = col + 1; r <= m; ++r) {
          const double factor = jac[r][col] / jac[col][col];
          for (int k = col; k <= m; ++k) jac[r][k] -= factor * jac[col][k];
          step[r] -= factor * step[col];
        }
      }
      for (int col = m; col >= 1; --col) {
        for (int k = col + 1; k <= m; ++k) step[col] -= jac[col][k] * step[k];
        step[col] /= jac[col][col];
      }
      double largest = 0.0;
      for (int j = 1; j <= m; ++j) largest = std::max(largest, std::fabs(step[j]));
      // No component of the first trial step may exceed 4: a largest component of 10 gives length
      // 0.4.
      double length = largest > 4.0 ? 4.0 / largest : 1.0;
      std::array<double, kMaxElements + 1> trial{};
      SpeciesAmounts xTrial{};
      double phiTrial = 0.0;
      for (;;) {
        for (int j = 1; j <= m; ++j) trial[j] = pi[j] + length * step[j];
        phiTrial = evaluate(trial, xTrial);
        // Near the minimum Phi is flat to rounding: a full step is then taken as it is.
        if (std::isfinite(phiTrial) && (phiTrial <= phi + 1e-14 * std::fabs(phi) || length == 1.0)) break;
        length *= 0.5;
        // Halving from a full step falls below 1e-12 after forty halvings, and the attempt then
        // fails.
        if (length < 1e-12) return Newton::kFailed;
      }
      pi = trial;
      x = xTrial;
      phi = phiTrial;
    }
    return Newton::kUnsettled;
  };

  std::array<double, kMaxElements + 1> pi{};
  Newton end = Newton::kFailed;
  // The previous abscissa's potentials are reused only when the same elements are in the solve,
  // since pi is indexed by solver element.
  if (previous.valid && previous.used == used) {
    pi = previous.pi;
    end = newton(pi);
  }
  // With no warm start, or one that did not settle, the solve starts again from the cold start.
  if (end != Newton::kSettled) {
    coldStart(pi);
    end = newton(pi);
  }
  // pi is kept even when unsettled, but only a settled solution is offered as the next warm start.
  previous.valid = end == Newton::kSettled;
  previous.used = used;
  previous.pi = pi;
  // A failure leaves every amount 0 and returns false; an unsettled solve keeps the amounts as
  // reached but also returns false, so the row counts as unsettled.
  if (end == Newton::kFailed) return false;
  for (int s = 1; s <= ns; ++s) amount[index[s]] = x[s];
  return end == Newton::kSettled;
}

struct CurveRow {
  double signal = 0.0;
  std::vector<double> fractions;
  // Two-state rows never solve balances, so they stay settled.
  bool settled = true;
};

// The columns of fractions: per element e with a non-zero total somewhere, every species i with
// a_e(i) > 0, headed "element:formula".
struct FractionColumn {
  int element = 0;
  int species = 0;
  std::string heading;
};

// Joins each element name with its coefficient: names P and L with coefficients 1 and 2 give
// "P1L2".
std::string speciesFormula(const ModelDefinition& model, int s,
                           const std::array<std::string, kMaxElements + 1>& names) {
  std::string formula;
  for (int e = 1; e <= model.elements; ++e)
    if (model.entry[s].coefficient[e] > 0.0f) formula += names[e] + coefficientText(model.entry[s].coefficient[e]);
  return formula;
}

class ExperimentCurve {
 public:
  // Holds references into state and to energies, so both must outlive the curve; base_ is computed
  // once and copied at each abscissa.
  ExperimentCurve(const KernelState& state, int experiment, const SpeciesEnergies& energies)
      : model_(state.model),
        energies_(energies),
        prepared_(state.prepared[experiment]),
        ground_(state.experiment[experiment].ground) {
    base_.type = prepared_.type;
    // scale converts the user's unit to mol/L: scaler code 6 gives 1e-6.
    base_.scale = std::pow(10.0, -static_cast<double>(model_.scalerCode));
    for (int e = 1; e <= kMaxElements; ++e) base_.total[e] = double(ground_.total[e]) * base_.scale;
    base_.referenceTemperature = ground_.temperature;
    base_.temperature = ground_.temperature;
    base_.rt = kGasConstant * ground_.temperature;
    base_.pv = kPressureVolumeFactor * ground_.temperature;
  }

  std::vector<FractionColumn> columns(const std::array<std::string, kMaxElements + 1>& names) const {
    std::vector<FractionColumn> out;
    if (!prepared_.speciation) {
      // Experiments without speciation get the shares of the two states, with element 0 standing
      // for no element.
      out.push_back({0, 1, "state:A"});
      out.push_back({0, 2, "state:B"});
      return out;
    }
    // Columns run element by element and, within each element, species by species, so a species
    // holding two elements appears under each.
    for (int e = 1; e <= model_.presentElements; ++e)
      for (int s = 1; s <= model_.species; ++s)
        if (model_.entry[s].coefficient[e] > 0.0f)
          out.push_back({e, s, names[e] + ":" + speciesFormula(model_, s, names)});
    return out;
  }

  CurveRow at(double x, const std::vector<FractionColumn>& columns, BalanceStart& start) const {
    DoubleConditions c = base_;
    DoubleEnergies energies;
    effectiveEnergies(model_, energies_, x, c, energies);
    CurveRow row;
    if (!prepared_.speciation) {
      const double eff = energies.effective[model_.freeEnergySpecies];
      // The two shares are logistic in eff/rt and sum to 1.
      const double fractionA = 1.0 / (1.0 + std::exp(eff / c.rt));
      const double fractionB = 1.0 / (1.0 + std::exp(-eff / c.rt));
      const double q = model_.entry[1].quantumYield[1];
      const double low = energies_.low;
      const double high = energies_.high;
      // The signal moves from low toward high by 1/span, where span weighs B against A through the
      // quantum yield q; a range of exactly 1 gives the share of B. With low 0, high 2, q 1 and
      // equal shares, span is 2 and the signal 1.
      const double span = 1.0 + fractionB / (q * fractionA);
      if (low > high)
        row.signal = low - high == 1.0 ? 1.0 - fractionA : low - (low - high) / span;
      else
        row.signal = high - low == 1.0 ? 1.0 - fractionA : low + (high - low) / span;
      row.fractions = {fractionA, fractionB};
      return row;
    }
    std::array<double, kMaxSpecies + 1> g{};
    const int complexes = model_.species - model_.presentElements;
    // Only complexes get a potential, -effective / (R T) through kInverseGasConstant; the free
    // species, which follow them, keep g = 0.
    for (int s = 1; s <= complexes; ++s) g[s] = -energies.effective[s] * kInverseGasConstant / c.temperature;
    SpeciesAmounts amount{};
    row.settled = solveBalances(model_, g, c.total, amount, start);
    for (const FractionColumn& col : columns)
      row.fractions.push_back(c.total[col.element] > 0.0 ? model_.entry[col.species].coefficient[col.element] *
                                                               amount[col.species] / c.total[col.element]
                                                         : 0.0);
    row.signal = observable(c, energies, amount);
    return row;
  }

 private:
  // The observable of the single-precision model, with concentrations in mol/L (the unit cancels
  // in every ratio; xconc is converted to the user's unit).
  double observable(const DoubleConditions& c, const DoubleEnergies& energies, const SpeciesAmounts& amount) const {
    const int element = prepared_.element;
    // One isomer's contribution: its share times the species' amount, its coefficient for the
    // observed element and the isomer's quantum yield, over that element's total.
    const auto weight = [&](int i, int k) {
      const SpeciesEntry& species = model_.entry[i];
      return energies.fraction[i][k] * amount[i] * species.coefficient[element] * species.quantumYield[k] /
             c.total[element];
    };
    const auto normaliser = [&]() {
      double sum = 0.0;
      for (int i = 1; i <= model_.species; ++i) {
        if (!(model_.entry[i].coefficient[element] > 0.0f)) continue;
        for (int k = 1; k <= model_.entry[i].isomers; ++k) sum += weight(i, k);
      }
      return sum;
    };
    const int xs = ground_.fractionSpecies;
    const int xk = ground_.fractionSite;
    switch (prepared_.observable) {
      case Observable::kObspr:
      case Observable::kObsl1:
      case Observable::kObsl2: {
        // With no observed element there is no signal, and returning 0 also avoids dividing by a
        // zero normaliser.
        if (!(c.total[element] > 0.0)) return 0.0;
        const double z = normaliser();
        double value = 0.0;
        for (int i = 1; i <= model_.species; ++i) {
          if (!(model_.entry[i].coefficient[element] > 0.0f)) continue;
          // The signal is the weighted mean of the per-isomer signals over every species holding
          // the element.
          for (int k = 1; k <= model_.entry[i].isomers; ++k) value += weight(i, k) / z * energies_.signal[i][k];
        }
        return value;
      }
      case Observable::kXfrac:
      case Observable::kXfrl1:
      case Observable::kXfrl2: {
        if (!(c.total[element] > 0.0)) return 0.0;
        // The chosen isomer's normalised weight, mapped onto low..high unless the range is exactly
        // 1; v = 0.25 with low 0 and high 4 gives 1.
        const double v = weight(xs, xk) / normaliser();
        const double low = energies_.low;
        const double high = energies_.high;
        if (high > low) return high - low == 1.0 ? v : low + v * (high - low);
        if (low > high) return low - high == 1.0 ? v : low - v * (low - high);
        return v;
      }
      case Observable::kXconc:
        // The chosen isomer's amount, divided by scale back into the user's unit: 2e-6 mol/L with
        // scale 1e-6 gives 2.
        return energies.fraction[xs][xk] * amount[xs] / c.scale;
    }
    return 0.0;
  }

  const ModelDefinition& model_;
  const SpeciesEnergies& energies_;
  const PreparedExperiment& prepared_;
  const GroundState& ground_;
  DoubleConditions base_;
};

const char* typeKeyword(ExperimentType type) {
  switch (type) {
    case ExperimentType::kProt:
      return "prot";
    case ExperimentType::kLig1:
      return "lig1";
    case ExperimentType::kLig2:
      return "lig2";
    case ExperimentType::kFold:
      return "fold";
    case ExperimentType::kPres:
      return "pres";
    case ExperimentType::kTemp:
      return "temp";
  }
  return "prot";
}

// The concentration unit of the model file's scaler code, in ASCII.
std::string unitName(int scalerCode) {
  // Codes other than 3, 6 and 9 are named M.
  switch (scalerCode) {
    case 3:
      return "mM";
    case 6:
      return "uM";
    case 9:
      return "nM";
    default:
      return "M";
  }
}

bool isTitration(ExperimentType type) {
  return type == ExperimentType::kProt || type == ExperimentType::kLig1 || type == ExperimentType::kLig2;
}

}  // namespace

std::array<std::string, kMaxElements + 1> readElementNames(const std::string& answerFileName) {
  // The defaults stand when the file cannot be read, when no line holds the marker, or when a
  // field is blank or holds a dash.
  std::array<std::string, kMaxElements + 1> names{"", "P", "L", "M"};
  std::ifstream in(answerFileName, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    stripCarriageReturn(line);
    if (line.find("parameter type") == std::string::npos) continue;
    for (int e = 1; e <= kMaxElements; ++e) {
      // Names are three-character fields from offset 23, so element 2 starts at 26; a line too
      // short ends the scan.
      const size_t start = 23 + 3 * (e - 1);
      if (start >= line.size()) break;
      const std::string name = trimmedText(line.substr(start, 3));
      if (!name.empty() && name.find('-') == std::string::npos) names[e] = name;
    }
    // Only the first line holding the marker is read.
    break;
  }
  return names;
}

std::vector<double> modelCurveAbscissae(const std::vector<double>& data, bool titration) {
  std::vector<double> out;
  // No data gives no abscissae.
  if (data.empty()) return out;
  const double lowest = *std::min_element(data.begin(), data.end());
  const double highest = *std::max_element(data.begin(), data.end());
  double smallestPositive = 0.0;
  bool hasZero = false;
  for (double x : data) {
    if (x > 0.0 && (smallestPositive == 0.0 || x < smallestPositive)) smallestPositive = x;
    hasZero = hasZero || x == 0.0;
  }
  const int n = kModelCurvePoints;
  // Titrations whose highest value exceeds ten times their smallest positive value are sampled on
  // a log scale; from 1 to 1000 with four points the abscissae would be 1, 10, 100 and 1000.
  if (titration && smallestPositive > 0.0 && highest > 10.0 * smallestPositive) {
    // A zero in the data is kept as the first abscissa, in front of the log grid, which cannot
    // hold it.
    if (hasZero) out.push_back(0.0);
    const double a = std::log(smallestPositive);
    const double b = std::log(highest);
    // The last point is set to highest here and the first log point to smallestPositive below, so
    // rounding in exp cannot move the ends off the data.
    for (int i = 0; i < n; ++i) out.push_back(i == n - 1 ? highest : std::exp(a + (b - a) * i / (n - 1)));
    if (!out.empty()) out[hasZero ? 1 : 0] = smallestPositive;
    return out;
  }
  // Otherwise the points are evenly spaced from lowest to highest, with the last one set exactly.
  for (int i = 0; i < n; ++i) out.push_back(i == n - 1 ? highest : lowest + (highest - lowest) * i / (n - 1));
  return out;
}

bool writeModelCurveFile(KernelState& state, const std::array<std::string, kMaxElements + 1>& elementNames,
                         Console& console) {
  const std::string name = DerivedFileName(state.answerFileName, "crv", console);
  const std::string fileName = trimmedText(name);
  std::string text = " Model curves of " + trimmedText(state.answerFileName) + "\n";
  for (int e = 1; e <= state.experimentCount; ++e) {
    const ExperimentRecord& record = state.experiment[e];
    // Experiments that are not equilibrium ones or have no data curve are skipped; if one cannot
    // be prepared or given its values, the whole file is abandoned and nothing is written.
    if (!record.isEquilibrium() || record.timeDomainIndex < 1) continue;
    if (!PrepareExperiment(state, e, console)) return false;
    SpeciesEnergies energies;
    if (!assignSlotValues(state.model, state.parameters, record, state.parameters.value, energies)) return false;
    const CurveData& curve = state.curve[record.timeDomainIndex];
    std::vector<double> data;
    // Data points are 1-based, and at most kMaxPoints of them are read.
    for (int i = 1; i <= std::min(curve.lastPoint, kMaxPoints); ++i) data.push_back(curve.points[i].x);
    const ExperimentType type = state.prepared[e].type;
    const std::vector<double> xs = modelCurveAbscissae(data, isTitration(type));
    // The smallest positive abscissa sets where the zero limit is evaluated.
    double smallestPositive = 0.0;
    for (double x : xs)
      if (x > 0.0 && (smallestPositive == 0.0 || x < smallestPositive)) smallestPositive = x;

    const ExperimentCurve model(state, e, energies);
    const std::vector<FractionColumn> columns = model.columns(elementNames);
    text += " Experiment " + std::to_string(e) + " points " + std::to_string(xs.size()) + " type " + typeKeyword(type) +
            " observable " + trimmedText(record.ground.observable) + " unit " + unitName(state.model.scalerCode) +
            " file " + record.dataFileName + "\n";
    text += column("x") + column("signal");
    for (const FractionColumn& c : columns) text += column(c.heading);
    text += "\n";
    int unsettled = 0;
    // The warm start begins fresh for each experiment and is then carried from one abscissa to the
    // next.
    BalanceStart start;
    for (double x : xs) {
      // A titration's row at x = 0 is written as 0 but evaluated at kZeroLimitFactor times the
      // smallest positive abscissa, 1e-15 when that abscissa is 1e-6.
      const double at = x == 0.0 && isTitration(type) ? kZeroLimitFactor * smallestPositive : x;
      const CurveRow row = model.at(at, columns, start);
      if (!row.settled) ++unsettled;
      appendNumber(text, x);
      appendNumber(text, row.signal);
      for (double f : row.fractions) appendNumber(text, f);
      text += "\n";
    }
    // Unsettled rows are still written; the count is only reported.
    if (unsettled > 0)
      console.line(ListLine() << "Model curve of experiment " << e << ": the speciation did not settle at " << unsettled
                              << " abscissae.");
  }
  std::string error;
  // The whole file is written in one replacement once all experiments are done.
  if (!replaceFile(inRunFolder(state.folder, fileName), text, Durability::kRegenerable, error)) {
    console.errorLine(ListLine() << "Error in writing model-curve file " << fileName << ".");
    return false;
  }
  return true;
}

}  // namespace talvor
