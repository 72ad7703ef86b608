#include "kernel/model/observables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace talvor {
namespace {

struct SpeciesSpec {
  float a1, a2;
  std::vector<float> yields;     // one per isomer
  std::vector<float> fractions;  // FRAC per isomer
  std::vector<float> signals;    // XV per isomer
  float free;                    // user's unit
};

// A model and population built from species rows; totals follow from the amounts.
struct Population {
  ModelDefinition model;
  IsomerTable fraction{};
  IsomerTable signal{};
  std::array<float, kMaxSpecies + 1> free{};
  std::array<float, kMaxElements + 1> total{};

  explicit Population(const std::vector<SpeciesSpec>& rows) {
    model.species = static_cast<int>(rows.size());
    for (int i = 1; i <= model.species; ++i) {
      const SpeciesSpec& r = rows[i - 1];
      SpeciesEntry& e = model.entry[i];
      e.coefficient = {0.0f, r.a1, r.a2, 0.0f};
      e.isomers = static_cast<int>(r.yields.size());
      for (int k = 1; k <= e.isomers; ++k) {
        e.quantumYield[k] = r.yields[k - 1];
        fraction[i][k] = r.fractions[k - 1];
        signal[i][k] = r.signals[k - 1];
      }
      free[i] = r.free;
      total[1] += r.a1 * r.free;
      total[2] += r.a2 * r.free;
    }
  }

  PointState point(int xs = 0, int xk = 0, float low = 0.0f, float high = 0.0f) const {
    return PointState{model, fraction, signal, free, total, xs, xk, low, high};
  }
};

TEST(Observables, KeywordsAreMatchedExactly) {
  struct Case {
    const char* text;
    bool known;
    Observable kind;
  };
  const Case cases[] = {
      {"obspr", true, Observable::kObspr}, {"obsl1", true, Observable::kObsl1}, {"obsl2", true, Observable::kObsl2},
      {"xfrac", true, Observable::kXfrac}, {"xfrl1", true, Observable::kXfrl1}, {"xfrl2", true, Observable::kXfrl2},
      {"xconc", true, Observable::kXconc}, {"aprot", false, {}},                {"alig1", false, {}},
      {"alig2", false, {}},                {"blig1", false, {}},                {"OBSPR", false, {}},
      {"obsp", false, {}},                 {"     ", false, {}},
  };
  for (const Case& c : cases) {
    Observable kind{};
    EXPECT_EQ(parseObservable(c.text, kind), c.known) << c.text;
    if (c.known) {
      EXPECT_EQ(kind, c.kind) << c.text;
    }
  }
}

TEST(Observables, FractionIsMappedOntoSignalLevels) {
  struct Case {
    float v, low, high, expected;
  };
  const Case cases[] = {
      {0.3f, 0.0f, 1.0f, 0.3f},   // levels 0 and 1: the fraction itself
      {0.3f, 0.2f, 1.2f, 0.3f},   // levels exactly 1 apart: still the fraction, not 0.2 + 0.3
      {0.3f, 3.0f, 2.0f, 0.3f},   // falling, exactly 1 apart
      {0.3f, 10.0f, 2.0f, 7.6f},  // 10 - 8 v
      {0.3f, 1.0f, 5.0f, 2.2f},   // 1 + 4 v
      {0.3f, 4.0f, 4.0f, 0.3f},   // equal levels
  };
  for (const Case& c : cases)
    EXPECT_NEAR(mapFraction(c.v, c.low, c.high), c.expected, 1e-6f) << c.low << " " << c.high;
}

// Whatever the populations and quantum yields, intensity fractions sum to 1, so equal signals
// give exactly that signal.
TEST(Observables, EqualSignalsGiveThatSignal) {
  const std::vector<std::vector<float>> amounts = {{1.0f, 2.0f, 3.0f, 4.0f}, {1e-6f, 5.0f, 0.01f, 7.0f}};
  for (const auto& x : amounts) {
    const Population pop({{1, 1, {1.0f, 0.4f}, {0.3f, 0.7f}, {1.0f, 1.0f}, x[0]},
                          {1, 2, {2.0f}, {1.0f}, {1.0f}, x[1]},
                          {1, 0, {0.8f}, {1.0f}, {1.0f}, x[2]},
                          {0, 1, {1.0f}, {1.0f}, {1.0f}, x[3]}});
    EXPECT_NEAR(observableValue(Observable::kObspr, pop.point()), 1.0f, 1e-6f);
    EXPECT_NEAR(observableValue(Observable::kObsl1, pop.point()), 1.0f, 1e-6f);
  }
}

// Complex PL with two isomers (FRAC 0.25 and 0.75, yields 1 and 0), free P and free L.
// Intensities of element 1: PL isomer 1: 0.25 * 2 = 0.5, isomer 2: nothing, P: 4.
TEST(Observables, ZeroQuantumYieldRemovesAnIsomer) {
  const Population pop({{1, 1, {1.0f, 0.0f}, {0.25f, 0.75f}, {5.0f, 1000.0f}, 2.0f},
                        {1, 0, {1.0f}, {1.0f}, {3.0f}, 4.0f},
                        {0, 1, {1.0f}, {1.0f}, {0.0f}, 9.0f}});
  EXPECT_NEAR(observableValue(Observable::kObspr, pop.point()), (0.5f * 5.0f + 4.0f * 3.0f) / 4.5f, 1e-5f);
  EXPECT_NEAR(observableValue(Observable::kXfrac, pop.point(1, 2, 0.0f, 1.0f)), 0.0f, 1e-7f);
  EXPECT_NEAR(observableValue(Observable::kXfrac, pop.point(2, 1, 0.0f, 1.0f)), 4.0f / 4.5f, 1e-6f);
  EXPECT_NEAR(observableValue(Observable::kXconc, pop.point(1, 2)), 1.5f, 1e-6f);
}

// Dimer P2 and monomer P: element 1 sits twice in the dimer, so 1 uM of dimer and 2 uM of
// monomer share the intensity half and half.
TEST(Observables, FractionObservablesWeighByStoichiometry) {
  const Population pop({{2, 0, {1.0f}, {1.0f}, {1.0f}, 1.0f}, {1, 0, {1.0f}, {1.0f}, {1.0f}, 2.0f}});
  EXPECT_NEAR(observableValue(Observable::kXfrac, pop.point(1, 1, 0.0f, 1.0f)), 0.5f, 1e-6f);
  EXPECT_NEAR(observableValue(Observable::kXfrac, pop.point(1, 1, 10.0f, 2.0f)), 6.0f, 1e-5f);
  EXPECT_NEAR(observableValue(Observable::kXconc, pop.point(1, 1)), 1.0f, 1e-6f);
}

// Two-state: with w = exp(-EFF / RT), fA = w / (1 + w), fB = 1 - fA, the value is
// S + (E - S) / (1 + fB / (Q fA)); levels exactly 1 apart give 1 - fA.
TEST(Observables, TwoStateFollowsPopulationOfFirstState) {
  const float rt = 0.00199f * 298.15f;
  for (const float eff : {-5.0f, -1.0f, 0.0f, 0.5f, 3.0f}) {
    SCOPED_TRACE(eff);
    const double w = std::exp(-eff / static_cast<double>(rt));
    const double fA = w / (1.0 + w);
    EXPECT_NEAR(twoStateValue(eff, rt, 1.0f, 1.0f, 3.0f), 1.0 + 2.0 * fA, 1e-5);
    EXPECT_NEAR(twoStateValue(eff, rt, 1.0f, 3.0f, 1.0f), 3.0 - 2.0 * fA, 1e-5);
    EXPECT_NEAR(twoStateValue(eff, rt, 1.0f, 0.0f, 1.0f), 1.0 - fA, 1e-6);
    EXPECT_NEAR(twoStateValue(eff, rt, 0.5f, 1.0f, 3.0f), 1.0 + 2.0 / (1.0 + (1.0 - fA) / (0.5 * fA)), 1e-5);
  }
  // Far beyond single-precision exponents the value settles on a level instead of failing.
  EXPECT_NEAR(twoStateValue(200.0f, rt, 1.0f, 1.0f, 3.0f), 1.0f, 1e-6f);
  EXPECT_NEAR(twoStateValue(-200.0f, rt, 1.0f, 1.0f, 3.0f), 3.0f, 1e-6f);
}

}  // namespace
}  // namespace talvor
