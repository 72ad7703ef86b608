/*
 * Holds the note on the sign of deltaG, and the two tests, by results-table row label and by
 * summary parameter kind, that decide where it is shown.
 */
#include "results/sign_note.h"

#include <array>

namespace talvorgui {

const std::string& signNote() {
  static const std::string note =
      "Sign of deltaG: deltaG = RT ln K of association, positive when it favours the complex; the "
      "textbook standard free energy of formation is its negative (deltaG = +7 kcal/mol here is "
      "-7 kcal/mol there). For a two-state denaturation, deltaG and m are the usual free energy of "
      "unfolding in water and its m value.";
  return note;
}

bool rowHoldsFreeEnergy(const std::string& rowLabel) {
  for (const char* other : {"OBS:", "SValue", "EValue"})
    if (rowLabel.rfind(other, 0) == 0) return false;
  return rowLabel.find("Site:") != std::string::npos;
}

bool kindIsFreeEnergy(const std::string& kind) {
  constexpr std::array<const char*, 5> kKinds{"deltaG", "xsiteG", "mslope", "deltaV", "deltaH"};
  for (const char* k : kKinds)
    if (kind == k) return true;
  return false;
}

}  // namespace talvorgui
