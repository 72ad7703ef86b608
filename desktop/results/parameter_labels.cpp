/*
 * Maps the kernel's logic numbers back to master-table rows and turns each summary parameter into
 * a readable label. logicNumberRows finds the row of each logic number, and rowSubject names the
 * species and site of that row. parameterLabels joins these with the kind and experiment list that
 * the summary file states. The layout from masterLayout numbers species and their site counts from
 * 1.
 */
#include "results/parameter_labels.h"

#include <algorithm>

#include "project/answer_file_writer.h"
#include "results/confidence_scan.h"

namespace talvorgui {

namespace {

// Species and site of a master-table row: free-energy rows come in pairs per site of the
// free-energy species, observable rows one per site of every species. Empty for the start and
// end rows of a fraction observable, which belong to no species.
std::string rowSubject(const ProjectModel& project, const MasterLayout& layout, int row, const std::string& kind) {
  if (kind == "Sval" || kind == "Eval" || row < 1) return {};
  const bool freeEnergy = row <= layout.freeEnergyRows;
  // There are two free-energy rows per site, so rows 1 and 2 give site index 1, and rows 3 and 4
  // give 2. Observable rows count from the first row after the free-energy block.
  int index = freeEnergy ? (row + 1) / 2 : row - layout.freeEnergyRows;
  const int species = freeEnergy ? layout.nfe : layout.nsp;
  // Walks the species in order, subtracting each one's site count until the index falls inside a
  // species. With sites[1] = 1 and sites[2] = 2, free-energy row 5 gives index 3. That becomes 2
  // after species 1, so the row names species 2 site 2.
  for (int s = 1; s <= species && s < static_cast<int>(layout.sites.size()); ++s) {
    if (index <= layout.sites[s]) {
      std::string subject = speciesName(project, s);
      if (layout.sites[s] > 1) subject += " site " + std::to_string(index);
      return subject;
    }
    index -= layout.sites[s];
  }
  return {};
}

// Any nonzero number on the first line of any experiment means the table already holds a
// numbering.
bool numbered(const LogicNumberTable& numbers, int nexp) {
  for (int k = 1; k <= nexp; ++k)
    if (numbers.at(k, 1) != 0) return true;
  return false;
}

}  // namespace

std::string experimentRanges(std::vector<int> experiments) {
  std::sort(experiments.begin(), experiments.end());
  experiments.erase(std::unique(experiments.begin(), experiments.end()), experiments.end());
  std::string text;
  for (size_t i = 0; i < experiments.size();) {
    size_t end = i;
    while (end + 1 < experiments.size() && experiments[end + 1] == experiments[end] + 1) ++end;
    if (!text.empty()) text += ", ";
    if (end >= i + 2) {
      text += std::to_string(experiments[i]) + "-" + std::to_string(experiments[end]);
      i = end + 1;
    } else {
      text += std::to_string(experiments[i]);
      ++i;
    }
  }
  return text;
}

std::string ParameterLabel::text() const {
  if (experiments.empty()) return name;
  return name + ", exp " + experimentsText();
}

std::map<int, int> logicNumberRows(const ProjectModel& project, const MasterTable& master) {
  const MasterLayout layout = masterLayout(project);
  LogicNumberTable written;
  const LogicNumberTable* numbers = &project.logicNumbers;
  if (!numbered(project.logicNumbers, project.nexp)) {
    // Only the numbering this call fills into written is used here.
    answerFileLines(project, master, {}, written);
    numbers = &written;
  }
  std::map<int, int> rows;
  for (int k = 1; k <= project.nexp; ++k)
    for (int r = 1; r < layout.rows; ++r) {
      if (!rowHasLine(project, layout, k, r)) continue;
      const int logic = numbers->at(k, answerLineOfRow(project, k, r));
      // emplace keeps the first row found for a logic number shared by several experiments or
      // rows. Zero and negative numbers are skipped.
      if (logic > 0) rows.emplace(logic, r);
    }
  return rows;
}

std::string speciesName(const ProjectModel& project, int species) {
  if (species >= 1 && species <= static_cast<int>(project.species.size()) &&
      !project.species[static_cast<size_t>(species - 1)].formula.empty())
    return project.species[static_cast<size_t>(species - 1)].formula;
  return "species " + std::to_string(species);
}

std::map<int, ParameterLabel> parameterLabels(const ProjectModel& project, const MasterTable& master,
                                              const FitSummaryFile& summary) {
  const MasterLayout layout = masterLayout(project);
  const std::map<int, int> rows = logicNumberRows(project, master);
  std::map<int, ParameterLabel> labels;
  for (const SummaryParameterRow& p : summary.parameters) {
    ParameterLabel label;
    // The descriptor names the kernel's working copy of the model file, not the user's; only a
    // summary without kinds falls back on it.
    label.name = p.kind.empty() ? p.descriptor : p.kind;
    const auto row = rows.find(p.logic);
    const std::string subject = row == rows.end() ? std::string() : rowSubject(project, layout, row->second, p.kind);
    if (!subject.empty()) label.name += " " + subject;
    label.experiments = p.experiments;
    // A logic number repeated in the summary keeps its last label.
    labels[p.logic] = label;
  }
  return labels;
}

}  // namespace talvorgui
