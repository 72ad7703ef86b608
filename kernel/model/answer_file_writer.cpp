#include "kernel/model/answer_file_writer.h"

#include <algorithm>
#include <fstream>

#include "kernel/base/fixed_format.h"

namespace talvor {

namespace {

constexpr const char* kHeader = " -------parameter type--------  ---logic #---  ---initial value---";
constexpr const char* kEndOfBlock = " -----------------------------------------------------------------";

struct LegacyList {
  float ExperimentRecord::*value;
  const char* title;
};

constexpr LegacyList kLegacyLists[] = {
    {&ExperimentRecord::legacyTemperature, " temperatures follow: "},
    {&ExperimentRecord::legacyConcentration, " concentrations follow: "},
    {&ExperimentRecord::legacyWavelength, " wavelengths follow: "},
    {&ExperimentRecord::legacyIntensity, " intensities follow: "},
};

bool isBlankText(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

void writeBlock(std::ofstream& out, const KernelState& state, const ExperimentRecord& experiment) {
  out << " Data type:" << formatA(experiment.dataType, 6) << '\n';
  out << " Filename:" << formatA(experiment.dataFileName, 80) << '\n';
  out << (ListLine() << kHeader).str() << '\n';
  const int slots = std::min(experiment.slotCount(), kMaxLocalParameters);
  for (int j = 1; j <= slots; ++j) {
    const ParameterSlot& slot = experiment.slots[j];
    const std::string& text = state.parameters.descriptor[slot.descriptor];
    if (isBlankText(text)) continue;
    out << ' ' << formatA(text, kDescriptorWidth) << blanks(4) << formatI(slot.logic, 3) << ' '
        << formatI(slot.descriptor, 3) << blanks(6) << formatE(state.parameters.value[slot.logic], 14, 7) << '\n';
  }
  out << (ListLine() << kEndOfBlock).str() << '\n';
}

void writeGroundState(std::ofstream& out, const GroundState& ground) {
  out << ' ' << formatA(ground.observable, 5) << ' ' << formatI(ground.fractionSpecies, 2) << ' '
      << formatI(ground.fractionSite, 2) << ' ' << formatA(ground.experimentType, 5);
  for (float value : {ground.total[1], ground.total[2], ground.total[3], ground.denaturant, ground.pressure}) {
    out << ' ' << formatF(value, 11, 6);
  }
  out << '\n' << ' ' << formatF(ground.temperature, 6, 2) << '\n';
}

}  // namespace

bool writeAnswerFile(const KernelState& state, const std::string& path) {
  // Answer-file names travel as blank-padded 30-character texts; the blanks are no part of it.
  std::ofstream out(path.substr(0, path.find_last_not_of(' ') + 1), std::ios::trunc);
  if (!out) return false;
  const int count = state.experimentCount;

  out << " Total number of experiments =" << formatI(count, 4) << '\n';
  for (int e = 1; e <= count; ++e) writeBlock(out, state, state.experiment[e]);

  for (const LegacyList& list : kLegacyLists) {
    const bool present =
        std::any_of(state.experiment.begin() + 1, state.experiment.begin() + 1 + count,
                    [&list](const ExperimentRecord& experiment) { return experiment.*list.value != 0.0f; });
    if (!present) continue;
    out << (ListLine() << list.title).str() << '\n';
    for (int e = 1; e <= count; ++e) {
      out << (ListLine() << state.experiment[e].*list.value).str() << '\n';
    }
  }

  if (count >= 1 && state.experiment[1].isEquilibrium()) {
    out << (ListLine() << " grstate parameters follow:").str() << '\n';
    for (int e = 1; e <= count; ++e) writeGroundState(out, state.experiment[e].ground);
  }
  out.close();
  return !out.fail();
}

}  // namespace talvor
