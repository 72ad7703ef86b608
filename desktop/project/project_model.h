#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/desktop_limits.h"
#include "project/logic_number_table.h"

namespace talvorgui {

// The project that the main window edits: the stoichiometric model ("Model-1") and the table
// of experiments ("Experiment-2"). It mirrors the window's boxes one to one (their texts and
// whether they are shown and open for input), so every rule about what opens, closes or fills
// itself lives here and the widgets only copy this state to the screen and edits back.

inline constexpr int kExperimentTypeCount = 6;
inline constexpr int kObservableCount = 6;

// Experiment types by index; titrations of one element are 0 to 2. The kernel has its own
// talvor::ExperimentType (kernel/base/experiment_type.h) for the same six keywords; the desktop
// program never includes kernel headers, so each side keeps its list.
enum ExperimentType : int {
  kNoType = -1,
  kTitrationFirst = 0,
  kTitrationSecond = 1,
  kTitrationThird = 2,
  kFolding = 3,
  kPressure = 4,
  kTemperature = 5,
};

inline constexpr int kNoObservable = -1;
// Observables from this index on follow one species and site (start and end values).
inline constexpr int kFirstFractionObservable = 3;

inline constexpr std::array<const char*, kExperimentTypeCount> kExperimentTypeNames{
    "1st element", "2nd element", "3rd element", "Folding", "Pressure", "Temp"};
inline constexpr std::array<const char*, kObservableCount> kObservableNames{"obspr", "obsl1", "obsl2",
                                                                            "xfrac", "xfrl1", "xfrl2"};
inline constexpr std::array<const char*, 2> kSolverNames{"EQS", "MFLD"};
inline constexpr std::array<const char*, 3> kScalerNames{"nano Molar (nM)", "micro Molar (uM)", "milli Molar (mM)"};

// One input box: `open` is the white, editable look; a closed box is grey and read-only.
struct TextBox {
  std::string text;
  bool open = false;
  bool shown = true;

  bool operator==(const TextBox&) const = default;
};

bool isOpenForInput(const TextBox& box);

struct SpeciesRow {
  std::array<TextBox, kMaxElements> stoich;
  TextBox sites;
  TextBox yield;
  std::string formula;

  bool operator==(const SpeciesRow&) const = default;
};

// Condition boxes of an experiment, in the order the zero check visits them.
enum Condition : int {
  kFirstConcentration,
  kSecondConcentration,
  kThirdConcentration,
  kDenaturant,
  kPressureCondition,
  kTemperatureCondition,
  kXfracSpecies,
  kXfracSite,
  kConditionCount,
};

struct ExperimentSetup {
  bool open = false;  // the row's bullet, file box and lists
  bool selected = false;
  TextBox file;
  int type = kNoType;
  int observable = kNoObservable;
  std::array<TextBox, kConditionCount> conditions;

  bool operator==(const ExperimentSetup&) const = default;
};

// Where an experiment's data file was found, the name its copy got in the application folder's
// temp, and the name the user's answer file gives it.
struct DataFileCopy {
  std::string source;
  std::string copyName;
  std::string writtenName;

  bool operator==(const DataFileCopy&) const = default;
};

// An undo restores it field by field (project/session.cpp): a new field goes there too.
struct ProjectModel {
  std::string neleText;
  std::string nspText;
  std::string nfeText;
  std::array<TextBox, kMaxElements> elementNames;
  int nexp = 0;  // 0 while no number of experiments is chosen
  int solver = 0;
  int scaler = -1;
  std::string modelFileName = "model.ans";
  std::array<SpeciesRow, kMaxSpecies> species;
  std::array<ExperimentSetup, kMaxExperiments> experiments;
  bool activateEnabled = false;
  bool normalizeEnabled = false;
  bool masterTableEnabled = false;
  bool loaded = false;
  bool simulation = false;
  TextBox noise;
  TextBox seed;
  LogicNumberTable logicNumbers;  // of the last answer file written
  // Of the last answer file written, per experiment 1..Nexp.
  std::vector<DataFileCopy> dataCopies;

  bool operator==(const ProjectModel&) const = default;
};

ProjectModel defaultProjectModel();

// Counts as the boxes hold them (lenient: a box that is not a number counts 0).
int elementCount(const ProjectModel& project);
int speciesCount(const ProjectModel& project);
int freeEnergyCount(const ProjectModel& project);
int siteCount(const ProjectModel& project, int species);  // species 1-based; at least 1

// Checks the counts and opens the model; returns the message to show, empty on success.
std::string activateModel(ProjectModel& project);
void showModel(ProjectModel& project);
std::string speciesFormula(const ProjectModel& project, int species);
void resetModel(ProjectModel& project);
void normalizeYields(ProjectModel& project);

void setNumberOfExperiments(ProjectModel& project, int nexp);
// The caller empties the master table: a new type changes which of its cells apply.
void setExperimentType(ProjectModel& project, int experiment, int type);
void setObservable(ProjectModel& project, int experiment, int observable);
void selectExperiment(ProjectModel& project, int experiment);
int selectedExperiment(const ProjectModel& project);  // the first selected, 0 when none
void clearExperimentalConditions(ProjectModel& project);
void setSimulation(ProjectModel& project, bool on);

// Which condition boxes an experiment type keeps fixed (shown and open). A temperature scan
// keeps its box as the reference temperature.
std::array<bool, kTemperatureCondition + 1> conditionsShown(int type, int nele);

struct ZeroCheck {
  enum Status { kClean, kZeroFound, kUnreadable } status = kClean;
  int experiment = 0;  // the last experiment with a zero, or the one whose box cannot be read
};

// Looks for a 0 in every condition box open for input of experiments 1 to Nexp; with the
// two-state solver (MFLD), which uses no xfrac species or site, those two boxes may hold 0.
ZeroCheck checkForZeros(const ProjectModel& project);

}  // namespace talvorgui
