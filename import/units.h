#pragma once
// Units of an abscissa and their conversion into the unit an experiment uses: concentrations
// (nM, uM or µM, mM, M; a denaturant in M), pressures (bar, MPa; 1 MPa = 10 bar) and temperatures
// (°C or C, K). Names are read without regard to letter case.

#include <string>
#include <string_view>

namespace talvor::import {

// value_in_target = value * scale + offset
struct UnitConversion {
  double scale = 1.0;
  double offset = 0.0;
  double apply(double value) const { return value * scale + offset; }
};

// False with `error` set when a name is unknown or the two units measure different things.
bool unitConversion(std::string_view from, std::string_view to, UnitConversion& conversion, std::string& error);

}  // namespace talvor::import
