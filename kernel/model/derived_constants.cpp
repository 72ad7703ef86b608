/*
 * Turns the fitted free energies of equilibrium experiments into formation and dissociation
 * constants with propagated errors. deriveConstants reads each equilibrium experiment's model file
 * through readModel and keeps only EQS or MFLD solvers. It then walks the experiment's parameter
 * slots, tracking the species and isomer each deltaG or xsiteG slot belongs to, and emits one
 * DerivedConstant per energy slot. An mslope slot later in a fold experiment attaches its logic
 * number to the constants already emitted for that species. concentrationUnitPower and shortest
 * build the unit text, and constantAtEnergy rescales a derived constant to another free energy.
 */
#include "kernel/model/derived_constants.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>

#include "kernel/base/console.h"
#include "kernel/base/run_folder.h"
#include "kernel/model/model_file.h"

namespace talvor {
namespace {

constexpr double kInverseGasConstant = 503.2206;  // (mol K)/kcal, as in the solver's potentials

bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// Strips only spaces, not tabs; an empty or all-blank string gives an empty string.
std::string trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// std::to_chars without a format writes the shortest text that reads back to the same double, so
// -1.0 prints as "-1" and 0.5 as "0.5".
std::string shortest(double v) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, result.ptr);
}

// Reads the experiment's model file without the fit's pause on failure: a summary never holds
// up the run.
bool readModel(const KernelState& state, const ExperimentRecord& ex, ModelDefinition& model, Console& console) {
  // The descriptor of slot 1 names the model file in its first kModelFileNameWidth characters, so
  // an experiment with no slots has no model.
  if (ex.slotCount() == 0) return false;
  const std::string& descriptor = state.parameters.descriptor[ex.slots[1].descriptor];
  const std::string name = trimmed(descriptor.substr(0, kModelFileNameWidth));
  std::ifstream in(inRunFolder(state.folder, name), std::ios::binary);
  // A missing file returns false without printing anything, so the experiment is simply left out
  // of the summary.
  if (!in) return false;
  return parseModelFile(in, name, model, console);
}

}  // namespace

double constantAtEnergy(const DerivedConstant& c, double g) {
  // Worked example: at T = 298.15 with g one kcal/mol above the constant's energy, the exponent is
  // 503.2206 / 298.15 ≈ 1.688, so K_unit grows about 5.4 times.
  return c.kUnit * std::exp((g - c.energy) * kInverseGasConstant / c.temperature);
}

std::string concentrationUnitPower(int scalerCode, double units) {
  // The unit's exponent is 1 - n: n = 3 gives power -2 and "uM^-2" for code 6, and n = 1 gives
  // "dimensionless".
  const double power = 1.0 - units;
  if (power == 0.0) return "dimensionless";
  std::string base;
  switch (scalerCode) {
    case 3:
      base = "mM";
      break;
    case 6:
      base = "uM";
      break;
    case 9:
      base = "nM";
      break;
    case 0:
      base = "M";
      break;
    default:
      // Codes without a prefix name are written out in full, e.g. code 12 gives "(1e-12 M)".
      base = "(1e-" + std::to_string(scalerCode) + " M)";
      break;
  }
  // A power of exactly 1, which is n = 0, shows the bare base with no exponent.
  return power == 1.0 ? base : base + "^" + shortest(power);
}

std::vector<DerivedConstant> deriveConstants(const KernelState& state, const std::array<float, kMaxParameters + 1>& p,
                                             const std::array<double, kMaxParameters + 1>& energyError,
                                             Console& console) {
  std::vector<DerivedConstant> out;
  // One ModelDefinition on the heap is passed to every readModel call in the loop below.
  auto model = std::make_unique<ModelDefinition>();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int e = 1; e <= state.experimentCount; ++e) {
    const ExperimentRecord& ex = state.experiment[e];
    if (!ex.isEquilibrium() || !readModel(state, ex, *model, console)) continue;
    // Experiments whose model names neither EQS nor MFLD as its solver give no constants.
    if (model->solver.find("EQS") == std::string::npos && model->solver.find("MFLD") == std::string::npos) continue;
    // The free species of element 1 in a denaturation, as the model finds it from the totals.
    const bool fold = ex.ground.experimentType.find("fold") != std::string::npos;
    // Same choice as the fold branch of updateEffectiveEnergies: with element 3 present the free
    // species of element 1 is third from last, with only element 2 present second from last, else
    // last.
    const int freeSpecies = ex.ground.total[3] != 0.0f   ? model->species - 2
                            : ex.ground.total[2] != 0.0f ? model->species - 1
                                                         : model->species;
    const bool midpoints = fold && freeSpecies >= 1 && freeSpecies <= model->species &&
                           model->entry[freeSpecies].isomers <= 1;
    // Marks where this experiment's constants start, so an mslope slot only updates constants of
    // the same experiment.
    const size_t firstOfExperiment = out.size();
    // Species and isomer of each energy slot, walked as the model assigns them: a deltaG slot
    // opens a species, xsiteG slots fill its isomers or open the next species.
    int s = 0, k = 0;
    const int slots = ex.slotCount();
    for (int j = 1; j <= slots; ++j) {
      const std::string& text = state.parameters.descriptor[ex.slots[j].descriptor];
      // Once every isomer of the current species is filled, k restarts. E.g. species 1 with 2
      // isomers: deltaG gives s = 1, k = 1; an xsiteG gives k = 2; the next slot resets k to 0 and
      // another xsiteG makes k = 1 and s = 2.
      if (s > 0 && s <= model->species && k == model->entry[s].isomers) k = 0;
      const bool single = contains(text, "deltaG");
      const bool site = contains(text, "xsiteG");
      if (single) {
        ++s;
        k = s <= model->species && model->entry[s].isomers > 1 ? 1 : 0;
      }
      if (site) {
        ++k;
        if (k == 1) ++s;
      }
      // The slope of a one-unit species is attached to that species' constants already emitted in
      // this experiment; the slope slot itself gives no constant.
      if (contains(text, "mslope") && midpoints && s >= 1 && s <= model->species && model->entry[s].isomers <= 1) {
        for (size_t i = firstOfExperiment; i < out.size(); ++i)
          if (out[i].species == s && out[i].units == 1.0) out[i].slopeLogic = ex.slots[j].logic;
        continue;
      }
      if (!single && !site) continue;
      // A slot beyond the model's species ends this experiment's walk; constants already emitted
      // stay in the output.
      if (s < 1 || s > model->species) break;
      const int logic = ex.slots[j].logic;
      DerivedConstant c;
      c.logic = logic;
      c.experiment = e;
      c.species = s;
      // n is the sum of the species' coefficients over all elements, e.g. one unit of element 1
      // plus one of element 2 gives n = 2 and thus a Kd.
      for (int el = 1; el <= kMaxElements; ++el) c.units += model->entry[s].coefficient[el];
      c.temperature = ex.ground.temperature;
      c.unit = concentrationUnitPower(model->scalerCode, c.units);
      c.hasKd = c.units == 2.0;
      const double g = p[logic];
      c.energy = g;
      // The midpoint fields start as NaN; nothing in this function fills them.
      c.cm = c.cmError = c.cmErrorScaled = nan;
      // A temperature at or below 0 makes perKcal NaN, so K and every error derived from it become
      // NaN rather than infinite.
      const double perKcal = c.temperature > 0.0 ? kInverseGasConstant / c.temperature : nan;
      c.k = std::exp(g * perKcal);
      // Worked example: code 6 and n = 2 multiply K in M^-1 by 10^-6, so K = 1e7 M^-1 gives K_unit
      // = 10 uM^-1 and a Kd of 0.1 uM.
      c.kUnit = c.k * std::pow(10.0, -model->scalerCode * (c.units - 1.0));
      c.kdUnit = c.hasKd ? 1.0 / c.kUnit : nan;
      // First-order propagation: d ln K / dG = 1 / (R T), and the same for 1 / K.
      const double relative = energyError[logic] * perKcal;
      c.kError = c.k * relative;
      c.kUnitError = c.kUnit * relative;
      c.kdUnitError = c.hasKd ? c.kdUnit * relative : nan;
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace talvor
