/*
 * Holds the rules behind the model and experiment tabs as plain functions over ProjectModel, whose
 * TextBox fields carry each box's text and its shown and open flags. defaultProjectModel builds a
 * starting state with every box closed. activateModel checks the species and element counts, opens
 * the rows and boxes those counts use, fills the free elements' unit rows and then refreshes the
 * formulas through showModel. The experiment functions open rows by the number of experiments and
 * show or hide condition boxes by type and observable. checkForZeros reads back only the boxes
 * still open for input.
 */
#include "project/project_model.h"

#include <algorithm>

#include "core/fixed_column.h"
#include "core/format_pattern.h"

namespace talvorgui {

namespace {

// Every box starts shown but grey; activateModel and setNumberOfExperiments open the ones in use.
TextBox closedBox(const std::string& text) { return TextBox{text, false, true}; }

void setOpen(TextBox& box, bool open) { box.open = open; }

// Text of only whitespace counts as blank, so a box holding spaces is treated like an empty one.
bool isBlank(const std::string& text) { return trimmed(text).empty(); }

}  // namespace

// A box takes input only when it is both open and shown; checkForZeros skips every other box, so a
// hidden box keeps its text without being checked.
bool isOpenForInput(const TextBox& box) { return box.open && box.shown; }

ProjectModel defaultProjectModel() {
  ProjectModel project;
  // Default element names, held in closed boxes until a model is activated.
  const std::array<const char*, kMaxElements> names{"M", "D", "F"};
  for (int e = 0; e < kMaxElements; ++e) project.elementNames[e] = closedBox(names[e]);
  for (int i = 0; i < kMaxSpecies; ++i) {
    SpeciesRow& row = project.species[i];
    for (TextBox& box : row.stoich) box = closedBox("1");
    row.sites = closedBox("1");
    row.yield = closedBox("1.00");
    // Placeholder formulas E1, E2 and so on, by 1-based species number; showModel replaces them
    // for the active species.
    row.formula = "E" + std::to_string(i + 1);
  }
  for (ExperimentSetup& experiment : project.experiments) {
    experiment.file = closedBox("");
    for (int c = kFirstConcentration; c <= kThirdConcentration; ++c) experiment.conditions[c] = closedBox("0.000");
    experiment.conditions[kDenaturant] = closedBox("0.000");
    experiment.conditions[kPressureCondition] = closedBox("0.00");
    experiment.conditions[kTemperatureCondition] = closedBox("291");
    // The xfrac species and site boxes start hidden as well as closed, with text 00; only a
    // fraction observable shows them.
    experiment.conditions[kXfracSpecies] = TextBox{"00", false, false};
    experiment.conditions[kXfracSite] = TextBox{"00", false, false};
  }
  project.noise = closedBox("5");
  project.seed = closedBox("0");
  return project;
}

int elementCount(const ProjectModel& project) { return leadingInteger(project.neleText); }
int speciesCount(const ProjectModel& project) { return leadingInteger(project.nspText); }
int freeEnergyCount(const ProjectModel& project) { return leadingInteger(project.nfeText); }

int siteCount(const ProjectModel& project, int species) {
  // Species numbers outside 1..kMaxSpecies give 1, and a sites box holding 0, a negative number or
  // no number also gives 1, so the result is never below 1.
  if (species < 1 || species > kMaxSpecies) return 1;
  return std::max(1, leadingInteger(project.species[species - 1].sites.text));
}

// The checks run in order and the first failure returns its message; a count that is too large is
// also cleared from its box, so it has to be typed again.
std::string activateModel(ProjectModel& project) {
  if (isBlank(project.nspText) || isBlank(project.neleText))
    return "Please type a value for the number of species, elements and experiments in the Model Tab.Or load a "
           "ANS file";
  const int nsp = speciesCount(project);
  if (nsp > kMaxSpecies) {
    project.nspText.clear();
    return "Currently the program can only do up to 15 species.";
  }
  const int nele = elementCount(project);
  if (nele > kMaxElements) {
    project.neleText.clear();
    return "Currently the program can do up to 3 elements.";
  }
  // nfe is written back to its box before its range checks, so the box shows it even when
  // activation is refused; with 5 species and 2 elements it becomes 3.
  const int nfe = nsp - nele;
  project.nfeText = std::to_string(nfe);
  if (nfe < 1) return "Negative or no independent free energy variables!";
  if (nfe > kMaxFreeEnergies)
    return "Program can only deal with 12 independent variables. Change Element or Species Number.";

  // All rows are closed first so that rows beyond a smaller new count do not stay open from an
  // earlier activation.
  for (SpeciesRow& row : project.species) {
    for (TextBox& box : row.stoich) setOpen(box, false);
    setOpen(row.sites, false);
    setOpen(row.yield, false);
  }
  for (int i = 0; i < std::min(nsp, kMaxSpecies); ++i) {
    SpeciesRow& row = project.species[i];
    setOpen(row.sites, true);
    setOpen(row.yield, true);
    for (int e = 0; e < kMaxElements; ++e) {
      if (e < nele) {
        setOpen(row.stoich[e], true);
      } else {
        // Stoichiometry for element slots beyond nele is forced to 0, so speciesFormula leaves
        // those elements out.
        row.stoich[e].text = "0";
      }
    }
  }
  for (int e = 0; e < kMaxElements; ++e) setOpen(project.elementNames[e], e < nele);
  // The free elements close the list: their rows are the unit vectors of the element basis.
  for (int e = 0; e < kMaxElements; ++e) {
    // Rows from index nfe on are overwritten after the loop above; with 5 species and 2 elements,
    // species 4 gets stoichiometry 1 0 0 and species 5 gets 0 1 0.
    SpeciesRow& row = project.species[nfe + e];
    for (int f = 0; f < kMaxElements; ++f) row.stoich[f].text = e == f ? "1" : "0";
  }
  // Formulas are refreshed only after the unit rows are written, so they include them.
  showModel(project);
  // These flags are set only on success; every early return leaves them as they were.
  project.normalizeEnabled = true;
  project.masterTableEnabled = true;
  return {};
}

std::string speciesFormula(const ProjectModel& project, int species) {
  std::string formula;
  // species is 1-based. Each element with a nonzero leading coefficient adds its name and
  // coefficient: stoichiometry 2, 1, 0 under names M, D, F gives M2D1, and a coefficient of 1 is
  // still written.
  const SpeciesRow& row = project.species[species - 1];
  for (int e = 0; e < kMaxElements; ++e) {
    const int coefficient = leadingInteger(row.stoich[e].text);
    if (coefficient != 0) formula += project.elementNames[e].text + std::to_string(coefficient);
  }
  return formula;
}

void showModel(ProjectModel& project) {
  // The count is clamped to 0..kMaxSpecies, so a missing or oversized count never indexes past the
  // rows.
  const int nsp = std::clamp(speciesCount(project), 0, kMaxSpecies);
  for (int i = 1; i <= nsp; ++i) project.species[i - 1].formula = speciesFormula(project, i);
}

// Puts every row and element name back to closed defaults and turns off normalization; the count
// texts, formulas and master-table flag are untouched, and yields get 1 rather than the 1.00 of a
// new project.
void resetModel(ProjectModel& project) {
  for (SpeciesRow& row : project.species) {
    for (TextBox& box : row.stoich) box = closedBox("1");
    row.sites = closedBox("1");
    row.yield = closedBox("1");
  }
  const std::array<const char*, kMaxElements> names{"M", "D", "F"};
  for (int e = 0; e < kMaxElements; ++e) project.elementNames[e] = closedBox(names[e]);
  project.normalizeEnabled = false;
}

void normalizeYields(ProjectModel& project) {
  const int nsp = std::clamp(speciesCount(project), 0, kMaxSpecies);
  if (nsp < 1) return;
  // Yields are read by their leading number and the largest over species 1..nsp becomes the
  // divisor: yields 2, 4 and 1 are rewritten as the texts of 0.5, 1 and 0.25.
  float largest = static_cast<float>(leadingNumber(project.species[0].yield.text));
  for (int i = 0; i < nsp; ++i)
    largest = std::max(largest, static_cast<float>(leadingNumber(project.species[i].yield.text)));
  // All yields zero (or negative) have no scale to divide by; they are left as they are.
  if (!(largest > 0.0f)) return;
  for (int i = 0; i < nsp; ++i) {
    TextBox& yield = project.species[i].yield;
    yield.text = shortestText(static_cast<float>(leadingNumber(yield.text)) / largest);
  }
}

void setNumberOfExperiments(ProjectModel& project, int nexp) {
  // Counts outside 0..kMaxExperiments are clamped. Rows up to the count open together with their
  // file and condition boxes; later rows close.
  project.nexp = std::clamp(nexp, 0, kMaxExperiments);
  for (int k = 0; k < kMaxExperiments; ++k) {
    ExperimentSetup& experiment = project.experiments[k];
    const bool open = k < project.nexp;
    experiment.open = open;
    setOpen(experiment.file, open);
    for (TextBox& box : experiment.conditions) setOpen(box, open);
    // The xfrac boxes are shown only for open rows whose observable follows one species and site.
    const bool fraction = open && experiment.observable >= kFirstFractionObservable;
    experiment.conditions[kXfracSpecies].shown = fraction;
    experiment.conditions[kXfracSite].shown = fraction;
  }
  // Any change of the count enables Activate again and clears loaded.
  project.activateEnabled = true;
  project.loaded = false;
}

// The array follows the Condition enum up to temperature. Each titration hides the concentration
// of the element it varies, and the second and third concentrations hide when the model has fewer
// elements; denaturant and pressure show only in the default case, which includes kNoType.
// Example: kTitrationSecond with 2 elements shows only the first concentration and temperature.
std::array<bool, kTemperatureCondition + 1> conditionsShown(int type, int nele) {
  const bool second = nele >= 2;
  const bool third = nele >= 3;
  switch (type) {
    case kTitrationFirst:
      return {false, second, third, false, false, true};
    case kTitrationSecond:
      return {true, false, third, false, false, true};
    case kTitrationThird:
      return {true, true, false, false, false, true};
    case kFolding:
    case kPressure:
    case kTemperature:
      return {true, second, third, false, false, true};
    default:
      return {true, true, true, true, true, true};
  }
}

void setExperimentType(ProjectModel& project, int experiment, int type) {
  if (experiment < 1 || experiment > kMaxExperiments) return;
  ExperimentSetup& setup = project.experiments[experiment - 1];
  setup.type = type;
  // Shown and open are set together for the six fixed conditions; the xfrac boxes keep the state
  // setObservable gave them.
  const auto shown = conditionsShown(type, elementCount(project));
  for (int c = 0; c < static_cast<int>(shown.size()); ++c) {
    setup.conditions[c].shown = shown[c];
    setup.conditions[c].open = shown[c];
  }
  // Changing an experiment's type also selects its row.
  selectExperiment(project, experiment);
}

void setObservable(ProjectModel& project, int experiment, int observable) {
  if (experiment < 1 || experiment > kMaxExperiments) return;
  project.experiments[experiment - 1].observable = observable;
  // The xfrac boxes are recomputed for every experiment up to nexp, not only the changed one; an
  // experiment beyond nexp still stores the observable, but its boxes are left alone.
  for (int k = 0; k < project.nexp; ++k) {
    ExperimentSetup& setup = project.experiments[k];
    const bool fraction = setup.observable >= kFirstFractionObservable;
    for (Condition c : {kXfracSpecies, kXfracSite}) {
      setup.conditions[c].shown = fraction;
      setup.conditions[c].open = fraction;
    }
  }
  selectExperiment(project, experiment);
}

void selectExperiment(ProjectModel& project, int experiment) {
  // At most one row ends selected, and none when experiment is outside 1..kMaxExperiments, such as
  // 0.
  for (int k = 0; k < kMaxExperiments; ++k) project.experiments[k].selected = k + 1 == experiment;
}

int selectedExperiment(const ProjectModel& project) {
  for (int k = 0; k < kMaxExperiments; ++k)
    if (project.experiments[k].selected) return k + 1;
  return 0;
}

void clearExperimentalConditions(ProjectModel& project) {
  // Empties texts and resets type and observable in every row, used or not; open flags stay, and
  // the temperature goes back to 291 rather than empty.
  for (ExperimentSetup& setup : project.experiments) {
    setup.type = kNoType;
    setup.observable = kNoObservable;
    setup.file.text.clear();
    for (int c = kFirstConcentration; c <= kThirdConcentration; ++c) setup.conditions[c].text.clear();
    setup.conditions[kDenaturant].text.clear();
    setup.conditions[kPressureCondition].text.clear();
    setup.conditions[kTemperatureCondition].text = "291";
    setup.conditions[kXfracSpecies].shown = false;
    setup.conditions[kXfracSite].shown = false;
  }
}

void setSimulation(ProjectModel& project, bool on) {
  project.simulation = on;
  setOpen(project.noise, on);
  setOpen(project.seed, on);
  // Turning simulation off reruns setNumberOfExperiments with the current count, which reapplies
  // every row's open and shown flags and also enables Activate and clears loaded.
  if (!on) setNumberOfExperiments(project, project.nexp);
}

ZeroCheck checkForZeros(const ProjectModel& project) {
  ZeroCheck check;
  // The two-state solver MFLD follows no chosen species and site, so 00 there is the normal
  // entry (the denaturation example carries it), not a forgotten value.
  const bool twoState = project.solver == 1;
  // The result numbers experiments from 1, as the loop does.
  for (int k = 1; k <= project.nexp; ++k) {
    const auto& conditions = project.experiments[k - 1].conditions;
    for (int c = 0; c < static_cast<int>(conditions.size()); ++c) {
      const TextBox& box = conditions[c];
      if (!isOpenForInput(box)) continue;
      if (twoState && (c == kXfracSpecies || c == kXfracSite)) continue;
      // A box that does not parse ends the scan at once with its experiment; a zero only records
      // the experiment and the scan goes on, so zeros in experiments 1 and 3 give 3, and a later
      // unreadable box still replaces an earlier zero.
      const std::optional<double> value = parseNumber(box.text);
      if (!value) return ZeroCheck{ZeroCheck::kUnreadable, k};
      if (*value == 0.0) {
        check.status = ZeroCheck::kZeroFound;
        check.experiment = k;
      }
    }
  }
  return check;
}

}  // namespace talvorgui
