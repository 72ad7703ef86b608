#pragma once

#include <array>
#include <string>

#include "core/desktop_limits.h"

namespace talvorgui {

// A parameter that can be scanned: master-table row `row` of experiment `experiment`.
struct ScanParameter {
  std::string caption;  // "<row caption> for Expt: <experiment>"
  int experiment = 0;
  int row = 0;

  bool operator==(const ScanParameter&) const = default;
};

// What the set-up table holds, kept for the whole run of the program. Column i (1..20) at i.
struct ScanSetup {
  int count = 1;  // parameters to scan (txtfitparm), 0..kMaxScanned
  // The texts as typed: a step of 0.0004 stays 0.0004.
  std::array<std::array<std::string, kSetupRows>, kMaxScanned + 1> cells{};
  std::array<ScanParameter, kMaxScanned + 1> chosen{};

  // Nothing stored yet: the first opening clears old result files.
  bool empty() const { return cells[1][1].empty(); }

  bool operator==(const ScanSetup&) const = default;
};

}  // namespace talvorgui
