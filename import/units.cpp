/*
 * Converts an abscissa between units of the same quantity. A table gives each unit a scale and
 * offset into its quantity's base unit. Names are looked up without regard to ASCII letter case.
 * unitConversion folds the source's step into the base and the target's step out of it into one
 * scale and offset.
 */
#include "import/units.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace talvor::import {

namespace {

enum class Quantity { kConcentration, kPressure, kTemperature };

struct Unit {
  std::string_view name;
  Quantity quantity;
  double scale;   // to the quantity's base unit: mol/L, bar, K
  double offset;  // added after scaling (temperatures)
};

constexpr std::array<Unit, 10> kUnits{{
    {"nM", Quantity::kConcentration, 1e-9, 0.0},
    {"uM", Quantity::kConcentration, 1e-6, 0.0},
    {"\xC2\xB5M", Quantity::kConcentration, 1e-6, 0.0},  // micro sign
    {"\xCE\xBCM", Quantity::kConcentration, 1e-6, 0.0},  // Greek mu
    {"mM", Quantity::kConcentration, 1e-3, 0.0},
    {"M", Quantity::kConcentration, 1.0, 0.0},
    {"bar", Quantity::kPressure, 1.0, 0.0},
    {"MPa", Quantity::kPressure, 10.0, 0.0},
    {"K", Quantity::kTemperature, 1.0, 0.0},
    {"C", Quantity::kTemperature, 1.0, 273.15},
}};

// Compares byte by byte, ignoring ASCII letter case, so "UM" matches "uM"; multibyte names match
// only exactly.
bool sameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Two further spellings are renamed to "C" first. After that, the first table entry that matches
// wins, so with case ignored "MM" finds mM and "m" finds M.
const Unit* findUnit(std::string_view name) {
  if (name ==
          "\xC2\xB0"
          "C" ||
      sameLetters(name, "degC"))
    name = "C";
  for (const Unit& unit : kUnits)
    if (sameLetters(name, unit.name)) return &unit;
  return nullptr;
}

}  // namespace

bool unitConversion(std::string_view from, std::string_view to, UnitConversion& conversion, std::string& error) {
  const Unit* source = findUnit(from);
  const Unit* target = findUnit(to);
  // The source is checked before the target, so when both are unknown the error names the source.
  for (const auto& [unit, name] : {std::pair{source, from}, std::pair{target, to}}) {
    if (!unit) {
      error = "unknown unit \"" + std::string(name) + "\" (known: nM, uM, mM, M, bar, MPa, C, K)";
      return false;
    }
  }
  if (source->quantity != target->quantity) {
    error = "cannot convert " + std::string(from) + " to " + std::string(to) + ": they measure different things";
    return false;
  }
  // Through the base unit: base = v * s1 + o1, target = (base - o2) / s2.
  conversion.scale = source->scale / target->scale;
  conversion.offset = (source->offset - target->offset) / target->scale;
  return true;
}

}  // namespace talvor::import
