/*
 * Builds the answer-file text from the kernel state and writes it. The text has a count line, then
 * one block per experiment with its data type, file name and parameter lines. Any legacy
 * per-experiment lists that hold a value follow, then the grstate lines when experiment 1 passes
 * isEquilibrium(). writeAnswerFile trims the name, shows the text to any registered observer, then
 * hands it to replaceFile.
 */
#include "kernel/model/answer_file_writer.h"

#include <algorithm>
#include <sstream>

#include "kernel/base/file_replacement.h"
#include "kernel/base/fixed_format.h"

namespace talvor {

namespace {

constexpr const char* kHeader = " -------parameter type--------  ---logic #---  ---initial value---";
constexpr const char* kEndOfBlock = " -----------------------------------------------------------------";

// Pairs an ExperimentRecord float member with its title, so one loop in answerFileText writes all
// four legacy lists.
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

void writeBlock(std::ostream& out, const KernelState& state, const ExperimentRecord& experiment) {
  out << " Data type:" << formatA(experiment.dataType, 6) << '\n';
  // The reader takes the whole path it can hold; a shorter field would cut it on the next read.
  out << " Filename:" << formatA(experiment.dataFileName, kDataFileNameWidth) << '\n';
  out << (ListLine() << kHeader).str() << '\n';
  // Slots are 1-based, and any slots past kMaxLocalParameters are never written.
  const int slots = std::min(experiment.slotCount(), kMaxLocalParameters);
  for (int j = 1; j <= slots; ++j) {
    const ParameterSlot& slot = experiment.slots[j];
    const Descriptor& descriptor = state.parameters.descriptor[slot.descriptor];
    // A blank descriptor drops the whole line, so a block can hold fewer lines than the experiment
    // has slots.
    if (descriptor.blank()) continue;
    // The value is looked up by the slot's logic number, so slots that share a logic number write
    // the same current value.
    out << ' ' << formatA(descriptor.text(), kDescriptorWidth) << blanks(4) << formatI(slot.logic, 3) << ' '
        << formatI(slot.descriptor, 3) << blanks(6) << formatE(state.parameters.value[slot.logic], 14, 7) << '\n';
  }
  out << (ListLine() << kEndOfBlock).str() << '\n';
}

// F11.6 holds totals below 10000; larger ones (12 mM on the uM scale) give up decimals, and
// beyond F11.1 take exponent form, which the reader's fixed-column convention also reads.
std::string groundStateReal(float value) {
  // A field holding '*' is taken as too narrow. For example, 12000 needs 12 characters at six
  // decimals, so it is written with five.
  for (int decimals = 6; decimals >= 1; --decimals) {
    const std::string fixed = formatF(value, 11, decimals);
    if (fixed.find('*') == std::string::npos) return fixed;
  }
  return formatE(value, 11, 4);
}

// No observer by default; observeAnswerFileRewrites replaces it, and nullptr removes it.
AnswerFileRewriteObserver rewriteObserver = nullptr;

}  // namespace

void observeAnswerFileRewrites(AnswerFileRewriteObserver observer) { rewriteObserver = observer; }

std::array<std::string, 2> groundStateLines(const GroundState& ground) {
  std::string first = ' ' + formatA(ground.observable, 5) + ' ' + formatI(ground.fractionSpecies, 2) + ' ' +
                      formatI(ground.fractionSite, 2) + ' ' + formatA(ground.experimentType, 5);
  // Totals are indexed from 1. Each of the five values is preceded by a blank.
  for (float value : {ground.total[1], ground.total[2], ground.total[3], ground.denaturant, ground.pressure}) {
    first += ' ' + groundStateReal(value);
  }
  return {first, ' ' + formatF(ground.temperature, 6, 2)};
}

std::string answerFileText(const KernelState& state) {
  std::ostringstream out;
  const int count = state.experimentCount;

  out << " Total number of experiments =" << formatI(count, 4) << '\n';
  for (int e = 1; e <= count; ++e) writeBlock(out, state, state.experiment[e]);

  for (const LegacyList& list : kLegacyLists) {
    // Once any experiment has a nonzero value, the list gets one line for every experiment, zeros
    // included.
    const bool present =
        std::any_of(state.experiment.begin() + 1, state.experiment.begin() + 1 + count,
                    [&list](const ExperimentRecord& experiment) { return experiment.*list.value != 0.0f; });
    if (!present) continue;
    out << (ListLine() << list.title).str() << '\n';
    for (int e = 1; e <= count; ++e) {
      out << (ListLine() << state.experiment[e].*list.value).str() << '\n';
    }
  }

  // Only experiment 1 decides this; with no experiments the section is never written.
  if (count >= 1 && state.experiment[1].isEquilibrium()) {
    out << (ListLine() << " grstate parameters follow:").str() << '\n';
    for (int e = 1; e <= count; ++e) {
      for (const std::string& line : groundStateLines(state.experiment[e].ground)) out << line << '\n';
    }
  }
  return out.str();
}

bool writeAnswerFile(const KernelState& state, const std::string& path, std::string& error) {
  // Answer-file names travel as blank-padded 30-character texts; the blanks are no part of it.
  const std::string name = path.substr(0, path.find_last_not_of(' ') + 1);
  const std::string text = answerFileText(state);
  // The observer runs before the replacement, so it sees the text even when replaceFile then
  // fails.
  if (rewriteObserver != nullptr) rewriteObserver(name, text, state.folder);
  return replaceFile(name, text, Durability::kUserFile, error);
}

// Same as the three-argument form with the error text discarded.
bool writeAnswerFile(const KernelState& state, const std::string& path) {
  std::string error;
  return writeAnswerFile(state, path, error);
}

}  // namespace talvor
