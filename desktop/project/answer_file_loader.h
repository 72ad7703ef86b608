#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "project/master_table.h"
#include "project/project_model.h"

namespace talvorgui {

// Reading an answer file and the model file it names back into the project and the master
// table. Fields are taken by character position from the layout the writer produces (and the
// kernel's own rewrite of it), so files written by hand in that layout load too.

struct LoadedParameter {
  std::string descriptor;  // kind and fix field
  std::string value;
  int logic = 0;
  int row = 0;  // master-table row the line belongs to
};

struct LoadedExperiment {
  std::string dataFile;
  std::vector<LoadedParameter> parameters;
  std::string observable;
  std::string typeKeyword;
  std::string fractionSpecies;
  std::string fractionSite;
  std::array<std::string, 5> conditions;  // three concentrations, denaturant, pressure
  std::string temperature;
};

struct LoadedSpecies {
  std::array<int, kMaxElements> coefficients{};
  int sites = 1;
  std::string yield;
};

struct LoadedAnswerFile {
  std::string modelFileName;
  int nfe = 0;
  int nsp = 0;
  int nele = 0;
  int scalerCode = 0;
  std::string solver;
  std::vector<LoadedSpecies> species;
  std::array<std::string, kMaxElements> elementNames{"M", "D", "F"};
  bool elementNamesRead = false;
  std::vector<LoadedExperiment> experiments;
  // Set by applyLoadedProject when the file shares a parameter in a way no link pattern can
  // express: writing the project back would change what is fitted.
  bool linkPatternsLost = false;
};

struct LoadStatus {
  enum Kind { kLoaded, kWrongFileType, kTooManyExperiments, kModelFileMissing, kProblem } kind = kLoaded;
  std::string message;     // to show, empty when none
  std::string loadedText;  // txtloadedfile after a failure
};

// Reads the answer file and its model file, which is looked for in `modelFolder` (the answer
// file's folder, made current by the caller).
LoadStatus readAnswerProject(const std::filesystem::path& answerFile, const std::filesystem::path& modelFolder,
                             LoadedAnswerFile& loaded);

// Resets the project, fills it and the master table (values, fix marks, and for each row the
// link pattern that lists the experiments sharing its parameter) and copies the table into its
// store. Returns the messages to show (an unknown solver name, a row whose sharing no pattern
// can express; everything else is still loaded).
std::vector<std::string> applyLoadedProject(ProjectModel& project, MasterTableState& masterTable,
                                            LoadedAnswerFile& loaded);

}  // namespace talvorgui
