#pragma once
// Equilibrium constants derived from fitted free energies, as papers quote them. For a complex of
// n element units with effective free energy G (kcal/mol, positive favours the complex) at
// temperature T, the formation constant is K = exp(G / (R T)), R = 1 / 503.2206 kcal/(mol K),
// in (mol/L)^(1-n); in the model file's concentration unit 10^-code mol/L it is
// K_unit = K * 10^(-code (n - 1)). A complex of two units also has the dissociation constant
// 1 / K_unit. A site energy (`xsiteG`) gives the constant of that site in the same way.
// K rises with G, so limits on G map onto limits on K in the same order and onto limits on
// 1 / K_unit in the reverse order.
//
// In a denaturation (`fold`) whose free species of element 1 has one isomer, a one-unit species
// with a denaturant slope m has the effective free energy G - m D, zero at the midpoint
// Cm = G / m.

#include <string>
#include <vector>

#include "kernel/model/kernel_data.h"

namespace talvor {

class Console;

struct DerivedConstant {
  int logic = 0;
  double energy = 0.0;       // G at which the constant is formed
  int slopeLogic = 0;        // logic number of the species' slope m when it has a midpoint, else 0
  int experiment = 0;
  int species = 0;
  double units = 0.0;        // n: the species' total number of element units
  double temperature = 0.0;  // K
  double k = 0.0;            // (mol/L)^(1-n); NaN when it cannot be formed
  double kUnit = 0.0;        // in the model's unit
  std::string unit;          // e.g. "uM^-1"; "dimensionless" when n = 1
  bool hasKd = false;        // n = 2
  double kdUnit = 0.0;       // 1 / K_unit, in the model's unit
  // Standard errors propagated from the free energy's: dK/dG = K / (R T).
  double kError = 0.0;
  double kUnitError = 0.0;
  double kdUnitError = 0.0;
  // The midpoint and its standard errors (unscaled and scaled); NaN where there is none.
  double cm = 0.0;
  double cmError = 0.0;
  double cmErrorScaled = 0.0;
};

// K_unit of `c` at free energy g: K_unit exp((g - G) / (R T)).
double constantAtEnergy(const DerivedConstant& c, double g);

// The constants of every free-energy slot (`deltaG`, `xsiteG`) of every equilibrium experiment
// (solved with EQS or the two-state MFLD), in experiment and slot order, at the values p. `energyError`
// holds the standard error of each logic number (NaN where there is none). Model files are read
// from the current directory; an experiment whose model file cannot be read gives no constants.
std::vector<DerivedConstant> deriveConstants(const KernelState& state, const std::array<float, kMaxParameters + 1>& p,
                                             const std::array<double, kMaxParameters + 1>& energyError,
                                             Console& console);

// The unit text of a constant in (10^-code mol/L)^(1-n), e.g. "uM^-1" for code 6 and n = 2.
std::string concentrationUnitPower(int scalerCode, double units);

}  // namespace talvor
