/*
 * Turns a drawing into counts, element coefficients, sites and energies, then writes them into the
 * project and rebuilds the master-table store. `readDrawing` summarizes the boxes and marks, and
 * `transferModel` applies that summary.
 */
#include "modeltool/model_transfer.h"

#include "core/fixed_column.h"
#include "core/format_pattern.h"

namespace talvorgui {

DrawnModel readDrawing(const ModelDrawing& drawing) {
  DrawnModel model;
  for (int kind = 1; kind <= kElementKinds; ++kind)
    if (pictureShown(drawing, kind)) model.elementKinds[model.nele++] = kind;
  for (const SpeciesBox& box : drawing.species) {
    if (!box.exists) continue;
    DrawnSpecies species;
    species.sites = box.sites;
    species.energy = box.energy;
    for (int e = 0; e < model.nele; ++e) {
      for (const ElementMark& mark : drawing.marks[model.elementKinds[e] - 1])
        if (mark.exists && markInside(mark, box)) ++species.coefficients[e];
    }
    model.species.push_back(species);
  }
  return model;
}

TransferResult transferModel(const DrawnModel& model, const std::string& experimentsText, ProjectModel& project,
                             MasterTableStore& store) {
  // With no elements the result stays unwritten and the project is not touched.
  if (model.nele == 0) return {};
  const int drawn = static_cast<int>(model.species.size());
  project.neleText = std::to_string(model.nele);
  // The species count includes one species per element ahead of the drawn ones.
  project.nspText = std::to_string(model.nele + drawn);
  const int nexp = leadingInteger(experimentsText);
  // A count outside 1..kMaxExperiments, or unreadable text, keeps the project's current number.
  if (nexp >= 1 && nexp <= kMaxExperiments) setNumberOfExperiments(project, nexp);
  // written is already true here, so a refused activation still reports a written project along
  // with its message.
  TransferResult result{true, activateModel(project)};
  if (!result.message.empty()) return result;

  for (int s = 0; s < drawn; ++s) {
    SpeciesRow& row = project.species[s];
    for (int e = 0; e < kMaxElements; ++e) row.stoich[e].text = std::to_string(model.species[s].coefficients[e]);
    row.sites.text = std::to_string(model.species[s].sites);
  }
  showModel(project);

  // Every site of a free-energy species owns two rows of the table; the energy is the start of
  // the species' first site, its deltaG.
  int siteRows = 0;
  for (const DrawnSpecies& species : model.species) siteRows += 2 * species.sites;
  // For example, species with 1 and 2 sites need 6 site rows, so the store gets nele + 7 rows and
  // 2·nexp + 1 columns.
  resizeMasterStore(store, model.nele + siteRows + 1, 2 * project.nexp + 1);
  int row = 1;
  for (const DrawnSpecies& species : model.species) {
    const std::string value = formatPattern(species.energy, "0.0000000E+00");
    // Value columns are the odd ones, 2k - 1: column 1 for experiment 1, column 3 for experiment
    // 2.
    for (int k = 1; k <= project.nexp; ++k) store.texts[static_cast<size_t>(row) * store.cols + 2 * k - 1] = value;
    // A 1-site species at row 1 puts the next species at row 3.
    row += 2 * species.sites;
  }
  return result;
}

}  // namespace talvorgui
