#pragma once

#include <string>
#include <vector>

#include "project/master_table.h"
#include "project/project_model.h"

namespace talvorgui {

// Small projects built the way a user builds them: counts, activation, experiments, then the
// master table's cells.
struct ExperimentSpec {
  int type = kTitrationFirst;
  int observable = 0;
  std::string file;
  std::vector<std::string> conditions;  // texts of the condition boxes, in their order
};

struct ProjectFixture {
  ProjectModel project = defaultProjectModel();
  MasterTableState table;

  // `sites` per species 1..nsp.
  ProjectFixture(int nele, int nsp, const std::vector<int>& sites, const std::vector<ExperimentSpec>& experiments) {
    project.neleText = std::to_string(nele);
    project.nspText = std::to_string(nsp);
    setNumberOfExperiments(project, static_cast<int>(experiments.size()));
    activateModel(project);
    for (int i = 0; i < nsp; ++i) project.species[i].sites.text = std::to_string(sites[i]);
    for (int k = 1; k <= static_cast<int>(experiments.size()); ++k) {
      const ExperimentSpec& setup = experiments[k - 1];
      setObservable(project, k, setup.observable);
      setExperimentType(project, k, setup.type);
      project.experiments[k - 1].file.text = setup.file;
      for (size_t c = 0; c < setup.conditions.size(); ++c)
        project.experiments[k - 1].conditions[c].text = setup.conditions[c];
    }
    showModel(project);
    buildMasterTable(table, project);
  }

  std::string& cell(int row, int col) { return table.table.text(row, col); }
  std::string& link(int row) { return table.table.text(row, table.table.cols - 1); }
};

}  // namespace talvorgui
