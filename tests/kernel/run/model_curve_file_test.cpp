// The model-curve file of a simulated 1:1 binding against the closed-form solution of
// P + L = PL, and the spread of its abscissae.

#include "kernel/run/model_curve_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/run/run_request.h"
#include "kernel/run/run_sequence.h"
#include "support/recording_console.h"
#include "support/temp_dir.h"

namespace talvor {
namespace {

using testing::RecordingConsole;
using testing::TempDir;

// One experiment's block of the curve file: the header line that opens it, the column names from
// the line after it, and every later line's numbers until the next header.
struct CurveBlock {
  std::string header;
  std::vector<std::string> columns;
  std::vector<std::vector<double>> rows;
};

// Drops the file's first line, then walks the rest: a line that begins with " Experiment " opens a
// new block and the line after it is split into column names; any other line is read as
// whitespace-separated doubles and appended as a row of the latest block.
std::vector<CurveBlock> readCurves(const std::string& text) {
  std::vector<CurveBlock> blocks;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    if (line.rfind(" Experiment ", 0) == 0) {
      blocks.push_back({line, {}, {}});
      std::getline(in, line);
      std::istringstream names(line);
      for (std::string name; names >> name;) blocks.back().columns.push_back(name);
      continue;
    }
    std::istringstream values(line);
    std::vector<double> row;
    for (double v; values >> v;) row.push_back(v);
    blocks.back().rows.push_back(row);
  }
  return blocks;
}

// P + L = PL with K from deltaG at T: [PL] is the smaller root of
// [PL]^2 - (P + L + 1/K) [PL] + P L = 0, written without cancellation.
double boundComplex(double p, double l, double k) {
  // Since the roots multiply to P L, the smaller one is P L over the larger, so 2 P L / (s +
  // sqrt(s^2 - 4 P L)) avoids subtracting two nearly equal numbers when 1/K is tiny against P + L.
  const double s = p + l + 1.0 / k;
  return 2.0 * p * l / (s + std::sqrt(s * s - 4.0 * p * l));
}

TEST(ModelCurveFile, SimulatedOneToOneBindingMatchesTheClosedForm) {
  TempDir dir;
  dir.copyExample("two-titrations", "sim.tbl");
  RecordingConsole console;
  // One answer to the noise question per experiment, in the order they are asked.
  console.input = {"f", "f"};  // no noise in either experiment
  RunSequence(console, RunRequest{});
  ASSERT_TRUE(console.saw("Simulation complete."));

  const std::vector<CurveBlock> blocks = readCurves(dir.read("t.crv"));
  ASSERT_EQ(blocks.size(), 2u);
  // The example's model: deltaG 6.0 kcal/mol at 291 K, PL signal 1.4, free P 1.0; micromolar.
  const double k = std::exp(6.0 * 503.2206 / 291.0);
  // Total protein of the two experiments in molar, in the same order as the blocks in the file.
  const double proteinTotals[] = {2e-6, 10e-6};
  for (size_t b = 0; b < blocks.size(); ++b) {
    const CurveBlock& block = blocks[b];
    SCOPED_TRACE(block.header);
    ASSERT_GE(block.columns.size(), 4u);
    EXPECT_EQ(block.columns[0], "x");
    EXPECT_EQ(block.columns[1], "signal");
    EXPECT_EQ(block.columns[2], "P:P1L1");
    EXPECT_EQ(block.columns[3], "P:P1");
    ASSERT_EQ(block.rows.size(), static_cast<size_t>(kModelCurvePoints));
    // The abscissae run from the example's lowest to its highest ligand value, in micromolar.
    EXPECT_DOUBLE_EQ(block.rows.front()[0], 0.5);
    EXPECT_DOUBLE_EQ(block.rows.back()[0], 100.0);
    for (const std::vector<double>& row : block.rows) {
      const double p = proteinTotals[b];
      // row[0] is micromolar, so it is scaled to molar like p; dividing by p turns the complex
      // into the fraction of protein bound.
      const double bound = boundComplex(p, row[0] * 1e-6, k) / p;
      // Signal mixes free P at 1.0 and PL at 1.4, so 1.0 (1 - f) + 1.4 f = 1 + 0.4 f, checked to a
      // relative 1e-6.
      EXPECT_NEAR(row[1], 1.0 + 0.4 * bound, 1e-6 * (1.0 + 0.4 * bound)) << row[0];
      EXPECT_NEAR(row[2], bound, 1e-6 * bound) << row[0];
      EXPECT_NEAR(row[3], 1.0 - bound, 1e-6 * (1.0 - bound)) << row[0];
    }
  }
}

TEST(ModelCurveFile, AbscissaeSpreadOverTheDataRange) {
  struct Case {
    const char* name;
    std::vector<double> data;
    bool titration;
    bool logarithmic;
    bool zeroFirst;
  };
  const Case cases[] = {
      {"titration over three decades", {0.1, 1.0, 100.0}, true, true, false},
      {"titration with a blank point", {0.0, 0.1, 1.0, 100.0}, true, true, true},
      {"titration within a decade", {2.0, 5.0, 15.0}, true, false, false},
      {"denaturation", {0.0, 0.5, 8.0}, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> xs = modelCurveAbscissae(c.data, c.titration);
    // A zero in the data adds one abscissa at exactly zero ahead of the kModelCurvePoints spread
    // ones.
    ASSERT_EQ(xs.size(), static_cast<size_t>(kModelCurvePoints + (c.zeroFirst ? 1 : 0)));
    const size_t first = c.zeroFirst ? 1 : 0;
    if (c.zeroFirst) {
      EXPECT_EQ(xs[0], 0.0);
    }
    // Both logarithmic cases have 0.1 as their smallest positive value, where the log spacing must
    // start; linear cases start at the first datum, 0.0 for the denaturation.
    const double lowest = c.logarithmic ? 0.1 : c.data.front();
    EXPECT_DOUBLE_EQ(xs[first], lowest);
    EXPECT_DOUBLE_EQ(xs.back(), c.data.back());
    // Even steps in x, or in log x.
    const auto step = [&](size_t i) {
      return c.logarithmic ? std::log(xs[i + 1] / xs[i]) : xs[i + 1] - xs[i];
    };
    // Every step must match the first one to a relative 1e-9, in x or in log x as the case
    // requires.
    for (size_t i = first; i + 1 < xs.size(); ++i) EXPECT_NEAR(step(i), step(first), 1e-9 * std::fabs(step(first)));
  }
}

}  // namespace
}  // namespace talvor
