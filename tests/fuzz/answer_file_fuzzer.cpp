// The answer file with the data files it names, then each experiment checked against its model
// file. An input is the answer file, optionally followed by a form feed and the model file's
// text, which is written under the name the experiments give their model. The data files of the
// examples lie in the scratch folder, so inputs derived from them read real data. Nothing is
// fitted: only reading and the checks made when an experiment is read.

#include "fuzz_support.h"
#include "kernel/model/answer_file_reader.h"
#include "kernel/model/equilibrium_model.h"

#ifndef TALVOR_EXAMPLES_DIR
#error "TALVOR_EXAMPLES_DIR must name the examples folder"
#endif

namespace {

void copyExampleData() {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(TALVOR_EXAMPLES_DIR)) {
    if (entry.path().extension() == ".dat")
      std::filesystem::copy_file(entry.path(), entry.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool prepared = [] {
    talvor::fuzz::enterScratchFolder();
    copyExampleData();
    return true;
  }();
  (void)prepared;
  const auto [answer, model] = talvor::fuzz::splitAtFormFeed(talvor::fuzz::asText(data, size));
  talvor::fuzz::writeFile("t.ans", answer);

  talvor::fuzz::SilentConsole console;
  auto state = std::make_unique<talvor::KernelState>();
  if (talvor::readAnswerFile(*state, console) != talvor::ReadResult::kOk) return 0;

  for (int e = 1; e <= state->experimentCount && e <= talvor::kMaxExperiments; ++e) {
    const talvor::ExperimentRecord& record = state->experiment[e];
    if (!record.isEquilibrium() || record.slotCount() == 0) continue;
    const std::string& name = state->parameters.descriptor[record.slots[1].descriptor].modelFile();
    if (!talvor::fuzz::plainFileName(name)) continue;
    // A model named like an example's data file is that data file.
    if (std::filesystem::path(name).extension() != ".dat") talvor::fuzz::writeFile(std::string(name), model);
    if (!talvor::PrepareExperiment(*state, e, console)) break;
  }
  // The names just written must not feed the next input's model.
  for (const auto& entry : std::filesystem::directory_iterator("."))
    if (entry.path().extension() != ".dat") std::filesystem::remove(entry.path());
  return 0;
}
