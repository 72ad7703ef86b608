// The desktop's loader of an answer file and its model file, then the project and master table
// filled from them; and the same answer file as the kernel's rewrite that "Transfer results to
// answerfile" turns back into the user's file. An input is the answer file, optionally followed by a form feed and the
// model file's text, which is written under each name the loader may look for (characters 2 to
// 12 of lines 4 and 5).

#include "desktop_fuzz_support.h"
#include "project/answer_file_loader.h"
#include "results/result_transfer.h"

namespace {

std::string_view trimmedName(std::string_view line) {
  if (line.size() < 2) return {};
  std::string_view name = line.substr(1, 11);
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\r')) name.remove_suffix(1);
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& folder = talvor::fuzz::enterScratchFolder();
  const auto [answer, model] = talvor::fuzz::splitAtFormFeed(talvor::fuzz::asText(data, size));
  for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove(entry.path());
  talvor::fuzz::writeFile(folder / "a.ans", answer);
  size_t start = 0;
  for (int line = 1; line <= 5 && start <= answer.size(); ++line) {
    const size_t end = std::min(answer.find('\n', start), answer.size());
    const std::string_view name = trimmedName(answer.substr(start, end - start));
    if (line >= 4 && talvor::fuzz::plainFileName(name) && name != "a.ans")
      talvor::fuzz::writeFile(folder / name, model);
    start = end + 1;
  }

  auto loaded = std::make_unique<talvorgui::LoadedAnswerFile>();
  const talvorgui::LoadStatus status = talvorgui::readAnswerProject(folder / "a.ans", folder, *loaded);

  std::vector<std::string> kernelAnswer;
  std::vector<std::string> transferred;
  std::vector<std::string> dataPaths{"/data/a.dat", "/data/b b/c.dat"};
  for (const auto& experiment : loaded->experiments) dataPaths.push_back(experiment.dataFile);
  if (talvorgui::readTextLines(folder / "a.ans", kernelAnswer))
    talvorgui::transferredAnswerLines(kernelAnswer, loaded->modelFileName, dataPaths, transferred);

  if (status.kind != talvorgui::LoadStatus::kLoaded) return 0;
  talvorgui::ProjectModel project = talvorgui::defaultProjectModel();
  talvorgui::MasterTableState master;
  talvorgui::applyLoadedProject(project, master, *loaded);
  return 0;
}
