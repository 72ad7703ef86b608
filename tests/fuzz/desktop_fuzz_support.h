#pragma once
// Desktop targets: an input file's text becomes its lines through the desktop's own file reader,
// and readers whose layout depends on the project get one whose shape the input chooses.

#include <string>
#include <vector>

#include "core/text_file.h"
#include "fuzz_support.h"
#include "project/master_table.h"
#include "project/project_model.h"

namespace talvorgui::fuzz {

// The input written to a scratch file and read back by readTextLines.
inline std::vector<std::string> inputLines(const uint8_t* data, size_t size) {
  talvor::fuzz::enterScratchFolder();
  talvor::fuzz::writeFile("input.txt", talvor::fuzz::asText(data, size));
  std::vector<std::string> lines;
  readTextLines("input.txt", lines);
  return lines;
}

// Character `at` of a shape line as a number: a digit counts as its value, any other character
// as its code, a missing one as 0.
inline int shapeValue(const std::string& shape, size_t at) {
  const int c = at < shape.size() ? static_cast<unsigned char>(shape[at]) : '0';
  return c >= '0' && c <= '9' ? c - '0' : c;
}

// A project built as a user builds it, its shape read from the characters of `shape`: elements, free
// energies, experiments, then the sites of every species and the type and observable of every
// experiment.
struct ShapedProject {
  ProjectModel project = defaultProjectModel();
  MasterTableState master;

  explicit ShapedProject(const std::string& shape) {
    size_t at = 0;
    auto next = [&](int range) { return shapeValue(shape, at++) % range; };
    const int nele = 1 + next(kMaxElements);
    const int nfe = 1 + next(kMaxFreeEnergies);
    const int nexp = 1 + next(kMaxExperiments);
    const int nsp = nfe + nele;
    project.neleText = std::to_string(nele);
    project.nspText = std::to_string(nsp);
    setNumberOfExperiments(project, nexp);
    activateModel(project);
    for (int i = 0; i < nsp; ++i) project.species[i].sites.text = std::to_string(1 + next(4));
    for (int k = 1; k <= nexp; ++k) {
      setObservable(project, k, next(kObservableCount));
      setExperimentType(project, k, next(kExperimentTypeCount));
    }
    showModel(project);
    buildMasterTable(master, project);
  }
};

// The first line chooses the project; the rest is the file.
inline std::pair<std::string, std::vector<std::string>> shapeAndLines(std::vector<std::string> lines) {
  if (lines.empty()) return {};
  std::string shape = lines.front();
  lines.erase(lines.begin());
  return {shape, lines};
}

}  // namespace talvorgui::fuzz
