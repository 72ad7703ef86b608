#pragma once
// The kernel's state for one answer file: experiments with their parameter slots and data points,
// the table of fitted parameters that logic numbers link across experiments, and the model read
// from the model file. Readers fill it, the fit changes only parameter values, writers print it.
//
// Arrays are fixed and indexed from 1, as experiments, logic numbers, descriptors, species and
// points are numbered in every file and message; element 0 is unused.

#include <array>
#include <cstdint>
#include <string>

#include "kernel/base/kernel_settings.h"

namespace talvor {

constexpr int kMaxExperiments = 21;
constexpr int kMaxTimeDomainExperiments = 20;
constexpr int kMaxOtherExperiments = 1;
constexpr int kMaxPoints = 50;
constexpr int kMaxParameters = 61;
constexpr int kMaxDescriptors = 180;
constexpr int kMaxLocalParameters = 30;  // NLOCMAX
constexpr int kMaxSlots = kMaxLocalParameters + 3;
constexpr int kMaxSpecies = 30;
constexpr int kMaxElements = 3;
constexpr int kMaxIsomers = 10;
constexpr int kDescriptorWidth = 30;
constexpr int kDataFileNameWidth = 90;
constexpr int kModelFileNameWidth = 12;
constexpr int kAnswerFileNameWidth = 30;

// Outcome of a reader. kFailed: the caller reports "Fatal error reading answer file...", pauses
// and ends the run. kStopped: the reader has printed its messages (and paused where due) and the
// run ends at once.
enum class ReadResult { kOk, kFailed, kStopped };

// The condition an experiment varies, from its type keyword.
enum class ExperimentType { kProt, kLig1, kLig2, kFold, kPres, kTemp };

// The signal an experiment observes, from its observable keyword.
enum class Observable { kObspr, kObsl1, kObsl2, kXfrac, kXfrl1, kXfrl2, kXconc };

// One parameter line of one experiment.
struct ParameterSlot {
  int logic = 0;       // L, 1..61; 0 ends the slot list
  int descriptor = 0;  // D, 1..180; L when the line gives none
};

// Conditions of one experiment from the grstate section.
struct GroundState {
  std::string observable = "     ";  // obspr, obsl1, obsl2, xfrac, xfrl1, xfrl2
  int fractionSpecies = 0;
  int fractionSite = 0;
  std::string experimentType = "     ";         // prot, lig1, lig2, fold, pres, temp
  std::array<float, kMaxElements + 1> total{};  // element totals, user's concentration unit
  float denaturant = 0.0f;
  float pressure = 0.0f;
  float temperature = 0.0f;  // kelvin
};

struct ExperimentRecord {
  std::string dataType = "      ";  // 6 characters; TIMEGS is the only type evaluated
  int timeDomainIndex = 0;          // position among time-domain experiments, 0 if none
  std::string dataFileName;         // up to 90 characters, trailing blanks removed
  int recordNumber = 0;
  GroundState ground;
  // Per-experiment values of the optional legacy sections; echoed, never used by the model.
  float legacyTemperature = 0.0f;
  float legacyConcentration = 0.0f;
  float legacyWavelength = 0.0f;
  float legacyIntensity = 0.0f;
  std::array<std::array<float, 6>, 6> assoc{};  // flags (i, j), 1..5
  std::array<ParameterSlot, kMaxSlots + 1> slots{};

  // Slots in use: those before the first slot with logic number 0.
  int slotCount() const {
    int j = 0;
    while (j < kMaxSlots && slots[j + 1].logic != 0) ++j;
    return j;
  }
  bool isTimeDomain() const { return dataType.find("TIME") != std::string::npos; }
  bool isEquilibrium() const { return dataType == "TIMEGS"; }
};

struct DataPoint {
  float x = 0.0f;  // abscissa: the varied condition
  float y = 0.0f;  // observed value
  float w = 0.0f;  // weight 1 / sigma^2
};

// Points of one time-domain experiment, stored under its time-domain index.
struct CurveData {
  std::array<DataPoint, kMaxPoints + 1> points{};
  int firstPoint = 1;
  int lastPoint = 0;  // the point count
};

struct ParameterTable {
  std::array<float, kMaxParameters + 1> value{};            // P(L), by logic number
  int count = 0;                                            // highest logic number in use
  std::array<std::string, kMaxDescriptors + 1> descriptor;  // 30 characters each

  ParameterTable() { descriptor.fill(std::string(kDescriptorWidth, ' ')); }
  bool descriptorHasFix(int d) const { return descriptor[d].find("fix") != std::string::npos; }
  // Descriptors 1..count whose text contains "fix".
  int fixedCount() const {
    int n = 0;
    for (int d = 1; d <= count; ++d) n += descriptorHasFix(d) ? 1 : 0;
    return n;
  }
};

struct SpeciesEntry {
  std::array<float, kMaxElements + 1> coefficient{};  // stoichiometry of elements 1..3
  float isomerValue = 0.0f;                           // as read; isomers is its integer part
  int isomers = 0;
  std::array<float, 4> extra{};  // second block; read, not used
  std::array<float, kMaxIsomers + 1> quantumYield{};
};

struct ModelDefinition {
  int freeEnergySpecies = 0;  // Nfe: complexes whose energies are parameters
  int species = 0;            // Nsp: complexes first, then one free species per element
  int elements = 0;           // Nele, 1..3
  int scalerCode = 0;         // 3 mM, 6 uM, 9 nM
  std::string solver = "     ";
  std::array<SpeciesEntry, kMaxSpecies + 1> entry{};
  // Per element: how many species contain it (coefficient above 0).
  std::array<int, kMaxElements + 1> speciesWithElement{};
  int presentElements = 0;  // Nele': elements contained in at least one species
};

// Identity of the model file last parsed, so an unchanged file is not parsed again.
struct ModelFileStamp {
  std::string path;
  int64_t modificationTime = 0;
  int64_t size = -1;
  int64_t generation = 0;  // counts the parses of this run, so checks made against a model can expire
};

// What the checks of an experiment against its model file found. Valid while the model parsed
// as `modelGeneration` stays loaded; -1: not checked yet.
struct PreparedExperiment {
  int64_t modelGeneration = -1;
  bool speciation = false;
  ExperimentType type = ExperimentType::kProt;
  Observable observable = Observable::kObspr;
  int element = 0;  // element whose total scales the observable; 0 for none
};

// The state of one run. Readers rebuild it for every answer file; only what they leave unchanged
// survives from one batch entry to the next.
struct KernelState {
  KernelSettings settings;
  std::string answerFileName = "t.ans";
  std::string folder;  // the run's folder: every file name is resolved in it (run_folder.h)

  int experimentCount = 0;
  int timeDomainCount = 0;
  int otherCount = 0;
  std::array<ExperimentRecord, kMaxExperiments + 1> experiment;
  std::array<CurveData, kMaxTimeDomainExperiments + 1> curve;
  ParameterTable parameters;

  ModelDefinition model;
  ModelFileStamp modelStamp;
  std::array<PreparedExperiment, kMaxExperiments + 1> prepared{};

  // Last in-range `ptwo` value seen by BOUNDS; kept for the whole run, answer files included.
  float boundsP2 = 0.0f;
};

}  // namespace talvor
