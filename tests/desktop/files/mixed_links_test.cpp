// Projects whose experiments are of different kinds and share parameters across them: what the
// desktop loads and writes again must share the same parameters as the file, as the kernel's own
// reader sees them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/text_file.h"
#include "kernel/model/answer_file_reader.h"
#include "project/answer_file_loader.h"
#include "project/answer_file_writer.h"
#include "support/recording_console.h"
#include "support/temp_dir.h"

using namespace talvorgui;

namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(TALVOR_DESKTOP_FIXTURES) / "mixed-links";

// What the kernel fits: which lines share a logic number (numbers renamed in order of first
// use, so only the sharing counts), and how many parameters are fitted and fixed.
struct KernelView {
  std::vector<std::vector<int>> sharing;
  int fitted = 0;
  int fixed = 0;
  bool operator==(const KernelView&) const = default;
};

void PrintTo(const KernelView& view, std::ostream* out) {
  *out << "fitted " << view.fitted << ", fixed " << view.fixed << ", sharing";
  for (const auto& lines : view.sharing) *out << ' ' << ::testing::PrintToString(lines);
}

// Reads t.ans of the current folder with the kernel's reader.
KernelView kernelView() {
  talvor::KernelState state;
  state.settings.automaticMode = true;
  talvor::testing::RecordingConsole console;
  KernelView view;
  EXPECT_EQ(talvor::readAnswerFile(state, console), talvor::ReadResult::kOk)
      << ::testing::PrintToString(console.lines);
  std::map<int, int> renamed;
  for (int e = 1; e <= state.experimentCount; ++e) {
    std::vector<int> lines;
    for (int j = 1; j <= state.experiment[e].slotCount(); ++j) {
      const int logic = state.experiment[e].slots[j].logic;
      lines.push_back(renamed.try_emplace(logic, static_cast<int>(renamed.size()) + 1).first->second);
    }
    view.sharing.push_back(lines);
  }
  view.fixed = state.parameters.fixedCount();
  view.fitted = state.parameters.count - view.fixed;
  return view;
}

std::vector<std::string> linkColumn(const MasterTable& table) {
  std::vector<std::string> links;
  for (int r = 1; r < table.rows; ++r) links.push_back(table.text(r, table.cols - 1));
  return links;
}

// Loads t.ans of `folder` as the desktop does and writes it over itself; the messages of the
// load go to `messages`.
std::vector<std::string> loadAndSave(const fs::path& folder, MasterTableState& table,
                                     std::vector<std::string>& messages) {
  LoadedAnswerFile loaded;
  const LoadStatus status = readAnswerProject(folder / "t.ans", folder, loaded);
  EXPECT_EQ(status.kind, LoadStatus::kLoaded) << status.message;
  ProjectModel project = defaultProjectModel();
  messages = applyLoadedProject(project, table, loaded);
  LogicNumberTable logic;
  const std::vector<std::string> lines = answerFileLines(project, table.table, {project.modelFileName, {}}, logic);
  EXPECT_TRUE(writeTextLines(folder / "t.ans", lines));
  return lines;
}

class MixedProjects : public ::testing::TestWithParam<const char*> {};

TEST_P(MixedProjects, LoadSaveAndReloadKeepTheKernelsSharing) {
  talvor::testing::TempDir dir;
  for (const auto& entry : fs::directory_iterator(kFixtures))
    fs::copy_file(entry.path(), dir.path() / entry.path().filename());
  fs::copy_file(kFixtures / (std::string(GetParam()) + ".ans"), dir.path() / "t.ans");
  const KernelView original = kernelView();

  MasterTableState first;
  std::vector<std::string> messages;
  const std::vector<std::string> written = loadAndSave(dir.path(), first, messages);
  EXPECT_TRUE(messages.empty()) << ::testing::PrintToString(messages);
  EXPECT_EQ(kernelView(), original);

  MasterTableState second;
  EXPECT_EQ(loadAndSave(dir.path(), second, messages), written);
  EXPECT_TRUE(messages.empty()) << ::testing::PrintToString(messages);
  EXPECT_EQ(linkColumn(second.table), linkColumn(first.table));
  EXPECT_EQ(kernelView(), original);
}

INSTANTIATE_TEST_SUITE_P(AnswerFileLoader, MixedProjects,
                         ::testing::Values("fold-fold-titration", "titration-fold-fold", "pressure-pressure-titration",
                                           "temperature-temperature-titration", "shared-fixed-slope",
                                           "site-two-slope", "fold-titration-fold"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::erase(name, '-');
                           return name;
                         });

// Sharing that one pattern per row cannot express is reported, not dropped in silence, on a
// second-variable row too: here the second scan's slope takes the free energy's number.
TEST(AnswerFileLoader, SharingNoPatternExpressesIsReported) {
  talvor::testing::TempDir dir;
  for (const auto& entry : fs::directory_iterator(kFixtures))
    fs::copy_file(entry.path(), dir.path() / entry.path().filename());
  std::vector<std::string> lines;
  ASSERT_TRUE(readTextLines(kFixtures / "fold-fold-titration.ans", lines));
  const std::string slope = "   linkm.ans mslope                 02  02       1.0";
  const auto second = std::find(std::find(lines.begin(), lines.end(), slope) + 1, lines.end(), slope);
  ASSERT_NE(second, lines.end());
  *second = "   linkm.ans mslope                 01  01       1.0";
  ASSERT_TRUE(writeTextLines(dir.path() / "t.ans", lines));
  LoadedAnswerFile loaded;
  ASSERT_EQ(readAnswerProject(dir.path() / "t.ans", dir.path(), loaded).kind, LoadStatus::kLoaded);
  ProjectModel project = defaultProjectModel();
  MasterTableState table;
  const std::vector<std::string> messages = applyLoadedProject(project, table, loaded);
  EXPECT_TRUE(loaded.linkPatternsLost);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front().rfind("Row 1 (", 0), 0u) << messages.front();
  EXPECT_NE(messages.back().find("cannot express"), std::string::npos) << messages.back();
}

}  // namespace
