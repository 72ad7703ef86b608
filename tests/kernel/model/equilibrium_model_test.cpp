#include "kernel/model/equilibrium_model.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/recording_console.h"
#include "support/temp_dir.h"

namespace talvor {
namespace {

using testing::RecordingConsole;
using testing::TempDir;

constexpr double kR = 0.00199;               // kcal/(mol K)
constexpr double kSolverR = 1.0 / 503.2206;  // kcal/(mol K)

struct SpeciesRow {
  int a1, a2, a3, isomers;
  std::vector<double> yields;
};

// A model file in the layout the desktop program writes.
std::string modelText(int freeEnergySpecies, const std::vector<SpeciesRow>& rows, int scaler,
                      const std::string& solver) {
  const std::string stars(75, '*');
  char buf[96];
  std::string text = "Number of Free Energy Equations:" + std::to_string(freeEnergySpecies) +
                     "\r\nNumber of Possible Species:" + std::to_string(rows.size()) + "\r\nNumber of Elements:2" +
                     "\r\nConcentration Scaler(3=mM,6=uM,9=nM):" + std::to_string(scaler) + "\r\nSolver:" + solver +
                     "\r\n" + stars + "\r\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    const SpeciesRow& r = rows[i];
    std::snprintf(buf, sizeof buf, "%16s%02zu(%05.2f)(%05.2f)(%05.2f)(%05.2f)\r\n", "", i + 1, double(r.a1),
                  double(r.a2), double(r.a3), double(r.isomers));
    text += buf;
  }
  text += stars + "\r\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%16s%02zu(0.00)(0.00)(0.00)\r\n", "", i + 1);
    text += buf;
  }
  text += stars + "\r\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    for (double y : rows[i].yields) {
      std::snprintf(buf, sizeof buf, "%16s%02zu(%4.2f)\r\n", "", i + 1, y);
      text += buf;
    }
  }
  return text;
}

struct Slot {
  const char* kind;
  float value;
  bool fixed = false;
};

// Answer-file-like state for experiment 1: one slot per parameter line, logic and descriptor
// numbers counting up, descriptor texts as the answer file carries them.
KernelState makeState(const std::vector<Slot>& slots, const GroundState& ground, const std::vector<float>& abscissas,
                      std::array<float, kMaxParameters + 1>& p) {
  KernelState state;
  state.experimentCount = 1;
  state.timeDomainCount = 1;
  ExperimentRecord& e = state.experiment[1];
  e.dataType = "TIMEGS";
  e.timeDomainIndex = 1;
  e.ground = ground;
  for (size_t j = 1; j <= slots.size(); ++j) {
    char text[40];
    std::snprintf(text, sizeof text, "%11s %-7s%-11s", "tm.ans", slots[j - 1].kind, slots[j - 1].fixed ? "fix" : "");
    e.slots[j] = {static_cast<int>(j), static_cast<int>(j)};
    state.parameters.descriptor[j] = text;
    p[j] = slots[j - 1].value;
  }
  state.parameters.count = static_cast<int>(slots.size());
  CurveData& curve = state.curve[1];
  curve.lastPoint = static_cast<int>(abscissas.size());
  for (size_t i = 1; i <= abscissas.size(); ++i) curve.points[i].x = abscissas[i - 1];
  return state;
}

GroundState ground(const char* observable, const char* type, float c1, float c2, float temperature) {
  GroundState g;
  g.observable = observable;
  g.experimentType = type;
  g.total = {0.0f, c1, c2, 0.0f};
  g.temperature = temperature;
  return g;
}

// Protein P binds ligand L: PL, free P, free L; one isomer each, all quantum yields 1.
const std::vector<SpeciesRow> kBindingModel = {{1, 1, 0, 1, {1}}, {1, 0, 0, 1, {1}}, {0, 1, 0, 1, {1}}};

ModelDefinition modelOf(const std::vector<SpeciesRow>& rows, int freeEnergySpecies) {
  ModelDefinition m;
  m.freeEnergySpecies = freeEnergySpecies;
  m.species = static_cast<int>(rows.size());
  for (int i = 1; i <= m.species; ++i) {
    m.entry[i].coefficient = {0.0f, float(rows[i - 1].a1), float(rows[i - 1].a2), float(rows[i - 1].a3)};
    m.entry[i].isomers = rows[i - 1].isomers;
  }
  return m;
}

Conditions conditionsAt(ExperimentType type, float temperature) {
  Conditions c;
  c.type = type;
  c.referenceTemperature = temperature;
  c.temperature = temperature;
  c.rt = 0.00199f * temperature;
  c.pv = 77.397f * temperature;
  c.scale = 1e-6f;
  return c;
}

// Temperature scan: with a temperature-independent enthalpy, dG(T) = dH - T dS, where
// dS = (dH - dG(T0)) / T0; at T0 the energy is dG itself.
TEST(EffectiveEnergies, TemperatureScanFollowsGibbsHelmholtz) {
  const ModelDefinition model = modelOf(kBindingModel, 1);
  const float t0 = 298.15f;
  SpeciesEnergies energies;
  energies.singleEnergy[1] = 7.5f;
  energies.enthalpy[1][1] = -12.0f;
  Conditions conditions = conditionsAt(ExperimentType::kTemp, t0);
  const double entropy = (-12.0 - 7.5) / t0;
  for (const float t : {t0, 310.0f, 330.0f, 280.0f}) {
    updateEffectiveEnergies(model, 1, t, conditions, energies);
    EXPECT_NEAR(energies.effective[1], -12.0 - t * entropy, 1e-4) << t;
    EXPECT_EQ(conditions.temperature, t);
  }
  updateEffectiveEnergies(model, 1, t0, conditions, energies);
  EXPECT_EQ(energies.effective[1], 7.5f);
}

TEST(EffectiveEnergies, PressureWithoutVolumeChangeIsFlat) {
  const ModelDefinition model = modelOf(kBindingModel, 1);
  SpeciesEnergies energies;
  energies.singleEnergy[1] = 6.0f;
  Conditions conditions = conditionsAt(ExperimentType::kPres, 293.0f);
  for (const float pressure : {1.0f, 500.0f, 2000.0f}) {
    updateEffectiveEnergies(model, 1, pressure, conditions, energies);
    EXPECT_EQ(energies.effective[1], 6.0f);
  }
}

// Two sites of one species: Boltzmann fractions, summing to 1, in the ratio exp((G1 - G2) / RT),
// and an effective energy that is their weighted mean; at every pressure of a scan.
TEST(EffectiveEnergies, TwoSiteFractionsAreBoltzmannWeights) {
  const ModelDefinition model = modelOf({{1, 1, 0, 2, {1, 1}}, {1, 0, 0, 1, {1}}, {0, 1, 0, 1, {1}}}, 1);
  SpeciesEnergies energies;
  energies.isomerEnergy[1][1] = 5.0f;
  energies.isomerEnergy[1][2] = 5.4f;
  energies.volume[1][1] = 0.0f;
  energies.volume[1][2] = 40.0f;
  const float t = 298.0f;
  Conditions conditions = conditionsAt(ExperimentType::kPres, t);
  for (const float pressure : {0.0f, 300.0f, 1000.0f}) {
    updateEffectiveEnergies(model, 1, pressure, conditions, energies);
    const double g1 = 5.0;
    const double g2 = 5.4 - pressure * 40.0 * kR * t / (77.397 * t);
    const double f1 = energies.fraction[1][1];
    const double f2 = energies.fraction[1][2];
    EXPECT_NEAR(f1 + f2, 1.0, 1e-6);
    EXPECT_NEAR(f1 / f2, std::exp((g1 - g2) / (kR * t)), 1e-4 * f1 / f2);
    EXPECT_NEAR(energies.effective[1], f1 * g1 + f2 * g2, 1e-5);
  }
}

TEST(EffectiveEnergies, DenaturantLowersEnergyLinearly) {
  const ModelDefinition model = modelOf(kBindingModel, 1);
  SpeciesEnergies energies;
  energies.singleEnergy[1] = 4.0f;
  energies.slope[1][1] = 1.5f;
  Conditions conditions = conditionsAt(ExperimentType::kFold, 298.0f);
  for (const float d : {0.0f, 1.0f, 2.5f}) {
    updateEffectiveEnergies(model, 1, d, conditions, energies);
    EXPECT_NEAR(energies.effective[1], 4.0 - 1.5 * d, 1e-6) << d;
  }
}

// A complex with two sites in a denaturant scan: each site energy G_k = XSG_k - m_k D, the
// complex the Boltzmann mean of the two, computed here in double precision; with a two-state
// free species the unfolded share of its energy comes off as for a one-site complex.
TEST(EffectiveEnergies, DenaturantScanOfTwoSitesTakesTheirBoltzmannMean) {
  const double t = 298.0;
  const double rt = kR * t;
  for (const int unfoldingStates : {1, 2}) {
    SCOPED_TRACE(unfoldingStates);
    const ModelDefinition model =
        modelOf({{1, 1, 0, 2, {1, 1}}, {1, 0, 0, unfoldingStates, {1, 1}}, {0, 1, 0, 1, {1}}}, 1);
    SpeciesEnergies energies;
    energies.isomerEnergy[1][1] = 6.0f;
    energies.isomerEnergy[1][2] = 5.5f;
    energies.slope[1][1] = 1.0f;
    energies.slope[1][2] = 0.2f;
    energies.isomerEnergy[2][1] = 3.0f;
    energies.slope[2][1] = 1.2f;
    Conditions conditions = conditionsAt(ExperimentType::kFold, static_cast<float>(t));
    conditions.total[2] = 1e-6f;
    for (const float d : {0.0f, 0.5f, 2.0f}) {
      updateEffectiveEnergies(model, 1, d, conditions, energies);
      const double g1 = 6.0 - 1.0 * d;
      const double g2 = 5.5 - 0.2 * d;
      const double w1 = std::exp(g1 / rt);
      const double w2 = std::exp(g2 / rt);
      double expected = (w1 * g1 + w2 * g2) / (w1 + w2);
      if (unfoldingStates == 2) {
        const double gu = 3.0 - 1.2 * d;
        const double folded = std::exp(gu / rt) / (1.0 + std::exp(gu / rt));
        expected -= gu * (1.0 - folded);
      }
      EXPECT_NEAR(energies.effective[1], expected, 1e-4) << d;
      EXPECT_NEAR(energies.fraction[1][1], w1 / (w1 + w2), 1e-5) << d;
    }
  }
}

TEST(EffectiveEnergies, TitrationSetsTotalAndKeepsFirstPointEnergies) {
  const ModelDefinition model = modelOf(kBindingModel, 1);
  SpeciesEnergies energies;
  energies.singleEnergy[1] = 8.0f;
  Conditions conditions = conditionsAt(ExperimentType::kLig1, 298.0f);
  updateEffectiveEnergies(model, 1, 2.0f, conditions, energies);
  energies.singleEnergy[1] = 99.0f;
  updateEffectiveEnergies(model, 2, 5.0f, conditions, energies);
  EXPECT_EQ(energies.effective[1], 8.0f);
  EXPECT_NEAR(conditions.total[2], 5e-6f, 1e-12f);
}

// The desktop layout of a two-site species (deltaG, then xsiteG) and the layout with xsiteG lines
// only give the same tables; per-isomer terms follow the energy lines; Xval gives one signal per
// isomer of every species in order.
TEST(SlotAssignment, BothLayoutsOfSeveralSitesAgree) {
  const ModelDefinition model =
      modelOf({{1, 0, 0, 1, {1}}, {1, 1, 0, 2, {1, 1}}, {1, 0, 0, 1, {1}}, {0, 1, 0, 1, {1}}}, 2);
  const std::vector<std::vector<Slot>> layouts = {
      {{"deltaG", 3},
       {"deltaV", 10},
       {"deltaG", 5},
       {"xsiteG", 6},
       {"deltaV", 20},
       {"deltaV", 30},
       {"Xval", 1},
       {"Xval", 2},
       {"Xval", 3},
       {"Xval", 4},
       {"Xval", 5}},
      {{"deltaG", 3},
       {"deltaV", 10},
       {"xsiteG", 5},
       {"xsiteG", 6},
       {"deltaV", 20},
       {"deltaV", 30},
       {"Xval", 1},
       {"Xval", 2},
       {"Xval", 3},
       {"Xval", 4},
       {"Xval", 5}},
  };
  for (const auto& slots : layouts) {
    std::array<float, kMaxParameters + 1> p{};
    const KernelState state = makeState(slots, ground("obspr", "pres", 1, 1, 298), {}, p);
    SpeciesEnergies e;
    ASSERT_TRUE(assignSlotValues(model, state.parameters, state.experiment[1], p, e));
    EXPECT_EQ(e.singleEnergy[1], 3.0f);
    EXPECT_EQ(e.volume[1][1], 10.0f);
    EXPECT_EQ(e.singleEnergy[2], 0.0f);
    EXPECT_EQ(e.isomerEnergy[2][1], 5.0f);
    EXPECT_EQ(e.isomerEnergy[2][2], 6.0f);
    EXPECT_EQ(e.volume[2][1], 20.0f);
    EXPECT_EQ(e.volume[2][2], 30.0f);
    const float signals[][3] = {{}, {0, 1}, {0, 2, 3}, {0, 4}, {0, 5}};
    for (int s = 1; s <= 4; ++s)
      for (int k = 1; k <= model.entry[s].isomers; ++k) EXPECT_EQ(e.signal[s][k], signals[s][k]) << s << " " << k;
  }
}

// 1:1 binding titrated with ligand and watched through the protein: with signals 1 (free P) and
// 2 (PL) and equal yields, the value is 1 + the bound fraction of P from the quadratic mass
// balance, K = exp(dG / (R T)) with the solver's R. Edited between runs, the model file's unit is
// honoured.
TEST(EvaluateExperiment, LigandTitrationMatchesQuadraticBinding) {
  TempDir dir;
  const float t = 298.15f;
  const float dg = 8.0f;
  const double k = std::exp(dg / (kSolverR * t));
  const std::vector<float> ligand = {0.0f, 0.1f, 0.5f, 1.0f, 2.0f, 5.0f, 20.0f};
  std::array<float, kMaxParameters + 1> p{};
  KernelState state = makeState({{"deltaG", dg}, {"Xval", 2.0f}, {"Xval", 1.0f}, {"Xval", 0.0f, true}},
                                ground("obspr", "lig1", 1.0f, 0.0f, t), ligand, p);
  auto when = std::filesystem::file_time_type::clock::now();
  for (const int scaler : {6, 3}) {
    SCOPED_TRACE(scaler);
    dir.write("tm.ans", modelText(1, kBindingModel, scaler, "EQS"));
    when += std::chrono::seconds(1);
    std::filesystem::last_write_time("tm.ans", when);
    const double f = std::pow(10.0, -scaler);
    RecordingConsole console;
    EvaluationResult out;
    ASSERT_TRUE(EvaluateExperiment(state, 1, p, out, console));
    EXPECT_EQ(out.slotCount, 4);
    EXPECT_EQ(out.fixedCount, 1);
    for (size_t i = 1; i <= ligand.size(); ++i) {
      const double pt = 1.0 * f;
      const double lt = ligand[i - 1] * f;
      const double kd = 1.0 / k;
      const double sum = pt + lt + kd;
      const double bound = 2.0 * pt * lt / (sum + std::sqrt((pt - lt) * (pt - lt) + 2.0 * kd * (pt + lt) + kd * kd));
      EXPECT_NEAR(out.model[i], 1.0 + bound / pt, 1e-4) << "point " << i;
      const auto& c = out.concentration[i];
      EXPECT_NEAR((c[1] + c[2]) / pt, 1.0, 1e-5) << "point " << i;
      if (lt > 0) {
        EXPECT_NEAR((c[1] + c[3]) / lt, 1.0, 1e-5) << "point " << i;
      }
    }
  }
}

// A result evaluated into again holds exactly what a fresh one would, after an evaluation with
// more points and a model of more species.
TEST(EvaluateExperiment, AResultEvaluatedIntoAgainEqualsAFreshOne) {
  TempDir dir;
  const std::vector<SpeciesRow> twoComplexes = {
      {1, 1, 0, 1, {1}}, {1, 2, 0, 1, {1}}, {1, 0, 0, 1, {1}}, {0, 1, 0, 1, {1}}};
  dir.write("tm.ans", modelText(2, twoComplexes, 6, "EQS"));
  std::array<float, kMaxParameters + 1> p{};
  KernelState larger =
      makeState({{"deltaG", 8}, {"deltaG", 14}, {"Xval", 3}, {"Xval", 4}, {"Xval", 1}, {"Xval", 0, true}},
                ground("obspr", "lig1", 1, 0, 298), {0.1f, 0.5f, 1, 2, 5, 10, 20}, p);
  auto reused = std::make_unique<EvaluationResult>();
  RecordingConsole console;
  ASSERT_TRUE(EvaluateExperiment(larger, 1, p, *reused, console));

  dir.write("tm.ans", modelText(1, kBindingModel, 6, "EQS"));
  std::filesystem::last_write_time("tm.ans", std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
  KernelState smaller = makeState({{"deltaG", 8}, {"Xval", 2}, {"Xval", 1}, {"Xval", 0, true}},
                                  ground("obspr", "lig1", 1, 0, 298), {0.5f, 2, 8}, p);
  ASSERT_TRUE(EvaluateExperiment(smaller, 1, p, *reused, console));
  auto fresh = std::make_unique<EvaluationResult>();
  ASSERT_TRUE(EvaluateExperiment(smaller, 1, p, *fresh, console));
  EXPECT_EQ(std::memcmp(&reused->model, &fresh->model, sizeof fresh->model), 0);
  EXPECT_EQ(std::memcmp(&reused->concentration, &fresh->concentration, sizeof fresh->concentration), 0);
  const SpeciesEnergies& a = reused->energies;
  const SpeciesEnergies& b = fresh->energies;
  for (auto [x, y] : {std::pair{&a.isomerEnergy, &b.isomerEnergy},
                      {&a.volume, &b.volume},
                      {&a.slope, &b.slope},
                      {&a.enthalpy, &b.enthalpy},
                      {&a.signal, &b.signal},
                      {&a.fraction, &b.fraction}})
    EXPECT_EQ(std::memcmp(x, y, sizeof *x), 0);
  EXPECT_EQ(std::memcmp(&a.singleEnergy, &b.singleEnergy, sizeof a.singleEnergy), 0);
  EXPECT_EQ(std::memcmp(&a.effective, &b.effective, sizeof a.effective), 0);
  EXPECT_EQ(reused->slotCount, fresh->slotCount);
  EXPECT_EQ(reused->fixedCount, fresh->fixedCount);
  EXPECT_TRUE(console.errors.empty());
}

// Two-state unfolding by denaturant: EFF = dG - m D, fA = 1 / (1 + exp(EFF / RT)), and with
// Q = 1 the signal goes from S to E as fA goes from 0 to 1.
TEST(EvaluateExperiment, TwoStateDenaturantScan) {
  TempDir dir;
  dir.write("tm.ans", modelText(1, {{1, 0, 0, 1, {1}}, {1, 0, 0, 1, {1}}}, 6, "MFLD"));
  const float t = 293.0f;
  const std::vector<float> denaturant = {0.0f, 1.0f, 2.0f, 2.5f, 3.0f, 4.0f, 6.0f};
  std::array<float, kMaxParameters + 1> p{};
  KernelState state = makeState({{"deltaG", 5.0f}, {"mslope", 2.0f}, {"Sval", 10.0f}, {"Eval", 4.0f}},
                                ground("obspr", "fold", 1.0f, 0.0f, t), denaturant, p);
  RecordingConsole console;
  EvaluationResult out;
  ASSERT_TRUE(EvaluateExperiment(state, 1, p, out, console));
  for (size_t i = 1; i <= denaturant.size(); ++i) {
    const double eff = 5.0 - 2.0 * denaturant[i - 1];
    const double fA = 1.0 / (1.0 + std::exp(eff / (kR * t)));
    EXPECT_NEAR(out.model[i], 10.0 - 6.0 * fA, 1e-4) << "point " << i;
  }
}

TEST(EvaluateExperiment, FaultsStopTheRunWithAMessage) {
  struct Case {
    const char* name;
    const char* solver;
    GroundState ground;
    float low, high;
    const char* message;
  };
  const Case cases[] = {
      {"solver", "GEQ", ground("obspr", "lig1", 1, 0, 298), 0, 1,
       " Error in experiment 1: model file tm.ans names the solver \"GEQ\"; EQS or MFLD expected"},
      {"type", "EQS", ground("obspr", "conc", 1, 0, 298), 0, 1,
       " Error in experiment 1: experiment type \"conc\" is none of prot, lig1, lig2, fold, pres, temp"},
      {"observable", "EQS", ground("aprot", "lig1", 1, 0, 298), 0, 1,
       " Error in experiment 1: observable \"aprot\" is none of obspr, obsl1, obsl2, xfrac, xfrl1, xfrl2, xconc"},
      {"equal levels", "MFLD", ground("obspr", "lig1", 1, 0, 298), 2, 2,
       " Error in experiment 1: the two-state solver needs different Sval and Eval, both are 2.000000"},
      {"zero total", "EQS", ground("obspr", "lig1", 0, 0, 298), 0, 1,
       " Error in experiment 1: at point 1 the total concentration of element 1 is 0, so the intensities of "
       "observable obspr are undefined"},
      {"zero reference temperature", "EQS", ground("obspr", "temp", 1, 1, 0), 0, 1,
       " Error in experiment 1: the grstate temperature must be above 0 K, found 0.000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("tm.ans", modelText(1, kBindingModel, 6, c.solver));
    std::array<float, kMaxParameters + 1> p{};
    KernelState state =
        makeState({{"deltaG", 8}, {"Xval", 2}, {"Xval", 1}, {"Xval", 0}, {"Sval", c.low}, {"Eval", c.high}}, c.ground,
                  {300.0f}, p);
    RecordingConsole console;
    EvaluationResult out;
    EXPECT_FALSE(EvaluateExperiment(state, 1, p, out, console));
    ASSERT_EQ(console.errors.size(), 1u);
    EXPECT_EQ(console.errors[0], c.message);
    EXPECT_EQ(console.pauses, 1);
  }
}

TEST(EvaluateExperiment, MissingModelFileStopsTheRun) {
  TempDir dir;
  std::array<float, kMaxParameters + 1> p{};
  KernelState state = makeState({{"deltaG", 8}}, ground("obspr", "lig1", 1, 0, 298), {1.0f}, p);
  RecordingConsole console;
  EvaluationResult out;
  EXPECT_FALSE(EvaluateExperiment(state, 1, p, out, console));
  ASSERT_EQ(console.errors.size(), 1u);
  EXPECT_EQ(console.errors[0], " Error in opening answer file");
  EXPECT_EQ(console.pauses, 1);
}

// The experiment is checked against its model file when it is read, not at every evaluation; a
// model file edited during the run is read again and the experiment checked again, with the
// messages of the first check.
TEST(PrepareExperiment, ChecksOnceAndAgainWhenTheModelFileChanges) {
  TempDir dir;
  dir.write("tm.ans", modelText(1, kBindingModel, 6, "EQS"));
  std::array<float, kMaxParameters + 1> p{};
  KernelState state =
      makeState({{"deltaG", 8}, {"Xval", 2}, {"Xval", 1}, {"Xval", 0}}, ground("obspr", "lig1", 1, 0, 298), {1.0f}, p);
  RecordingConsole console;
  ASSERT_TRUE(PrepareExperiment(state, 1, console));
  EvaluationResult out;
  // The record's keyword is not looked at again while the model file stays as it was.
  state.experiment[1].ground.experimentType = "conc";
  EXPECT_TRUE(EvaluateExperiment(state, 1, p, out, console));
  EXPECT_TRUE(console.errors.empty());

  dir.write("tm.ans", modelText(1, kBindingModel, 3, "EQS"));
  std::filesystem::last_write_time("tm.ans", std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
  EXPECT_FALSE(EvaluateExperiment(state, 1, p, out, console));
  ASSERT_EQ(console.errors.size(), 1u);
  EXPECT_EQ(console.errors[0],
            " Error in experiment 1: experiment type \"conc\" is none of prot, lig1, lig2, fold, pres, temp");

  // Preparing a record anew checks it even though the model file is unchanged.
  RecordingConsole again;
  EXPECT_FALSE(PrepareExperiment(state, 1, again));
  ASSERT_EQ(again.errors.size(), 1u);
  EXPECT_EQ(again.errors[0], console.errors[0]);
  EXPECT_EQ(again.pauses, 1);
}

}  // namespace
}  // namespace talvor
