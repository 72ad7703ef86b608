#pragma once

#include "project/project_model.h"

namespace talvorgui {

// The two-titrations example as the desktop program holds it: P + L = PL, the ligand titrated
// in both experiments, the protein signal observed.
inline ProjectModel twoTitrationsProject() {
  ProjectModel project = defaultProjectModel();
  project.neleText = "2";
  project.nspText = "3";
  project.nfeText = "1";
  for (int s = 0; s < 3; ++s) project.species[s].sites.text = "1";
  project.species[0].formula = "P1L1";
  project.species[1].formula = "P1";
  project.species[2].formula = "L1";
  project.nexp = 2;
  for (int k = 0; k < 2; ++k) {
    project.experiments[k].open = true;
    project.experiments[k].type = kTitrationSecond;
    project.experiments[k].observable = 0;
  }
  project.experiments[0].file.text = "binding1.dat";
  project.experiments[1].file.text = "binding2.dat";
  return project;
}

}  // namespace talvorgui
