#include "kernel/run/simulation.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/base/console.h"
#include "kernel/base/file_replacement.h"
#include "kernel/base/fixed_format.h"
#include "kernel/base/run_folder.h"
#include "kernel/model/equilibrium_model.h"
#include "kernel/run/operator_dialogue.h"

namespace talvor {
namespace {

// RAN1's generators: (multiplier, increment, modulus). The first two fill the shuffle table, the
// third picks the entry; every product stays below 2^31.
constexpr int32_t kM1 = 259200, kA1 = 7141, kC1 = 54773;
constexpr int32_t kM2 = 134456, kA2 = 8121, kC2 = 28411;
constexpr int32_t kM3 = 243000, kA3 = 4561, kC3 = 51349;
constexpr float kRm1 = 1.0f / static_cast<float>(kM1);
constexpr float kRm2 = 1.0f / static_cast<float>(kM2);
constexpr int kTableSize = 97;

// A table entry: the first generator's value refined by the second, in single precision.
float tableEntry(int32_t ix1, int32_t ix2) {
  const float fine = static_cast<float>(ix2) * kRm2;
  const float sum = static_cast<float>(ix1) + fine;
  return sum * kRm1;
}

const char* const kNoisePrompt = "Add noise to simulation? (t/f): ";
const char* const kSeedPrompt = "Enter random integer to seed number generator: ";
const char* const kLevelPrompt = "Enter percent noise desired: ";
const char* const kOtherNoisePrompt = "Enter stdev. phase,modulation,iseed1,iseed2: ";
const char* const kFormatPrompt = "Save simulation in std. ASCII or ISS format (0,1)? ";

// A standard deviation of 0 would give the written file infinite weights.
constexpr float kStandInDeviation = 1.0f;

void inputError(Console& console, std::string_view prompt, std::string_view answer) {
  console.errorLine(ListLine() << "Input error: the answer \"" << answer << "\" to \"" << prompt
                               << "\" cannot be read.");
}

void endOfInput(Console& console, std::string_view prompt) {
  console.errorLine(ListLine() << "Input error: no answer to \"" << prompt << "\".");
}

bool askNoise(Console& console, const RunRequest& request, bool& on) {
  if (request.library) {
    on = request.seed != 0;
    logAnswer(console, kNoisePrompt, on ? "t" : "f");
    return true;
  }
  std::string answer;
  if (!askOperator(console, kNoisePrompt, answer)) {
    endOfInput(console, kNoisePrompt);
    return false;
  }
  if (!parseLogicalAnswer(answer, on)) {
    inputError(console, kNoisePrompt, answer);
    return false;
  }
  return true;
}

// The seed question repeats until an integer comes.
bool askSeed(Console& console, const RunRequest& request, int32_t& seed) {
  if (request.library) {
    seed = request.seed;
    logAnswer(console, kSeedPrompt, std::to_string(seed));
    return true;
  }
  for (;;) {
    std::string answer;
    if (!askOperator(console, kSeedPrompt, answer)) {
      endOfInput(console, kSeedPrompt);
      return false;
    }
    std::string item;
    int64_t value = 0;
    if (splitAnswer(answer, &item, 1) == 1 && parseFreeInt(item, value) && value >= INT32_MIN && value <= INT32_MAX) {
      seed = static_cast<int32_t>(value);
      return true;
    }
  }
}

bool askLevel(Console& console, const RunRequest& request, float& level) {
  if (request.library) {
    level = static_cast<float>(request.noiseLevel);
    logAnswer(console, kLevelPrompt, listReal(level).substr(1));
    return true;
  }
  std::string answer;
  if (!askOperator(console, kLevelPrompt, answer)) {
    endOfInput(console, kLevelPrompt);
    return false;
  }
  std::string item;
  if (splitAnswer(answer, &item, 1) != 1 || !parseFreeReal(item, level)) {
    inputError(console, kLevelPrompt, answer);
    return false;
  }
  return true;
}

// An experiment of class other has no model here; its dialogue is kept so that a console
// session answers the same questions as ever, and nothing is written for it.
bool otherExperimentDialogue(int e, Console& console, const RunRequest& request, SimulationNoise& noise) {
  bool on = false;
  if (!askNoise(console, request, on)) return false;
  if (on && !request.library) {
    console.line(kOtherNoisePrompt);
    console.line(ListLine() << "(iseed1 and 2 are random number gen. seeds)");
    console.line(ListLine() << "(enter any large integer)");
    console.line("");
    std::string answer;
    if (!console.readLine(answer)) {
      endOfInput(console, kOtherNoisePrompt);
      return false;
    }
    std::string items[4];
    float value = 0.0f;
    const int count = splitAnswer(answer, items, 4);
    for (int k = 0; k < count; ++k) {
      if (!parseFreeReal(items[k], value)) {
        inputError(console, kOtherNoisePrompt, answer);
        return false;
      }
    }
  }
  if (e != 1) return true;
  noise.format = 0;
  if (request.library) {
    logAnswer(console, kFormatPrompt, "0");
    return true;
  }
  std::string answer;
  if (!askOperator(console, kFormatPrompt, answer)) {
    endOfInput(console, kFormatPrompt);
    return false;
  }
  std::string item;
  int64_t format = 0;
  if (splitAnswer(answer, &item, 1) == 1 && !parseFreeInt(item, format)) {
    inputError(console, kFormatPrompt, answer);
    return false;
  }
  if (format != 0) console.line(ListLine() << "Only the plain text format is written; format 0 is used.");
  return true;
}

// A data file's new text, kept until the whole dialogue has been answered: a simulation cut
// short leaves every data file as it was.
struct PendingFile {
  std::string name;
  std::string contents;
  std::string announce;
};

// Simulates the points of one time-domain experiment into a pending data file. A file that may
// not be replaced is skipped, its abscissas left as they were, with a line that says why.
bool simulateExperiment(KernelState& state, int e, const ModelValues& model, SimulationNoise& noise, bool noiseOn,
                        Console& console, const RunRequest& request, std::vector<PendingFile>& pending) {
  const ExperimentRecord& ex = state.experiment[e];
  const CurveData& curve = state.curve[ex.timeDomainIndex];
  const std::string refusal = replacementRefusal(inRunFolder(state.folder, ex.dataFileName));
  if (!refusal.empty()) {
    console.line(ListLine() << refusal);
    return true;
  }

  noise.on = noiseOn;
  if (noise.on) {
    if (!askSeed(console, request, noise.seed)) return false;
    if (ex.isEquilibrium() && !askLevel(console, request, noise.level)) return false;
    int32_t idum = static_cast<int32_t>(-static_cast<int64_t>(noise.seed));
    RAN1(idum, noise.ran);
  }
  const bool standIn = noise.level == 0.0f;
  const float deviation = standIn ? kStandInDeviation : noise.level;
  std::ostringstream out;
  int32_t idum = 1;  // RAN1 keeps its own state once initialised
  for (int i = curve.firstPoint; i <= curve.lastPoint; ++i) {
    float v = model[i];
    if (noise.on) {
      const float g = GASDEV(idum, noise.ran, noise.gauss);
      const float a = ex.isEquilibrium() ? noise.level : std::sqrt(model[i]);
      v = model[i] + a * g;
      if (v < 0.0f) v = model[i];
    }
    if (!std::isfinite(v) || !std::isfinite(deviation)) {
      console.errorLine(ListLine() << "Experiment # " << e << ", point # " << i
                                   << ": the simulated value is not a finite number; no data file is written.");
      return false;
    }
    out << (ListLine() << curve.points[i].x << v << deviation).str() << '\n';
  }
  std::string announce = "Simulated data written to file: " + ex.dataFileName;
  if (standIn) announce += " (standard deviation written as 1.0 because the noise level is 0)";
  pending.push_back({inRunFolder(state.folder, ex.dataFileName), out.str(), announce});
  return true;
}

// Replaces the data files and xval.res with their new texts; a failure is reported by name and
// leaves that file whole. False when any file could not be written.
bool writePending(const std::vector<PendingFile>& pending, const std::string& xval, const std::string& folder,
                  Console& console) {
  bool ok = true;
  std::string error;
  for (const PendingFile& file : pending) {
    if (replaceFile(file.name, file.contents, Durability::kUserFile, error)) {
      console.line(ListLine() << file.announce);
    } else {
      console.errorLine(ListLine() << error);
      ok = false;
    }
  }
  if (!replaceFile(inRunFolder(folder, "xval.res"), xval, Durability::kRegenerable, error)) {
    console.errorLine(ListLine() << error);
    ok = false;
  }
  return ok;
}

class EquilibriumSimulation : public SimulationModel {
 public:
  EquilibriumSimulation(KernelState& state, Console& console) : state_(state), console_(console) {}

  bool evaluate(int experiment, ModelValues& model, SpeciesConcentrations& concentration) override {
    if (!EvaluateExperiment(state_, experiment, state_.parameters.value, result_, console_)) return false;
    model = result_.model;
    concentration = result_.concentration;
    return true;
  }

 private:
  KernelState& state_;
  Console& console_;
  EvaluationResult result_;
};

}  // namespace

float RAN1(int32_t& idum, Ran1State& s) {
  if (idum < 0 || !s.initialised) {
    s.initialised = true;
    // The published code takes a truncated remainder here, which leaves all three generators
    // negative for a positive argument above the increment and can trap the normal deviates in
    // an endless redraw; the non-negative remainder gives the same values for every negative
    // argument and a working generator for the others.
    const int64_t start = (static_cast<int64_t>(kC1) - idum) % kM1;
    s.ix1 = static_cast<int32_t>(start < 0 ? start + kM1 : start);
    s.ix1 = (kA1 * s.ix1 + kC1) % kM1;
    s.ix2 = s.ix1 % kM2;
    s.ix1 = (kA1 * s.ix1 + kC1) % kM1;
    s.ix3 = s.ix1 % kM3;
    for (int j = 1; j <= kTableSize; ++j) {
      s.ix1 = (kA1 * s.ix1 + kC1) % kM1;
      s.ix2 = (kA2 * s.ix2 + kC2) % kM2;
      s.table[j] = tableEntry(s.ix1, s.ix2);
    }
    idum = 1;
  }
  s.ix1 = (kA1 * s.ix1 + kC1) % kM1;
  s.ix2 = (kA2 * s.ix2 + kC2) % kM2;
  s.ix3 = (kA3 * s.ix3 + kC3) % kM3;
  const int j = 1 + (kTableSize * s.ix3) / kM3;
  const float value = s.table[j];
  s.table[j] = tableEntry(s.ix1, s.ix2);
  return value;
}

float GASDEV(int32_t& idum, Ran1State& ran, GasdevState& gauss) {
  if (gauss.haveSpare) {
    gauss.haveSpare = false;
    return gauss.spare;
  }
  float v1 = 0.0f, v2 = 0.0f, r = 0.0f;
  // A point strictly inside the unit circle, and not its centre, where log(r) / r has no value.
  do {
    v1 = 2.0f * RAN1(idum, ran) - 1.0f;
    v2 = 2.0f * RAN1(idum, ran) - 1.0f;
    r = v1 * v1 + v2 * v2;
  } while (r >= 1.0f || r == 0.0f);
  const float factor = std::sqrt(-2.0f * std::log(r) / r);
  gauss.spare = v1 * factor;
  gauss.haveSpare = true;
  return v2 * factor;
}

bool SimulateWith(KernelState& state, SimulationNoise& noise, SimulationModel& model, Console& console,
                  const RunRequest& request, IterationCallback* callback) {
  const std::string xvalRefusal = replacementRefusal(inRunFolder(state.folder, "xval.res"));
  if (!xvalRefusal.empty()) {
    console.errorLine(ListLine() << "Error in opening xval.res for the simulated species values.");
    console.errorLine(ListLine() << xvalRefusal);
    return false;
  }
  std::ostringstream xval;
  std::vector<PendingFile> pending;
  ModelValues values{};
  SpeciesConcentrations concentration{};
  for (int e = 1; e <= state.experimentCount; ++e) {
    // The operator's Q and S reach a simulation as they reach a fit: Q drops everything, S
    // keeps the experiments simulated so far.
    const FitCommand command = callback != nullptr ? callback->poll() : FitCommand::kContinue;
    if (command == FitCommand::kQuit) {
      console.line(ListLine() << "Aborting GLOBAL KERNEL without saving results...");
      return false;
    }
    if (command == FitCommand::kStopAndSave) {
      console.line(ListLine() << "Stopping GLOBAL KERNEL and saving results...");
      return writePending(pending, xval.str(), state.folder, console);
    }
    const ExperimentRecord& ex = state.experiment[e];
    if (!ex.isTimeDomain()) {
      if (!otherExperimentDialogue(e, console, request, noise)) return false;
      continue;
    }
    const CurveData& curve = state.curve[ex.timeDomainIndex];
    values.fill(0.0f);
    if (ex.isEquilibrium() && !model.evaluate(e, values, concentration)) return false;
    for (int i = curve.firstPoint; i <= curve.lastPoint; ++i) console.line(ListLine() << values[i] << i);

    if (ex.isEquilibrium()) {
      for (int m = 1; m <= state.model.species; ++m) {
        for (int i = curve.firstPoint; i <= curve.lastPoint; ++i) {
          if (!std::isfinite(concentration[i][m])) {
            console.errorLine(ListLine() << "Experiment # " << e << ", point # " << i
                                         << ": the simulated value is not a finite number; no data file is written.");
            return false;
          }
          xval << (ListLine() << m << i).str() << '\n';
          xval << (ListLine() << concentration[i][m]).str() << '\n';
        }
      }
    }

    // The evaluation pass reports each experiment's chi-square; simulated experiments have no
    // observed values yet, so it is that of zero weights.
    float sum = 0.0f;
    const float chi = experimentChiSquare(state, e, values, sum);
    console.line(ListLine() << "Local chisquare for curve " << e << " = " << chi);

    bool noiseOn = false;
    if (!askNoise(console, request, noiseOn)) return false;
    if (!simulateExperiment(state, e, values, noise, noiseOn, console, request, pending)) return false;
  }
  const bool written = writePending(pending, xval.str(), state.folder, console);
  console.line(ListLine() << "Simulation complete. ");
  return written;
}

bool Simulate(KernelState& state, SimulationNoise& noise, Console& console, const RunRequest& request,
              IterationCallback* callback) {
  EquilibriumSimulation model(state, console);
  return SimulateWith(state, noise, model, console, request, callback);
}

}  // namespace talvor
