// Which species and site each free-energy slot belongs to, and the units of its constant.

#include "kernel/model/derived_constants.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/recording_console.h"
#include "support/temp_dir.h"

namespace talvor {
namespace {

// PL2 (one isomer), PL with two sites, free P and L; concentrations in nM.
const char* kModel =
    "Number of Free Energy Equations:2\n"
    "Number of Possible Species:4\n"
    "Number of Elements:2\n"
    "Concentration Scaler(3=mM,6=uM,9=nM):9\n"
    "Solver:EQS\n"
    "*****\n"
    "                01(01.00)(02.00)(00.00)(01.00)\n"
    "                02(01.00)(01.00)(00.00)(02.00)\n"
    "                03(01.00)(00.00)(00.00)(01.00)\n"
    "                04(00.00)(01.00)(00.00)(01.00)\n"
    "*****\n"
    "                01(0.00)(0.00)(0.00)\n"
    "                02(0.00)(0.00)(0.00)\n"
    "                03(0.00)(0.00)(0.00)\n"
    "                04(0.00)(0.00)(0.00)\n"
    "*****\n"
    "                01(1.00)\n"
    "                02(1.00)\n"
    "                02(1.00)\n"
    "                03(1.00)\n"
    "                04(1.00)\n";

TEST(DerivedConstants, SpeciesSitesAndUnitsFollowTheSlots) {
  testing::TempDir dir;
  // The model file is written under the name that the descriptors give.
  dir.write("sitem.ans", kModel);
  auto state = std::make_unique<KernelState>();
  const char* kinds[] = {"deltaG", "deltaG", "xsiteG", "Xval"};
  for (int l = 1; l <= 4; ++l) {
    std::string text = std::string("   sitem.ans ") + kinds[l - 1];
    text.resize(kDescriptorWidth, ' ');
    state->parameters.descriptor[l] = text;
    // Slot l uses logic l and descriptor l. The Xval slot's value p[4] stays 0.
    state->experiment[1].slots[l] = {l, l};
  }
  state->parameters.count = 4;
  state->experimentCount = 1;
  state->experiment[1].dataType = "TIMEGS";
  state->experiment[1].ground.temperature = 300.0f;
  std::array<float, kMaxParameters + 1> p{};
  p[1] = 12.0f;
  p[2] = 8.0f;
  p[3] = 9.0f;
  std::array<double, kMaxParameters + 1> error{};
  // NaN marks a free energy with no error. Only logic 2 gets one.
  error.fill(std::nan(""));
  error[2] = 0.1;
  testing::RecordingConsole console;
  const auto constants = deriveConstants(*state, p, error, console);
  // Three constants come back, because the Xval slot gives none.
  ASSERT_EQ(constants.size(), 3u);
  struct Expected {
    int logic, species;
    double units;
    const char* unit;
    bool kd;
  } expected[] = {{1, 1, 3.0, "nM^-2", false}, {2, 2, 2.0, "nM^-1", true}, {3, 2, 2.0, "nM^-1", true}};
  for (size_t i = 0; i < 3; ++i) {
    const DerivedConstant& c = constants[i];
    const Expected& e = expected[i];
    EXPECT_EQ(c.logic, e.logic);
    EXPECT_EQ(c.species, e.species);
    EXPECT_EQ(c.units, e.units);
    EXPECT_EQ(c.unit, e.unit);
    EXPECT_EQ(c.hasKd, e.kd);
    // K in (mol/L)^(1-n); in nM^(1-n) it is K * (1e-9)^(n-1).
    const double k = std::exp(p[static_cast<size_t>(e.logic)] * 503.2206 / 300.0);
    EXPECT_NEAR(c.k, k, 1e-9 * k);
    EXPECT_NEAR(c.kUnit, k * std::pow(1e-9, e.units - 1), 1e-9 * c.kUnit);
  }
  EXPECT_TRUE(std::isnan(constants[0].kError));  // no error for its free energy
  // Since K = exp(G·503.2206/T), an error of 0.1 in G gives a relative error of 0.1·503.2206/300 ≈
  // 0.168 in Kd.
  EXPECT_NEAR(constants[1].kdUnitError, constants[1].kdUnit * 0.1 * 503.2206 / 300.0, 1e-12 * constants[1].kdUnit);
}

}  // namespace
}  // namespace talvor
