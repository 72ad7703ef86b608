#pragma once
// The model value of one data point, computed from its equilibrium state and compared with the
// measured signal. Intensity-weighted observables see each isomer in proportion to its
// concentration, its count of the observed element and its quantum yield; fraction observables
// map one isomer's share of that intensity onto two signal levels; the two-state formula replaces
// the speciation altogether.

#include <array>
#include <string_view>

#include "kernel/model/kernel_data.h"

namespace talvor {

// Per species and isomer, 1-based like the model file.
using IsomerTable = std::array<std::array<float, kMaxIsomers + 1>, kMaxSpecies + 1>;

// The observable of a 5-character keyword, matched exactly (a shorter text counts as blank
// padded). False for any other text, among them aprot, alig1, alig2 and blig1, which define no
// value of their own.
bool parseObservable(std::string_view keyword, Observable& kind);

// The element whose intensity the observable weighs, 1..3; 0 for xconc, which weighs none.
int observableElement(Observable kind);

// The equilibrium state of one point as the observables see it.
struct PointState {
  const ModelDefinition& model;                      // coefficients a_e(i), isomer counts, quantum yields
  const IsomerTable& fraction;                       // FRAC(i, k): share of species i present as isomer k
  const IsomerTable& signal;                         // XV(i, k)
  const std::array<float, kMaxSpecies + 1>& free;    // FREE(i), in the user's unit
  const std::array<float, kMaxElements + 1>& total;  // C_e, in the user's unit
  int fractionSpecies = 0;                           // xs
  int fractionSite = 0;                              // xk
  float low = 0.0f;                                  // S: signal of fraction 0
  float high = 0.0f;                                 // E: signal of fraction 1
};

// The model value of the point. The caller has made sure that the weighed element's total is not
// 0 and, for the fraction observables and xconc, that xs and xk name an isomer of the model.
float observableValue(Observable kind, const PointState& point);

// A fraction v on the scale from S (fraction 0) to E (fraction 1). Signal levels exactly 1 apart
// mean the data are already fractions, and v is returned as it is.
float mapFraction(float v, float low, float high);

// Two-state value from the effective free energy of the last free-energy species, with RT in
// kcal/mol, the quantum yield q of the first species' first isomer and signal levels S != E.
float twoStateValue(float effectiveEnergy, float rt, float q, float low, float high);

}  // namespace talvor
