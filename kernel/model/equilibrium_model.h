#pragma once
// The equilibrium model of one experiment: the parameter values of its slots become free-energy,
// volume, slope, enthalpy and signal terms of the model file's species; the condition that the
// experiment varies (a total concentration, pressure, denaturant or temperature) turns them into
// an effective free energy of every species at every point; the speciation solver and an
// observable, or the two-state formula, turn those into the model value of the point.
//
// A positive effective free energy favours the species: a complex's standard potential is
// -EFF / RT, with R = 1 / 503.2206 kcal/(mol K) there and R = 0.00199 kcal/(mol K) in the
// isomer weights and the pressure, denaturant and temperature terms.

#include <array>
#include <string_view>

#include "kernel/base/console.h"
#include "kernel/model/kernel_data.h"
#include "kernel/model/observables.h"
#include "kernel/model/speciation_solver.h"

namespace talvor {

// The energy and signal tables of one evaluation, per species s and isomer k. All start at 0.
struct SpeciesEnergies {
  std::array<float, kMaxSpecies + 1> singleEnergy{};  // DG(s), deltaG of a one-isomer species
  IsomerTable isomerEnergy{};                         // XSG(s, k)
  IsomerTable volume{};                               // V(s, k), deltaV
  IsomerTable slope{};                                // M(s, k), mslope
  IsomerTable enthalpy{};                             // H(s, k), deltaH
  IsomerTable signal{};                               // XV(s, k), Xval
  float low = 0.0f;                                   // S, Sval
  float high = 0.0f;                                  // E, Eval
  IsomerTable fraction{};                             // FRAC(s, k)
  std::array<float, kMaxSpecies + 1> effective{};     // EFF(s) at the current point
};

// Assigns the experiment's slot values p(L) to the tables by the kind keyword in each slot's
// descriptor text, in slot order. A `deltaG` slot opens a species; when that species has several
// isomers it is the first isomer's energy and the `xsiteG` slots after it are isomers 2..n, while
// a run of `xsiteG` slots alone opens a species at its first slot. The `deltaV`, `mslope` and
// `deltaH` slots after a species' energy slots give its isomers 1..n in order. Returns false when
// the slots describe more species than the model holds.
bool assignSlotValues(const ModelDefinition& model, const ParameterTable& parameters, const ExperimentRecord& record,
                      const std::array<float, kMaxParameters + 1>& p, SpeciesEnergies& energies);

// The conditions of one evaluation.
struct Conditions {
  ExperimentType type = ExperimentType::kProt;
  std::array<float, kMaxElements + 1> total{};  // element totals in mol/L
  float referenceTemperature = 0.0f;            // T0, the experiment's temperature (K)
  float temperature = 0.0f;                     // T at the current point (K)
  float rt = 0.0f;                              // 0.00199 * T0
  float pv = 0.0f;                              // 77.397 * T0
  float scale = 1.0f;                           // f: user's concentration unit in mol/L
};

// Sets the varied condition to the abscissa x of point `point` (1-based) and computes EFF and
// FRAC of the species for it. Titrations compute the energies at the first point only.
void updateEffectiveEnergies(const ModelDefinition& model, int point, float x, Conditions& conditions,
                             SpeciesEnergies& energies);

struct EvaluationResult {
  std::array<float, kMaxPoints + 1> model{};  // model value per point
  int slotCount = 0;
  int fixedCount = 0;
  int unconvergedPoints = 0;  // points where the speciation search ended otherwise than converged
  // Species concentrations per point, mol/L; zero where the solver is not used.
  std::array<std::array<float, kMaxSpecies + 1>, kMaxPoints + 1> concentration{};
  // The energy and signal tables of the evaluation.
  SpeciesEnergies energies{};
  // The rows of `concentration` and the species of `energies` an evaluation may have written:
  // the next clears only those, as a fit evaluates thousands of times and the rest stays zero.
  int writtenPoints = 0;
  int writtenSpecies = 0;
};

// Checks experiment `experiment` (data type TIMEGS) against its model file, named by characters
// 1..12 of the first slot's descriptor text relative to the current directory: the file can be
// read, and it, the experiment type, the grstate temperature and the observable fit together.
// Records the findings in state.prepared. Run when the experiment is read; the evaluation runs it
// again whenever the model file has been parsed anew. Returns false when the run must stop: the
// fatal message has been printed and the operator asked to press Enter.
bool PrepareExperiment(KernelState& state, int experiment, Console& console);

// What one fit's evaluations carry from one to the next: the speciation of every point as the
// warm start of its next solve, and whether the model file has been checked. Reset at the start
// of every fit, so that a fit's results never depend on what ran before it.
struct EvaluationCache {
  std::array<std::array<SpeciationStart, kMaxPoints + 1>, kMaxExperiments + 1> start{};
  bool modelFileChecked = false;
  void reset() {
    for (auto& experiment : start)
      for (SpeciationStart& point : experiment) point.valid = false;
    modelFileChecked = false;
  }
};

// The model value of every point of experiment `experiment` (data type TIMEGS) at the parameter
// vector p, indexed by logic number. The model file is parsed again only when it has changed
// (state.model, state.modelStamp), and the experiment is then checked again. With a `cache`, the
// model file's identity is checked once per fit (the first evaluation after cache->reset()) and
// the speciation starts from the cache (a point it holds nothing for from the point before it).
// Returns false when the run must stop: the fatal message has been printed and the operator
// asked to press Enter.
bool EvaluateExperiment(KernelState& state, int experiment, const std::array<float, kMaxParameters + 1>& p,
                        EvaluationResult& out, Console& console, EvaluationCache* cache = nullptr);

}  // namespace talvor
