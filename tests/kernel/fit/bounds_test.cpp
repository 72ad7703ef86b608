// Bounds of trial parameter vectors: each rule on one slot, the order in which slots are
// scanned, the damping it raises, and the remembered <P2> value.

#include "kernel/fit/bounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kernel/base/fixed_format.h"
#include "support/recording_console.h"

namespace talvor {
namespace {

using Vector = std::array<float, kMaxParameters + 1>;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// A descriptor text as the answer file carries it: model-file name in 12 columns, then the kind.
std::string descriptorText(const std::string& model, const std::string& kind) {
  return formatA(formatA(model, kModelFileNameWidth) + kind, kDescriptorWidth);
}

struct SlotSpec {
  int logic;
  std::string text;  // descriptor text; the descriptor number is the logic number
};

KernelState stateWith(const std::vector<std::vector<SlotSpec>>& experiments) {
  KernelState state;
  state.experimentCount = static_cast<int>(experiments.size());
  for (size_t e = 0; e < experiments.size(); ++e) {
    for (size_t j = 0; j < experiments[e].size(); ++j) {
      const SlotSpec& slotSetup = experiments[e][j];
      state.experiment[e + 1].slots[j + 1] = ParameterSlot{slotSetup.logic, slotSetup.logic};
      if (slotSetup.logic > 0) state.parameters.descriptor[static_cast<size_t>(slotSetup.logic)] = slotSetup.text;
    }
  }
  return state;
}

float lineValue(const std::string& line) {
  float v = 0.0f;
  const size_t first = line.find_first_not_of(' ');
  EXPECT_TRUE(first != std::string::npos && parseFreeReal(line.substr(first), v)) << "'" << line << "'";
  return v;
}

int count(const testing::RecordingConsole& console, const std::string& text) {
  int n = 0;
  for (const std::string& l : console.lines) n += l.find(text) != std::string::npos ? 1 : 0;
  return n;
}

// <P4> range allowed by <P2>, worked out in double from the envelope polynomials.
double p4Lower(double p2) { return 1.94444 * p2 * p2 - 0.555556 * p2 - 0.388889; }
double p4Upper(double p2) { return 0.416667 * p2 + 0.583333; }

struct RuleCase {
  const char* name;
  const char* model;
  const char* kind;
  float p2Before;  // remembered <P2> when the test starts
  float value;
  bool violation;
  float p2After;
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class BoundsRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(BoundsRuleTest, OneSlot) {
  const RuleCase& c = GetParam();
  KernelState state = stateWith({{SlotSpec{1, descriptorText(c.model, c.kind)}}});
  state.boundsP2 = c.p2Before;
  Vector ptry{};
  ptry[1] = c.value;

  int logic = 0;
  EXPECT_EQ(firstOutOfBounds(state, ptry, logic), c.violation);
  EXPECT_EQ(logic, c.violation ? 1 : 0);
  EXPECT_EQ(state.boundsP2, c.p2Before) << "the quiet test remembers nothing";

  testing::RecordingConsole console;
  float flamde = 0.5f;
  EXPECT_EQ(BOUNDS(state, ptry, flamde, console), c.violation);
  EXPECT_EQ(state.boundsP2, c.p2After);
  if (!c.violation) {
    EXPECT_EQ(flamde, 0.5f);
    EXPECT_TRUE(console.lines.empty());
    return;
  }
  EXPECT_EQ(flamde, 5.0f);
  // Without echo or trace only the new damping is printed, after the one message that is
  // always shown.
  const bool order = std::string(c.kind).find("ptwo") != std::string::npos;
  ASSERT_EQ(console.lines.size(), order ? 2u : 1u);
  if (order) {
    EXPECT_EQ(console.lines[0], " ptwo order parameter exceeded bounds..");
  }
  EXPECT_EQ(lineValue(console.lines.back()), 5.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, BoundsRuleTest,
    ::testing::Values(RuleCase{"deltaGSlightlyNegative", "eq.ans", "deltaG", 0.0f, -0.001f, true, 0.0f},
                      RuleCase{"deltaGZero", "eq.ans", "deltaG", 0.0f, 0.0f, false, 0.0f},
                      RuleCase{"deltaGNotANumber", "eq.ans", "deltaG", 0.0f, kNaN, false, 0.0f},
                      RuleCase{"deltaGFixedStillTested", "eq.ans", "deltaG fix", 0.0f, -1.0f, true, 0.0f},
                      RuleCase{"deltaGWithSas", "eq.ans", "deltaG sas", 0.0f, -5.0f, false, 0.0f},
                      RuleCase{"deltaHFree", "eq.ans", "deltaH", 0.0f, -5.0f, false, 0.0f},
                      RuleCase{"xsiteGFree", "eq.ans", "xsiteG", 0.0f, -5.0f, false, 0.0f},
                      RuleCase{"scaleModelMakesDeltaHNonNegative", "scale.ans", "deltaH", 0.0f, -0.5f, true, 0.0f},
                      RuleCase{"scaleModelZeroAllowed", "scale.ans", "xsiteG", 0.0f, 0.0f, false, 0.0f},
                      RuleCase{"betaModelLowEnd", "beta.ans", "deltaG", 0.0f, -0.2f, false, 0.0f},
                      RuleCase{"betaModelBelow", "beta.ans", "deltaH", 0.0f, -0.21f, true, 0.0f},
                      RuleCase{"betaModelHighEnd", "beta.ans", "deltaH", 0.0f, 0.4f, false, 0.0f},
                      RuleCase{"betaModelAbove", "beta.ans", "deltaH", 0.0f, 0.41f, true, 0.0f},
                      RuleCase{"disModelUnbounded", "dist.ans", "deltaG", 0.0f, -3.0f, false, 0.0f},
                      RuleCase{"ptwoAbove", "eq.ans", "ptwo", 0.3f, 1.01f, true, 0.3f},
                      RuleCase{"ptwoBelow", "eq.ans", "ptwo", 0.3f, -0.01f, true, 0.3f},
                      RuleCase{"ptwoUpperEndRemembered", "eq.ans", "ptwo", 0.3f, 1.0f, false, 1.0f},
                      RuleCase{"ptwoLowerEndRemembered", "eq.ans", "ptwo", 0.3f, 0.0f, false, 0.0f},
                      RuleCase{"pfourNoPtwoLowerEnd", "eq.ans", "pfour", 0.0f, -0.388889f, false, 0.0f},
                      RuleCase{"pfourNoPtwoUpperEnd", "eq.ans", "pfour", 0.0f, 0.583333f, false, 0.0f},
                      RuleCase{"pfourNoPtwoBelow", "eq.ans", "pfour", 0.0f, -0.3889f, true, 0.0f},
                      RuleCase{"pfourNoPtwoAbove", "eq.ans", "pfour", 0.0f, 0.5834f, true, 0.0f},
                      RuleCase{"pfourInsideRangeOfP2", "eq.ans", "pfour", 0.9f, 0.8f, false, 0.9f},
                      RuleCase{"pfourBelowRangeOfP2", "eq.ans", "pfour", 0.9f, 0.5f, true, 0.9f}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

TEST(BoundsTest, RangeOfP4FollowsP2) {
  // The rows above rest on these ranges.
  EXPECT_NEAR(p4Lower(0.9), 0.686, 1e-3);
  EXPECT_NEAR(p4Upper(0.9), 0.958, 1e-3);
  EXPECT_LT(0.5, p4Lower(0.9));
  EXPECT_GT(0.5, p4Lower(0.0));
}

// Experiments in order, slots in order; a logic number 0 ends an experiment's slots, only the
// first 30 slots count, and the first violation ends the test.
TEST(BoundsTest, ScanOrderEchoAndTrace) {
  const std::string dg = descriptorText("eq.ans", "deltaG");
  std::vector<SlotSpec> full;
  for (int j = 1; j <= kMaxLocalParameters; ++j) full.push_back(SlotSpec{6, dg});
  full.push_back(SlotSpec{7, dg});  // slot 31
  struct Scenario {
    const char* name;
    std::vector<std::vector<SlotSpec>> experiments;
    bool violation;
    int checked;  // slots echoed, the ending logic number 0 included
  };
  const Scenario scenarios[] = {
      {"stopsAtFirstViolation", {{{1, dg}, {0, ""}, {3, dg}}, {{2, dg}, {4, dg}, {5, dg}}}, true, 4},
      {"zeroEndsExperiment", {{{1, dg}, {0, ""}, {3, dg}}, {{2, dg}}}, false, 4},
      {"thirtySlots", {full}, false, kMaxLocalParameters},
  };
  Vector ptry{};
  ptry[1] = 1.0f;
  ptry[2] = 0.0f;
  ptry[3] = -1.0f;
  ptry[4] = -1.0f;
  ptry[5] = -1.0f;
  ptry[6] = 2.0f;
  ptry[7] = -1.0f;
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    KernelState state = stateWith(s.experiments);
    state.settings.debugEcho = true;
    state.settings.performTrace = true;
    testing::RecordingConsole console;
    float flamde = 1.0f;
    EXPECT_EQ(BOUNDS(state, ptry, flamde, console), s.violation);
    ASSERT_GE(console.lines.size(), 2u);
    EXPECT_EQ(console.lines.front(), " Enter sub. BOUNDS.");
    EXPECT_EQ(count(console, "Checking bounds of..."), s.checked);
    // One blank before the label, as on every other line; the violation names the type again.
    int typeLines = 0;
    for (const std::string& l : console.lines) typeLines += l.rfind(" Parameter type = ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(typeLines, s.checked + (s.violation ? 1 : 0));
    if (s.violation) {
      EXPECT_EQ(console.lines.back(), " RETURN from BOUNDS. (marq).");
      EXPECT_EQ(lineValue(console.lines[console.lines.size() - 2]), 10.0f);
      EXPECT_EQ(count(console, "Non-neg.bounds exceeded:"), 1);
      // The slot's echo and the message name the parameter.
      EXPECT_EQ(count(console, ListLine() << "Param of " << 4 << " = "), 2);
    } else {
      EXPECT_EQ(console.lines.back(), " RETURN from BOUNDS. (Nothing exceeded.)");
      EXPECT_EQ(flamde, 1.0f);
    }
  }
}

// Damping grows tenfold per violation, so three in a row make it a thousandfold.
TEST(BoundsTest, ThreeViolationsInARow) {
  KernelState state = stateWith({{SlotSpec{1, descriptorText("eq.ans", "deltaG")}}});
  Vector ptry{};
  ptry[1] = -2.0f;
  float flamde = 0.01f;
  testing::RecordingConsole console;
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(BOUNDS(state, ptry, flamde, console));
  EXPECT_FLOAT_EQ(flamde, 10.0f);
  ASSERT_EQ(console.lines.size(), 3u);
  EXPECT_FLOAT_EQ(lineValue(console.lines[0]), 0.1f);
  EXPECT_FLOAT_EQ(lineValue(console.lines[1]), 1.0f);
  EXPECT_FLOAT_EQ(lineValue(console.lines[2]), 10.0f);
}

// An in-range <P2> moves the <P4> range for later slots and later calls; one out of range does
// not.
TEST(BoundsTest, RememberedP2) {
  const std::string p2Text = descriptorText("eq.ans", "ptwo");
  const std::string p4Text = descriptorText("eq.ans", "pfour");
  Vector ptry{};
  ptry[1] = 0.9f;
  ptry[2] = 0.5f;  // inside the range of <P2> = 0, below that of <P2> = 0.9
  float flamde = 1.0f;
  testing::RecordingConsole console;

  KernelState both = stateWith({{SlotSpec{1, p2Text}, SlotSpec{2, p4Text}}});
  EXPECT_TRUE(BOUNDS(both, ptry, flamde, console));
  EXPECT_EQ(both.boundsP2, 0.9f);

  KernelState later = stateWith({{SlotSpec{2, p4Text}}});
  later.boundsP2 = both.boundsP2;
  EXPECT_TRUE(BOUNDS(later, ptry, flamde, console));

  ptry[1] = 1.5f;
  both.boundsP2 = 0.0f;
  EXPECT_TRUE(BOUNDS(both, ptry, flamde, console));
  EXPECT_EQ(both.boundsP2, 0.0f);
  ptry[1] = 0.0f;
  EXPECT_FALSE(BOUNDS(both, ptry, flamde, console));
}

}  // namespace
}  // namespace talvor
