#pragma once

#include <array>
#include <string>
#include <vector>

#include "modeltool/model_drawing.h"
#include "project/master_table.h"
#include "project/project_model.h"

namespace talvorgui {

// What a drawing says about the model, and how it becomes the project's model.

struct DrawnSpecies {
  // Units of elements 1..3: the marks of each kind whose corner lies inside the box.
  std::array<int, kMaxElements> coefficients{};
  int sites = 1;
  float energy = 0;
};

struct DrawnModel {
  int nele = 0;
  // The mark kind that stands for element e (1-based kinds; kinds without marks are skipped,
  // so marks of kinds 1 and 3 make elements 1 and 2).
  std::array<int, kMaxElements> elementKinds{};
  std::vector<DrawnSpecies> species;  // the existing boxes in slot order
};

DrawnModel readDrawing(const ModelDrawing& drawing);

struct TransferResult {
  bool written = false;  // false: no mark at all, the project is untouched
  std::string message;   // a refusal of the activation, to show
};

// Sets the counts (the number of experiments only when `experimentsText` is 1..16), activates
// the model, writes every species' coefficients and sites, and recreates the master-table
// store with each species' energy as the start of its deltaG in every experiment.
TransferResult transferModel(const DrawnModel& model, const std::string& experimentsText, ProjectModel& project,
                             MasterTableStore& store);

}  // namespace talvorgui
