/*
 * Computes the model curve of one equilibrium experiment at the current parameter values.
 * EvaluateExperiment clears the result and, through ensurePrepared, makes sure the experiment's
 * model file is loaded and checked. assignSlotValues then spreads the slot values over species
 * energies and terms. For each data point, updateEffectiveEnergies sets the effective free
 * energies for that point's condition, and the value comes either from the two-state formula or
 * from solving the speciation problem and reading the observable. state.prepared records, per
 * experiment, the model generation its checks passed against, and an optional EvaluationCache
 * keeps solver starts and whether the model file was checked within a fit.
 */
#include "kernel/model/equilibrium_model.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "kernel/base/fixed_format.h"
#include "kernel/model/model_file.h"
#include "kernel/model/speciation_solver.h"

namespace talvor {

namespace {

constexpr float kGasConstant = 0.00199f;          // kcal/(mol K), energy terms and isomer weights
constexpr float kInverseGasConstant = 503.2206f;  // (mol K)/kcal, standard potentials
constexpr float kPressureVolumeFactor = 77.397f;  // PV = 77.397 T

using IsomerRow = std::array<float, kMaxIsomers + 1>;

bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

// Boltzmann average over the isomers: FRAC_k = exp(G_k / RT) / Z, EFF = sum_k FRAC_k G_k. The
// largest G is taken out of every exponent, which leaves the fractions unchanged and keeps
// exp from overflowing single precision.
float isomerAverage(int isomers, const IsomerRow& energy, float rt, IsomerRow& fraction) {
  // With no isomers the average is 0 and the fractions are left untouched.
  if (isomers < 1) return 0.0f;
  float largest = energy[1];
  for (int k = 2; k <= isomers; ++k) largest = std::max(largest, energy[k]);
  IsomerRow weight{};
  float sum = 0.0f;
  for (int k = 1; k <= isomers; ++k) {
    // E.g. two isomers at 1 and 0 kcal/mol with RT = 0.593 give weights 1 and exp(-1.686) ≈ 0.185,
    // fractions 0.844 and 0.156, and an effective energy of 0.844.
    weight[k] = std::exp((energy[k] - largest) / rt);
    sum += weight[k];
  }
  float effective = 0.0f;
  for (int k = 1; k <= isomers; ++k) {
    fraction[k] = weight[k] / sum;
    effective += fraction[k] * energy[k];
  }
  return effective;
}

// A per-isomer term (deltaV, mslope, deltaH) of species s: one term for a one-isomer species,
// else the next isomer in order.
void assignIsomerTerm(const ModelDefinition& model, int s, float value, IsomerTable& table, int& count) {
  // A term before any deltaG or xsiteG has opened a species is dropped.
  if (s < 1) return;
  // A one-isomer species keeps only the last such term, because each one overwrites slot 1.
  if (model.entry[s].isomers <= 1) {
    table[s][1] = value;
    return;
  }
  // count restarts at 0 whenever a species opens, so the terms fill isomers 1, 2, ... of the
  // current species; terms beyond kMaxIsomers are dropped.
  if (count < kMaxIsomers) table[s][++count] = value;
}

// Always returns false, so callers can report and fail in a single return statement.
bool fatal(Console& console, int experiment, const std::string& cause) {
  console.errorLine(" Error in experiment " + std::to_string(experiment) + ": " + cause);
  console.pause();
  return false;
}

}  // namespace

// Values are taken from p by each slot's logic number. Sval and Eval set the two-state limits, and
// Xval fills signal entries on its own species counter x, independent of s. Returns false when the
// slots describe more species or isomers than the model has.
bool assignSlotValues(const ModelDefinition& model, const ParameterTable& parameters, const ExperimentRecord& record,
                      const std::array<float, kMaxParameters + 1>& p, SpeciesEnergies& energies) {
  int s = 0;  // species of the energy slots
  int k = 0;  // isomer of species s
  int volumeCount = 0;
  int slopeCount = 0;
  int enthalpyCount = 0;
  int x = 0;  // species of the Xval slots
  int c = 0;  // isomer of species x
  // Opening a species restarts the per-isomer term counters, so the deltaV, mslope and deltaH
  // after it start again at isomer 1.
  const auto openSpecies = [&]() {
    ++s;
    volumeCount = slopeCount = enthalpyCount = 0;
    return s <= model.species;
  };

  const int slots = record.slotCount();
  for (int j = 1; j <= slots; ++j) {
    const float value = p[record.slots[j].logic];
    const Descriptor& d = parameters.descriptor[record.slots[j].descriptor];
    // When every isomer of the current species is filled, k returns to 0 so the next xsiteG opens
    // a new species.
    if (s > 0 && k == model.entry[s].isomers) k = 0;

    if (d.has(ParameterKind::kDeltaG)) {
      if (!openSpecies()) return false;
      // A deltaG on a multi-isomer species is its first isomer's energy, and the xsiteG slots that
      // follow continue from isomer 2.
      if (model.entry[s].isomers > 1) {
        k = 1;
        energies.isomerEnergy[s][1] = value;
      } else {
        energies.singleEnergy[s] = value;
      }
    }
    if (d.has(ParameterKind::kXsiteG)) {
      ++k;
      if (k == 1 && !openSpecies()) return false;
      // An xsiteG before any species is open, or past kMaxIsomers, fails the assignment.
      if (s < 1 || k > kMaxIsomers) return false;
      energies.isomerEnergy[s][k] = value;
    }
    if (d.has(ParameterKind::kDeltaV)) assignIsomerTerm(model, s, value, energies.volume, volumeCount);
    if (d.has(ParameterKind::kMslope)) assignIsomerTerm(model, s, value, energies.slope, slopeCount);
    if (d.has(ParameterKind::kDeltaH)) assignIsomerTerm(model, s, value, energies.enthalpy, enthalpyCount);
    if (d.has(ParameterKind::kSval)) energies.low = value;
    if (d.has(ParameterKind::kEval)) energies.high = value;
    if (d.has(ParameterKind::kXval)) {
      // A new Xval species opens only when no isomer of the previous one is pending; c counts that
      // species' isomers and returns to 0 once it is full.
      if (c == 0 && ++x > model.species) return false;
      const int isomers = model.entry[x].isomers;
      if (isomers <= 1) {
        energies.signal[x][1] = value;
        c = 0;
      } else {
        energies.signal[x][++c] = value;
        if (c == isomers) c = 0;
      }
    }
  }
  return true;
}

// Sets energies.effective of each free-energy species at point value x, by experiment type. A
// species with a nonzero singleEnergy uses it directly; otherwise it takes the Boltzmann average
// of its isomer energies. Titrations also write the titrated element's total into conditions.
void updateEffectiveEnergies(const ModelDefinition& model, int point, float x, Conditions& conditions,
                             SpeciesEnergies& energies) {
  const int nfe = model.freeEnergySpecies;
  const auto& dg = energies.singleEnergy;
  auto& eff = energies.effective;
  IsomerRow g{};

  switch (conditions.type) {
    case ExperimentType::kProt:
    case ExperimentType::kLig1:
    case ExperimentType::kLig2: {
      // prot titrates element 1, lig1 element 2 and lig2 element 3; x is scaled into mol/L in the
      // same way as the ground-state totals.
      const int element = conditions.type == ExperimentType::kProt   ? 1
                          : conditions.type == ExperimentType::kLig1 ? 2
                                                                     : 3;
      conditions.total[element] = x * conditions.scale;
      // The titrant does not enter the energies: they hold for every point.
      if (point != 1) return;
      // A singleEnergy of exactly 0 falls through to the average, which for a one-isomer species
      // with zero isomer energies is also 0.
      for (int s = 1; s <= nfe; ++s) {
        eff[s] = dg[s] != 0.0f ? dg[s]
                               : isomerAverage(model.entry[s].isomers, energies.isomerEnergy[s], conditions.rt,
                                               energies.fraction[s]);
      }
      return;
    }
    case ExperimentType::kPres: {
      const float pressure = x;
      // RT/PV = 0.00199 / 77.397 ≈ 2.57e-5 does not depend on temperature, so e.g. a pressure of
      // 1000 with deltaV = -50 raises G by about 1.29.
      const float factor = conditions.rt / conditions.pv;
      for (int s = 1; s <= nfe; ++s) {
        if (dg[s] != 0.0f) {
          eff[s] = dg[s] - pressure * energies.volume[s][1] * factor;
          continue;
        }
        const int n = model.entry[s].isomers;
        for (int k = 1; k <= n; ++k) g[k] = energies.isomerEnergy[s][k] - pressure * energies.volume[s][k] * factor;
        eff[s] = isomerAverage(n, g, conditions.rt, energies.fraction[s]);
      }
      return;
    }
    case ExperimentType::kFold: {
      const float denaturant = x;
      // The free species of element 1 stands before the free species of the other elements
      // present in the experiment.
      const int u = conditions.total[3] != 0.0f   ? model.species - 2
                    : conditions.total[2] != 0.0f ? model.species - 1
                                                  : model.species;
      // A complex with several sites takes the isomer average of its site energies, each with
      // its own denaturant slope, as in the other experiment types.
      auto complexEnergy = [&](int s) {
        if (dg[s] != 0.0f) return dg[s] - energies.slope[s][1] * denaturant;
        const int n = model.entry[s].isomers;
        for (int k = 1; k <= n; ++k) g[k] = energies.isomerEnergy[s][k] - energies.slope[s][k] * denaturant;
        return n > 1 ? isomerAverage(n, g, conditions.rt, energies.fraction[s]) : g[1];
      };
      // Without a multi-isomer free species of element 1, each species simply gets its
      // slope-shifted energy.
      if (u < 1 || model.entry[u].isomers <= 1) {
        for (int s = 1; s <= nfe; ++s) eff[s] = complexEnergy(s);
        return;
      }
      // Two-state unfolding of the free species: FRAC(u, 1) = w / (1 + w), w = exp(G_u / RT),
      // written so that w beyond single precision still gives 1 and 0.
      const float gu = energies.isomerEnergy[u][1] - energies.slope[u][1] * denaturant;
      // Each fraction uses its own exponent so neither overflows: gu = 0 gives 0.5 and 0.5, and gu
      // = 2 RT gives 0.881 and 0.119.
      energies.fraction[u][1] = 1.0f / (1.0f + std::exp(-gu / conditions.rt));
      energies.fraction[u][2] = 1.0f / (1.0f + std::exp(gu / conditions.rt));
      eff[u] = gu;
      // Each free-energy species' slope-shifted energy is lowered by gu times the free species'
      // unfolded fraction, 1 - FRAC(u, 1).
      for (int s = 1; s <= nfe; ++s) eff[s] = complexEnergy(s) - gu * (1.0f - energies.fraction[u][1]);
      return;
    }
    case ExperimentType::kTemp: {
      // The point's temperature replaces the ground-state one in the potentials computed later,
      // while conditions.rt stays at the ground state, so isomer weights use the reference RT.
      conditions.temperature = x;
      // R T (G / (R T0) + H (1/T - 1/T0) / R) = G T / T0 + H (1 - T / T0): Gibbs-Helmholtz
      // with a temperature-independent enthalpy.
      const float ratio = x / conditions.referenceTemperature;
      // Example: G = 5 and H = -10 at T0 = 300, with x = 330, give ratio 1.1 and 5 * 1.1 - 10 *
      // (-0.1) = 6.5.
      for (int s = 1; s <= nfe; ++s) {
        if (dg[s] != 0.0f) {
          eff[s] = dg[s] * ratio + energies.enthalpy[s][1] * (1.0f - ratio);
          continue;
        }
        const int n = model.entry[s].isomers;
        for (int k = 1; k <= n; ++k)
          g[k] = energies.isomerEnergy[s][k] * ratio + energies.enthalpy[s][k] * (1.0f - ratio);
        eff[s] = isomerAverage(n, g, conditions.rt, energies.fraction[s]);
      }
      return;
    }
  }
}

namespace {

// The same as a fresh EvaluationResult: only what earlier evaluations into `out` wrote is cleared.
void clearEvaluation(EvaluationResult& out) {
  out.model.fill(0.0f);
  out.slotCount = out.fixedCount = out.unconvergedPoints = 0;
  // Rows are counted from row 0, hence the +1: only rows 0 through writtenSpecies of each table
  // were ever written.
  const size_t species = static_cast<size_t>(out.writtenSpecies) + 1;
  for (int i = 1; i <= out.writtenPoints; ++i) std::fill_n(out.concentration[i].begin(), species, 0.0f);
  SpeciesEnergies& e = out.energies;
  e.singleEnergy.fill(0.0f);
  e.effective.fill(0.0f);
  e.low = e.high = 0.0f;
  for (IsomerTable* table : {&e.isomerEnergy, &e.volume, &e.slope, &e.enthalpy, &e.signal, &e.fraction})
    std::fill_n((*table)[0].begin(), species * (kMaxIsomers + 1), 0.0f);
  out.writtenPoints = 0;
  out.writtenSpecies = 0;
}

std::string_view modelFileName(const KernelState& state, int experiment) {
  return state.parameters.descriptor[state.experiment[experiment].slots[1].descriptor].modelFile();
}

// Loads the experiment's model file when it has changed, and checks the experiment again when
// the model loaded is not the one it was last checked against.
bool ensurePrepared(KernelState& state, int experiment, Console& console, EvaluationCache* cache = nullptr) {
  const ExperimentRecord& record = state.experiment[experiment];
  // Slot 1's descriptor names the model file, so an experiment without slots cannot be prepared.
  if (record.slotCount() == 0) return fatal(console, experiment, "it has no parameter lines to name its model file");
  const std::string_view modelName = modelFileName(state, experiment);
  PreparedExperiment& prepared = state.prepared[experiment];
  // Within a fit the model file is taken as checked once it has been: the evaluation then
  // touches no file at all.
  const bool current = cache != nullptr && cache->modelFileChecked && state.modelStamp.path == modelName;
  if (current && prepared.modelGeneration == state.modelStamp.generation) return true;
  if (!current && !loadModelFile(modelName, state.model, state.modelStamp, console, state.folder)) return false;
  if (cache != nullptr) cache->modelFileChecked = true;
  // The checks below rerun only when the loaded model's generation differs from the one this
  // experiment last passed against.
  if (prepared.modelGeneration == state.modelStamp.generation) return true;
  // Marking the experiment unprepared first means a failed check below leaves it unprepared, so
  // the next call checks again.
  prepared.modelGeneration = -1;

  const ModelDefinition& model = state.model;
  const GroundState& ground = record.ground;
  const bool speciation = contains(model.solver, "EQS");
  if (!speciation && !contains(model.solver, "MFLD"))
    return fatal(console, experiment,
                 "model file " + std::string(modelName) + " names the solver \"" + std::string(trimmed(model.solver)) +
                     "\"; EQS or MFLD expected");

  ExperimentType type = ExperimentType::kProt;
  if (!parseExperimentType(ground.experimentType, type))
    return fatal(console, experiment,
                 "experiment type \"" + std::string(trimmed(ground.experimentType)) +
                     "\" is none of prot, lig1, lig2, fold, pres, temp");
  if (!(ground.temperature > 0.0f))
    return fatal(console, experiment,
                 "the grstate temperature must be above 0 K, found" + listReal(ground.temperature));

  Observable observable = Observable::kObspr;
  int element = 0;
  if (speciation) {
    if (!parseObservable(ground.observable, observable))
      return fatal(console, experiment,
                   "observable \"" + std::string(trimmed(ground.observable)) +
                       "\" is none of obspr, obsl1, obsl2, xfrac, xfrl1, xfrl2, xconc");
    element = observableElement(observable);
    // The fraction observables read a species and site of the model, so both must name an existing
    // isomer.
    if (observable != Observable::kObspr && observable != Observable::kObsl1 && observable != Observable::kObsl2) {
      const int xs = ground.fractionSpecies;
      const int xk = ground.fractionSite;
      if (xs < 1 || xs > model.species || xk < 1 || xk > model.entry[xs].isomers)
        return fatal(console, experiment,
                     "fraction species " + std::to_string(xs) + ", site " + std::to_string(xk) +
                         " is not an isomer of model file " + std::string(modelName));
    }
    if (model.presentElements < 1)
      return fatal(console, experiment, "no species of model file " + std::string(modelName) + " holds an element");
  } else if (model.freeEnergySpecies < 1) {
    return fatal(
        console, experiment,
        "the two-state solver needs a free energy species; model file " + std::string(modelName) + " has none");
  }

  prepared.speciation = speciation;
  prepared.type = type;
  prepared.observable = observable;
  prepared.element = element;
  prepared.modelGeneration = state.modelStamp.generation;
  return true;
}

}  // namespace

bool PrepareExperiment(KernelState& state, int experiment, Console& console) {
  // The record may be new (another answer file) while the model is the same: check regardless.
  state.prepared[experiment].modelGeneration = -1;
  return ensurePrepared(state, experiment, console);
}

// Fills out.model for every point of the experiment's curve, and for speciation also
// out.concentration. Returns false, after printing and pausing, on any failed check.
bool EvaluateExperiment(KernelState& state, int experiment, const std::array<float, kMaxParameters + 1>& p,
                        EvaluationResult& out, Console& console, EvaluationCache* cache) {
  const ExperimentRecord& record = state.experiment[experiment];
  const ParameterTable& parameters = state.parameters;
  clearEvaluation(out);

  out.slotCount = record.slotCount();
  // The fix count is taken before preparation, so it is filled even when preparation fails.
  for (int j = 1; j <= out.slotCount; ++j)
    if (parameters.descriptorHasFix(record.slots[j].descriptor)) ++out.fixedCount;
  if (!ensurePrepared(state, experiment, console, cache)) return false;
  const std::string_view modelName = modelFileName(state, experiment);
  const ModelDefinition& model = state.model;
  const GroundState& ground = record.ground;
  const PreparedExperiment& prepared = state.prepared[experiment];
  const bool speciation = prepared.speciation;
  const Observable observable = prepared.observable;
  const int element = prepared.element;
  Conditions conditions;
  conditions.type = prepared.type;

  // The species count is recorded before anything is written, so the next clearEvaluation knows
  // how far to clear even if this evaluation fails.
  out.writtenSpecies = std::clamp(model.species, 0, kMaxSpecies);
  SpeciesEnergies& energies = out.energies;
  if (!assignSlotValues(model, parameters, record, p, energies))
    return fatal(
        console, experiment,
        "its parameter lines describe more species or isomers than model file " + std::string(modelName) + " holds");
  if (!speciation && energies.low == energies.high)
    return fatal(console, experiment,
                 "the two-state solver needs different Sval and Eval, both are" + listReal(energies.low));
  // A one-isomer species holds all its weight in isomer 1; multi-isomer fractions come from
  // updateEffectiveEnergies.
  for (int s = 1; s <= model.species; ++s)
    if (model.entry[s].isomers == 1) energies.fraction[s][1] = 1.0f;

  // Converts user units to mol/L: code 6 gives scale 1e-6, so a total of 10 becomes 1e-5 mol/L.
  conditions.scale = std::pow(10.0f, -static_cast<float>(model.scalerCode));
  for (int e = 1; e <= kMaxElements; ++e) conditions.total[e] = ground.total[e] * conditions.scale;
  conditions.referenceTemperature = ground.temperature;
  conditions.temperature = ground.temperature;
  // At 298.15 K, RT is about 0.593 kcal/mol; the potentials below use 503.2206 / T instead.
  conditions.rt = kGasConstant * ground.temperature;
  conditions.pv = kPressureVolumeFactor * ground.temperature;

  // The solver sees elements 1..Nele' and holds each element's total in its free species, the
  // last Nele' species of the model.
  const int elements = model.presentElements;
  // The complexes are the first species, and their count is the species count minus the present
  // elements.
  const int complexes = model.species - elements;
  SpeciationProblem problem;
  problem.species = model.species;
  problem.elements = elements;
  for (int s = 1; s <= model.species; ++s)
    for (int j = 1; j <= elements; ++j) problem.coefficient[s][j] = model.entry[s].coefficient[j];

  std::array<float, kMaxSpecies + 1> amount{};
  std::array<float, kMaxSpecies + 1> freeInUserUnit{};
  std::array<float, kMaxElements + 1> totalInUserUnit{};
  const PointState pointState{model,           energies.fraction,      energies.signal,     freeInUserUnit,
                              totalInUserUnit, ground.fractionSpecies, ground.fractionSite, energies.low,
                              energies.high};

  const CurveData& curve = state.curve[record.timeDomainIndex];
  // Points beyond kMaxPoints are never evaluated.
  const int points = std::min(curve.lastPoint, kMaxPoints);
  for (int i = 1; i <= points; ++i) {
    const float x = curve.points[i].x;
    // Temperature points divide the ratio and the potentials, so a non-positive x is refused
    // before it is used.
    if (conditions.type == ExperimentType::kTemp && !(x > 0.0f))
      return fatal(console, experiment,
                   "point " + std::to_string(i) + " has a temperature of" + listReal(x) + " K; it must be above 0 K");
    updateEffectiveEnergies(model, i, x, conditions, energies);

    if (!speciation) {
      // The two-state value uses the free-energy species' effective energy, the ground-state RT,
      // the quantum yield of species 1 isomer 1, and Sval and Eval.
      out.model[i] = twoStateValue(energies.effective[model.freeEnergySpecies], conditions.rt,
                                   model.entry[1].quantumYield[1], energies.low, energies.high);
      continue;
    }

    // A complex's potential is -G / (R T) at the point's temperature, e.g. G = 5 at 298.15 K gives
    // about -8.44; free species get potential 0 and start at the element totals.
    for (int s = 1; s <= complexes; ++s)
      problem.potential[s] = -energies.effective[s] * kInverseGasConstant / conditions.temperature;
    for (int j = 1; j <= elements; ++j) {
      problem.potential[complexes + j] = 0.0f;
      problem.start[complexes + j] = conditions.total[j];
    }
    // A point the cache holds nothing for yet starts from the point before it, whose conditions
    // are the nearest at hand, instead of a cold search.
    if (cache != nullptr && !cache->start[experiment][i].valid && i > 1)
      cache->start[experiment][i] = cache->start[experiment][i - 1];
    const SpeciationOutcome outcome = cache != nullptr ? solveSpeciation(problem, amount, cache->start[experiment][i])
                                                       : solveSpeciation(problem, amount);
    // Unconverged points are counted, not refused: their amounts still feed the observable.
    if (outcome != SpeciationOutcome::kConverged) ++out.unconvergedPoints;

    // writtenPoints advances before the check below can fail, so clearEvaluation will clear this
    // point's concentrations.
    out.writtenPoints = i;
    for (int s = 1; s <= model.species; ++s) {
      out.concentration[i][s] = amount[s];
      freeInUserUnit[s] = amount[s] / conditions.scale;
    }
    for (int e = 1; e <= kMaxElements; ++e) totalInUserUnit[e] = conditions.total[e] / conditions.scale;
    // An element's observable intensities are undefined at a point where that element's total is
    // 0.
    if (element > 0 && totalInUserUnit[element] == 0.0f)
      return fatal(console, experiment,
                   "at point " + std::to_string(i) + " the total concentration of element " + std::to_string(element) +
                       " is 0, so the intensities of observable " + std::string(trimmed(ground.observable)) +
                       " are undefined");
    out.model[i] = observableValue(observable, pointState);
  }
  return true;
}

}  // namespace talvor
