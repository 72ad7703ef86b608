#pragma once

#include <string>

namespace talvorgui {

// The program's free energies carry the opposite sign of the textbook's for binding; every table
// that shows them says so in a tooltip and in the first line of its copied cells.

// The note, as the manual words it.
const std::string& signNote();

// Whether a results-table row, by its label, holds a free energy or its slope with a condition.
bool rowHoldsFreeEnergy(const std::string& rowLabel);

// Whether a fit summary's parameter kind is a free energy or its slope with a condition.
bool kindIsFreeEnergy(const std::string& kind);

}  // namespace talvorgui
