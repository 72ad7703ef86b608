#pragma once
// Simulated data: the model of every equilibrium experiment at the abscissas of its data file,
// optionally with Gaussian noise, written back into that file as ordinary data (abscissa, value,
// standard deviation), and the species concentrations of every point in xval.res. The answer
// file's initial values are the true parameters of the simulation.
//
// Random numbers come from the portable generators of Numerical Recipes (first edition, 1986):
// RAN1, three linear congruential generators with a 97-entry shuffle table, and GASDEV, the
// polar Box-Muller method. They are reproduced in single precision so that a seed gives the
// same data as it always has.

#include <array>
#include <cstdint>

#include "kernel/fit/fit_engine.h"
#include "kernel/model/kernel_data.h"
#include "kernel/run/run_request.h"

namespace talvor {

class Console;

struct Ran1State {
  bool initialised = false;
  int32_t ix1 = 0;
  int32_t ix2 = 0;
  int32_t ix3 = 0;
  std::array<float, 98> table{};  // shuffle table, entries 1..97
};

// Next uniform deviate in (0, 1). A negative `idum`, or the first call of a fresh state,
// (re)initialises the generator from it; `idum` is then set to 1.
float RAN1(int32_t& idum, Ran1State& state);

struct GasdevState {
  bool haveSpare = false;  // the second deviate of the last pair is waiting
  float spare = 0.0f;
};

// Next standard normal deviate. Deviates come in pairs from two uniform deviates; the second of
// a pair is returned first and the first is kept for the next call.
float GASDEV(int32_t& idum, Ran1State& ran, GasdevState& gauss);

// The noise settings of one simulation run. The level persists from experiment to experiment
// (0 until first entered), and so does the generators' state.
struct SimulationNoise {
  bool on = false;
  int32_t seed = 0;
  float level = 0.0f;
  int format = 0;  // 0: plain text; the only format written
  Ran1State ran;
  GasdevState gauss;
};

using SpeciesConcentrations = std::array<std::array<float, kMaxSpecies + 1>, kMaxPoints + 1>;

// The model as the simulation sees it: values and species concentrations (mol/L) of every point
// of one experiment at the answer file's parameter values.
class SimulationModel {
 public:
  virtual ~SimulationModel() = default;
  // False when the run must stop (the model has printed why).
  virtual bool evaluate(int experiment, ModelValues& model, SpeciesConcentrations& concentration) = 0;
};

// The simulation pass over all experiments, in answer-file order: model values printed as the
// fit's evaluation pass prints them, species concentrations to xval.res (state.model.species
// values per point), the noise dialogue (answered from `request` when request.library: noise on
// for a non-zero seed, at request.noiseLevel), each equilibrium experiment's data file rewritten,
// then "Simulation complete. ". The data files and xval.res are replaced only after the whole
// dialogue has been answered, so a pass cut short (end of input, an unreadable answer, Q)
// leaves them as they were; S writes the experiments simulated so far. `callback`, when given,
// is polled before each experiment. Returns false when the run must stop abnormally (messages
// printed). Nothing is fitted.
bool SimulateWith(KernelState& state, SimulationNoise& noise, SimulationModel& model, Console& console,
                  const RunRequest& request, IterationCallback* callback = nullptr);

// SimulateWith the equilibrium model of the answer file.
bool Simulate(KernelState& state, SimulationNoise& noise, Console& console, const RunRequest& request,
              IterationCallback* callback = nullptr);

}  // namespace talvor
