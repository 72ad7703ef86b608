#pragma once
// A protein titrated with a ligand, P + L = PL and optionally P + 2L = PL2, computed here in
// double precision (speciation by bisection on the free ligand) with Gaussian noise of a known
// standard deviation, and the model and answer files that fit one or two complexes to it.

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace talvor::testing {

constexpr double kBindingTemperature = 291.0;
constexpr double kBindingRt = 0.0019872 * kBindingTemperature;  // kcal/mol
constexpr double kBindingProtein = 10.0;                        // uM
constexpr double kBindingSigma = 0.005;

// Protein signal with overall energies g1 (PL) and g2 (PL2; none when g2 is NaN), signals 1.0,
// x1 and x2 of P, PL and PL2; ligand total `l` in uM.
inline double proteinSignal(double l, double g1, double g2, double x1, double x2) {
  const double k1 = std::exp(g1 / kBindingRt) * 1e-6, k2 = std::isnan(g2) ? 0.0 : std::exp(g2 / kBindingRt) * 1e-12;
  double lo = 0.0, hi = l;  // free ligand
  for (int i = 0; i < 200; ++i) {
    const double f = 0.5 * (lo + hi);
    const double p = kBindingProtein / (1.0 + k1 * f + k2 * f * f);
    (f + k1 * p * f + 2.0 * k2 * p * f * f > l ? hi : lo) = f;
  }
  const double f = 0.5 * (lo + hi);
  const double z = 1.0 + k1 * f + k2 * f * f;
  return (1.0 + x1 * k1 * f + x2 * k2 * f * f) / z;
}

inline std::string bindingModelFile(int complexes) {
  const std::string stars(75, '*');
  std::string text = "Number of Free Energy Equations:" + std::to_string(complexes) +
                     "\nNumber of Possible Species:" + std::to_string(complexes + 2) +
                     "\nNumber of Elements:2\nConcentration Scaler(3=mM,6=uM,9=nM):6\nSolver:EQS\n" + stars + "\n";
  text += "                01(01.00)(01.00)(00.00)(01.00)\n";
  if (complexes == 2) text += "                02(01.00)(02.00)(00.00)(01.00)\n";
  char line[80];
  std::snprintf(line, sizeof line, "                %02d(01.00)(00.00)(00.00)(01.00)\n", complexes + 1);
  text += line;
  std::snprintf(line, sizeof line, "                %02d(00.00)(01.00)(00.00)(01.00)\n", complexes + 2);
  text += line + stars + "\n";
  for (int i = 1; i <= complexes + 2; ++i) {
    std::snprintf(line, sizeof line, "                %02d(0.00)(0.00)(0.00)\n", i);
    text += line;
  }
  text += stars + "\n";
  for (int i = 1; i <= complexes + 2; ++i) {
    std::snprintf(line, sizeof line, "                %02d(1.00)\n", i);
    text += line;
  }
  return text;
}

// Start values of the fitted parameters: the energies, then the complexes' signals.
struct BindingStart {
  double g1 = 6.5;
  double g2 = 11.0;
  double x1 = 1.4;
  double x2 = 1.8;
};

// The answer file of `complexes` complexes fitted to binding.dat with the model modelm.ans.
inline std::string bindingAnswerFile(int complexes, const BindingStart& start = {}) {
  const auto line = [](const char* kind, bool fix, int logic, double value) {
    char text[96];
    std::snprintf(text, sizeof text, "   modelm.ans %-7s%-15s%02d  %02d       %.4f\n", kind, fix ? "fix" : "", logic,
                  logic, value);
    return std::string(text);
  };
  std::string block = " -------parameter type-  P  L   ---logic #---  ---initial value---\n";
  int logic = 0;
  block += line("deltaG", false, ++logic, start.g1);
  if (complexes == 2) block += line("deltaG", false, ++logic, start.g2);
  block += line("Xval", false, ++logic, start.x1);
  if (complexes == 2) block += line("Xval", false, ++logic, start.x2);
  block += line("Xval", true, ++logic, 1.0);
  block += line("Xval", true, ++logic, 1.0);
  return " Total number of experiments = 1\n Data type:TIMEGS\n Filename:binding.dat\n" + block + " " +
         std::string(65, '-') +
         "\n grstate parameters follow:\n"
         " obspr 00 00 lig1  0010.000000 0000.000000 0000.000000 0000.000000 0000.000000\n 291.00\n";
}

// Data of energies g1 and g2 (NaN: one site), signals 1.5 and 2.0, with Gaussian noise of
// kBindingSigma from `seed`; `points` ligand totals from 0.5 to 2000 uM.
inline std::string bindingDataFile(double g1, double g2, unsigned seed, int points = 24) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, kBindingSigma);
  std::string text;
  for (int i = 0; i < points; ++i) {
    const double l = 0.5 * std::pow(4000.0, i / static_cast<double>(points - 1));
    char line[80];
    std::snprintf(line, sizeof line, "%.6g %.7f %.4f\n", l, proteinSignal(l, g1, g2, 1.5, 2.0) + noise(random),
                  kBindingSigma);
    text += line;
  }
  return text;
}

}  // namespace talvor::testing
