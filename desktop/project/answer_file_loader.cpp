/*
 * Loads a saved project from an answer file and the model file it names, then rebuilds the project
 * and master table from them. `readAnswerProject` reads the header and the model file, then a
 * parameter block for each experiment, then two condition lines per experiment. It fills
 * `LoadedAnswerFile` and returns a status with messages on failure. `applyLoadedProject` writes
 * that data into the project, fills the master table with values and fix marks, and rebuilds link
 * patterns from the logic numbers shared between experiments. It returns the warnings to show.
 */
#include "project/answer_file_loader.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>

#include "core/fixed_column.h"
#include "core/format_pattern.h"
#include "core/text_file.h"

namespace talvorgui {

namespace fs = std::filesystem;

namespace {

// Reading runs out of lines at a short file; every caller then gives up on the load.
class LineCursor {
 public:
  explicit LineCursor(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  // Returns false once the lines are used up and leaves line unchanged.
  bool next(std::string& line) {
    if (at_ >= lines_.size()) return false;
    line = lines_[at_++];
    return true;
  }
  // Fails if fewer than count lines remain; the lines that were there are still consumed.
  bool skip(int count) {
    std::string ignored;
    for (int i = 0; i < count; ++i)
      if (!next(ignored)) return false;
    return true;
  }

 private:
  std::vector<std::string> lines_;
  size_t at_ = 0;
};

// Both strings are taken by value because they are lowered in place.
bool containsIgnoringCase(std::string text, std::string word) {
  const auto lower = [](std::string& s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  };
  lower(text);
  lower(word);
  return text.find(word) != std::string::npos;
}

bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

std::optional<int> wholeNumber(const std::string& field) {
  const std::optional<double> value = parseNumber(field);
  if (!value) return std::nullopt;
  // The fractional part is cut toward zero, so 2.7 becomes 2.
  return static_cast<int>(*value);
}

// The first whole number among the blank-separated groups of a field.
int firstInteger(const std::string& field) { return leadingInteger(field); }

LoadStatus problem() { return {LoadStatus::kProblem, "Problem loading file!", "Load failed!!!"}; }

// Reads the nfe, nsp, nele and scaler counts from four header lines, then the solver, one line per
// species with coefficients and sites, and one yield line per site.
bool readModelFile(const fs::path& path, LoadedAnswerFile& loaded) {
  std::vector<std::string> lines;
  if (!readTextLines(path, lines)) return false;
  LineCursor cursor(std::move(lines));
  std::string line;
  std::array<int*, 4> counts{&loaded.nfe, &loaded.nsp, &loaded.nele, &loaded.scalerCode};
  constexpr std::array<int, 4> kStart{33, 28, 20, 38};
  for (int i = 0; i < 4; ++i) {
    if (!cursor.next(line)) return false;
    const std::string field = fieldAt(line, kStart[i], 2);
    // A blank scaler field gives code 0; any other count that is blank or not a number fails the
    // read.
    if (i == 3 && field.empty()) {
      *counts[i] = 0;
      continue;
    }
    const std::optional<int> value = wholeNumber(field);
    if (!value) return false;
    *counts[i] = *value;
  }
  // nfe is not range-checked here; only the species and element counts are.
  if (loaded.nsp < 1 || loaded.nsp > kMaxSpecies || loaded.nele < 1 || loaded.nele > kMaxElements) return false;
  if (!cursor.next(line)) return false;
  loaded.solver = fieldAt(line, 8, 5);
  if (!cursor.skip(1)) return false;
  loaded.species.assign(static_cast<size_t>(loaded.nsp), LoadedSpecies{});
  for (LoadedSpecies& species : loaded.species) {
    if (!cursor.next(line)) return false;
    // Element e's coefficient is read at column 7e + 13: 20, 27, 34 for elements 1 to 3.
    for (int e = 1; e <= loaded.nele; ++e) species.coefficients[e - 1] = leadingInteger(fieldAt(line, 7 * e + 13, 2));
    // A missing or zero site count becomes 1, so the yield loop below reads at least one line per
    // species.
    species.sites = std::max(1, leadingInteger(fieldAt(line, 41, 2)));
  }
  if (!cursor.skip(loaded.nsp + 2)) return false;
  for (LoadedSpecies& species : loaded.species) {
    for (int j = 1; j <= species.sites; ++j) {
      if (!cursor.next(line)) return false;
      // Each site has its own line, and the field of the species' last site is the one kept.
      species.yield = fieldAt(line, 20, 4);
    }
  }
  return true;
}

LoadedParameter parameterFrom(const std::string& line) {
  return {fieldAt(line, 14, 16), fieldAt(line, 47, 17), firstInteger(fieldAt(line, 35, 12)), 0};
}

bool readBlock(LineCursor& cursor, bool first, int freeEnergyRows, int totalSites, LoadedAnswerFile& loaded,
               LoadedExperiment& experiment) {
  std::string line;
  // Every block after the first is preceded by one separator line.
  if (!first && !cursor.skip(1)) return false;
  if (!cursor.next(line)) return false;
  // The name is read from the columns the kernel reads and only its end is trimmed, so a name
  // with blanks in it ("series 01/d1.dat") stays whole.
  const auto nameAt = [](const std::string& text, size_t start) {
    std::string name = text.size() > start ? text.substr(start, kDataFileNameColumns) : std::string();
    // An all-blank name gives npos + 1, which wraps to 0, so the name becomes empty.
    name.erase(name.find_last_not_of(" \t") + 1);
    return name;
  };
  if (line.size() < 32) {
    if (!cursor.next(line)) return false;
    experiment.dataFile = nameAt(line, kDataFileNameStart - 1);
  } else {
    // The older one-line layout carried further fields after the name.
    experiment.dataFile = nameAt(line, 32);
    // In that layout a following " 0" ends the name, and the rest is dropped.
    const size_t extra = experiment.dataFile.find(" 0");
    if (extra != std::string::npos) experiment.dataFile = trimmed(experiment.dataFile.substr(0, extra));
  }

  if (!cursor.next(line)) return false;
  // Element names are read once, from the first block whose line has no '-' at column 24.
  if (line.size() >= 24 && line[23] != '-' && !loaded.elementNamesRead) {
    for (int e = 0; e < kMaxElements; ++e) loaded.elementNames[e] = fieldAt(line, 24 + 3 * e, 3);
    loaded.elementNamesRead = true;
  }

  // Second variables follow their species' energy lines, one per site in site order, or each
  // its own site's energy line; counting them from the species' first site serves both.
  int site = 0;
  int firstSite = 1;
  int secondVariables = 0;
  LoadedParameter observable;
  while (true) {
    if (!cursor.next(line)) return false;
    LoadedParameter parameter = parameterFrom(line);
    if (contains(line, "deltaG") || contains(line, "xsiteG")) {
      // Energy lines take odd rows in site order: sites 1, 2, 3 get rows 1, 3, 5.
      parameter.row = 2 * ++site - 1;
      if (contains(line, "deltaG")) {
        firstSite = site;
        secondVariables = 0;
      }
    } else if (contains(line, "deltaV") || contains(line, "deltaH") || contains(line, "mslope")) {
      // For a species with 2 sites starting at site 1, a deltaH line gets row 2 and a following
      // deltaV line row 4.
      parameter.row = 2 * (firstSite + secondVariables++);
    } else {
      // The first line of any other kind is the observable and ends the energy lines.
      observable = parameter;
      break;
    }
    experiment.parameters.push_back(parameter);
  }
  observable.row = freeEnergyRows + 1;
  experiment.parameters.push_back(observable);
  const bool startAndEnd = contains(line, "Sval");
  // A "Sval" observable has one more line; otherwise one line follows for each site beyond the
  // first. With 3 sites in total, rows freeEnergyRows + 2 and + 3 are read.
  const int more = startAndEnd ? 1 : totalSites - 1;
  for (int n = 2; n <= more + 1; ++n) {
    if (!cursor.next(line)) return false;
    LoadedParameter parameter = parameterFrom(line);
    parameter.row = freeEnergyRows + n;
    experiment.parameters.push_back(parameter);
  }
  return true;
}

// Maps the file's scaler code to a choice index; unknown codes give -1 and leave the project's
// scaler as it was.
int scalerIndex(int code) {
  switch (code) {
    case 9:
      return 0;
    case 6:
      return 1;
    case 3:
      return 2;
    default:
      return -1;
  }
}

// Exact, case-sensitive match; -1 if absent.
int indexOf(const auto& names, const std::string& keyword) {
  for (int i = 0; i < static_cast<int>(names.size()); ++i)
    if (keyword == names[i]) return i;
  return -1;
}

}  // namespace

LoadStatus readAnswerProject(const fs::path& answerFile, const fs::path& modelFolder, LoadedAnswerFile& loaded) {
  // Cleared first, so a failed load leaves no partial data from an earlier one.
  loaded = LoadedAnswerFile{};
  std::vector<std::string> lines;
  if (!readTextLines(answerFile, lines)) return problem();
  if (lines.empty()) return problem();

  const std::optional<double> count = parseNumber(fieldFrom(lines[0], 31));
  if (!count)
    return {LoadStatus::kWrongFileType, "Attempted to read a model file or wrong file type!?",
            "Last attempt failed because possible wrong file type"};
  // The count is compared as read: a whole part beyond int's range cannot be cast.
  if (*count >= kMaxExperiments + 1)
    return {LoadStatus::kTooManyExperiments,
            "Maximum number of Experiments is 16. Please manually edit experiment answer file. (accordingly)",
            {}};
  // The negated test also rejects a NaN count. A count such as 16.5 passes and is cut to 16.
  if (!(*count >= 1)) return problem();
  const int nexp = static_cast<int>(*count);

  // The first parameter line follows the header; a short data-type line is followed by a
  // separate file-name line.
  const size_t firstParameter = lines.size() > 1 && lines[1].size() < 32 ? 4 : 3;
  if (lines.size() <= firstParameter) return problem();
  loaded.modelFileName = fieldAt(lines[firstParameter], 2, 11);
  const fs::path modelFile = modelFolder / loaded.modelFileName;
  std::error_code error;
  if (loaded.modelFileName.empty() || !fs::is_regular_file(modelFile, error))
    return {LoadStatus::kModelFileMissing,
            "File: " + loaded.modelFileName + " cannot be found in the PATH: " + modelFolder.string(),
            {}};
  // The model file supplies the species and site counts that give the layout of the parameter
  // blocks.
  if (!readModelFile(modelFile, loaded)) return problem();

  int extraFreeEnergySites = 0;
  int totalSites = 0;
  for (int i = 0; i < loaded.nsp; ++i) {
    totalSites += loaded.species[i].sites;
    if (i < loaded.nfe) extraFreeEnergySites += loaded.species[i].sites - 1;
  }
  // Example: nfe 2 with 1 and 3 sites adds 2 extra sites, giving 2·(2 + 2) = 8 free-energy rows.
  const int freeEnergyRows = 2 * (loaded.nfe + extraFreeEnergySites);

  LineCursor cursor(std::move(lines));
  // The cursor runs over the answer file from the start, past its header line.
  if (!cursor.skip(1)) return problem();
  loaded.experiments.assign(static_cast<size_t>(nexp), LoadedExperiment{});
  for (int k = 0; k < nexp; ++k)
    if (!readBlock(cursor, k == 0, freeEnergyRows, totalSites, loaded, loaded.experiments[k])) return problem();

  // After the blocks, two lines are skipped, then each experiment has a condition line and a
  // temperature line.
  if (!cursor.skip(2)) return problem();
  std::string line;
  for (LoadedExperiment& experiment : loaded.experiments) {
    if (!cursor.next(line)) return problem();
    experiment.observable = fieldAt(line, 2, 5);
    experiment.fractionSpecies = fieldAt(line, 8, 2);
    experiment.fractionSite = fieldAt(line, 11, 2);
    experiment.typeKeyword = fieldAt(line, 14, 5);
    constexpr std::array<int, 5> kStart{20, 32, 44, 56, 67};
    for (int c = 0; c < 5; ++c) experiment.conditions[c] = fieldAt(line, kStart[c], 11);
    if (!cursor.next(line)) return problem();
    experiment.temperature = fieldAt(line, 2, 6);
  }
  return {};
}

std::vector<std::string> applyLoadedProject(ProjectModel& project, MasterTableState& masterTable,
                                            LoadedAnswerFile& loaded) {
  std::vector<std::string> messages;
  // Reset before filling, so fields the file does not set start from defaults rather than the
  // previous project.
  resetModel(project);
  clearExperimentalConditions(project);

  project.modelFileName = loaded.modelFileName;
  project.neleText = std::to_string(loaded.nele);
  project.nspText = std::to_string(loaded.nfe + loaded.nele);
  project.nfeText = std::to_string(loaded.nfe);
  const int nexp = static_cast<int>(loaded.experiments.size());
  for (int e = 0; e < loaded.nele; ++e) project.elementNames[e].text = loaded.elementNames[e];
  // Rows beyond kMaxSpecies are skipped rather than indexed.
  for (int i = 0; i < loaded.nsp && i < kMaxSpecies; ++i) {
    SpeciesRow& row = project.species[i];
    const LoadedSpecies& species = loaded.species[i];
    for (int e = 0; e < kMaxElements; ++e) row.stoich[e].text = std::to_string(species.coefficients[e]);
    row.sites.text = std::to_string(species.sites);
    row.yield.text = species.yield;
  }
  if (const int scaler = scalerIndex(loaded.scalerCode); scaler >= 0) project.scaler = scaler;
  // An unknown solver name leaves the solver as `resetModel` set it and adds a warning.
  const int solver = indexOf(kSolverNames, loaded.solver);
  if (solver >= 0) {
    project.solver = solver;
  } else {
    messages.push_back("Solver choice not recognized, choose EQS or MFLD");
  }

  // The order of these keywords gives the experiment-type index passed to `setExperimentType`.
  static constexpr std::array<const char*, kExperimentTypeCount> kTypeKeywords{"prot", "lig1", "lig2",
                                                                               "fold", "pres", "temp"};
  setNumberOfExperiments(project, nexp);
  for (int k = 1; k <= nexp; ++k) {
    const LoadedExperiment& experiment = loaded.experiments[k - 1];
    ExperimentSetup& setup = project.experiments[k - 1];
    setup.file.text = experiment.dataFile;
    setObservable(project, k, indexOf(kObservableNames, experiment.observable));
    setExperimentType(project, k, indexOf(kTypeKeywords, experiment.typeKeyword));
    setup.conditions[kXfracSpecies].text = experiment.fractionSpecies;
    setup.conditions[kXfracSite].text = experiment.fractionSite;
    for (int c = kFirstConcentration; c <= kDenaturant; ++c)
      setup.conditions[c].text = formatPattern(experiment.conditions[c], "###0.0#####");
    setup.conditions[kPressureCondition].text = formatPattern(experiment.conditions[4], "00.00");
    // Whole kelvins would lose a reference temperature such as 298.15 at the next save.
    setup.conditions[kTemperatureCondition].text = formatPattern(experiment.temperature, "##0.##");
  }
  project.loaded = true;
  activateModel(project);
  showModel(project);

  // The cells come from the file alone, not from an earlier project's store.
  resizeMasterStore(masterTable.store, 0, 0);
  emptyMasterTable(masterTable.table);
  buildMasterTable(masterTable, project);
  MasterTable& table = masterTable.table;
  // Indexed [experiment][row] with experiments from 1, so entry 0 is unused; 0 means no logic
  // number.
  std::vector<std::vector<int>> logicByRow(static_cast<size_t>(nexp + 1), std::vector<int>(table.rows, 0));
  for (int k = 1; k <= nexp; ++k) {
    for (const LoadedParameter& parameter : loaded.experiments[k - 1].parameters) {
      // Rows outside the table built from the project are ignored.
      if (parameter.row < 1 || parameter.row >= table.rows) continue;
      table.text(parameter.row, 2 * k - 1) = parameter.value;
      // The column next to each value holds its fix mark, cleared before the descriptor is tested.
      std::string& fix = table.text(parameter.row, 2 * k);
      fix.clear();
      // Any case ticks the mark here, while the kernel fixes only for "fix" in lower case
      // (talvor::Descriptor, kernel/model/descriptor.h): both read the text as they always have.
      if (containsIgnoringCase(parameter.descriptor, "fix")) fix.push_back('F');
      logicByRow[k][parameter.row] = parameter.logic;
    }
  }
  // Where each logic number is used, to tell sharing that one pattern per row cannot express:
  // two groups in one row, or one number on lines of different rows.
  std::map<int, std::set<int>> rowsOfNumber;
  for (int k = 1; k <= nexp; ++k)
    for (int r = 1; r < table.rows; ++r)
      if (logicByRow[k][r] != 0) rowsOfNumber[logicByRow[k][r]].insert(r);
  loaded.linkPatternsLost = false;
  for (int r = 1; r < table.rows; ++r) {
    std::map<int, std::vector<int>> groups;  // logic number -> experiments using it in this row
    for (int k = 1; k <= nexp; ++k)
      if (logicByRow[k][r] != 0) groups[logicByRow[k][r]].push_back(k);
    std::vector<std::vector<int>> shared;
    bool acrossRows = false;
    for (const auto& [number, members] : groups) {
      // Only numbers used by two or more experiments form a sharing group.
      if (members.size() >= 2) shared.push_back(members);
      if (rowsOfNumber[number].size() > 1) acrossRows = true;
    }
    std::string pattern;
    // A pattern is written only for exactly one group: experiments 1 and 3 sharing a number give
    // "1,3".
    if (shared.size() == 1) {
      for (int k : shared.front()) {
        if (!pattern.empty()) pattern.push_back(',');
        pattern.append(std::to_string(k));
      }
      pattern = formatPattern(pattern, "@@@@@@@@@@");
    }
    // For example, experiments 1 and 2 sharing one number and 3 and 4 another in the same row give
    // two groups, so the link pattern stays empty and a warning is added.
    if (shared.size() > 1 || acrossRows) {
      loaded.linkPatternsLost = true;
      std::string label = trimmed(table.text(r, 0));
      if (label.empty()) label = "row " + std::to_string(r);
      messages.push_back("Row " + std::to_string(r) + " (" + label +
                         ") of the master table: the file shares this parameter in a way one link pattern cannot "
                         "express (separate groups of experiments, or a number also used on another row). Its link "
                         "pattern " +
                         (pattern.empty() ? std::string("is left empty") : "lists only " + trimmed(pattern)) +
                         "; check the links before saving. Run after load does not rewrite this file.");
    }
    // A row that only one experiment has keeps its "N/A (leave blank)" mark.
    std::string& link = table.text(r, table.cols - 1);
    // An empty pattern keeps the N/A mark and clears any other link text.
    if (!pattern.empty() || link != kNotApplicable) link = pattern;
  }
  selectExperiment(project, 1);
  // Writes the filled table back to the store, which was emptied before `buildMasterTable`.
  storeMasterTable(table, masterTable.store);
  return messages;
}

}  // namespace talvorgui
