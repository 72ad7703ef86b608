// The desktop's state has one home. Windows learn state from the session, never by finding
// another window's widget by name or pressing its buttons (only the shell's shortcut and menu
// wiring does that), and the session alone holds the project.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct SourceLine {
  std::string file;  // relative to the scanned folder
  int number = 0;
  std::string text;
};

std::vector<SourceLine> sourceLines(const fs::path& folder) {
  std::vector<SourceLine> lines;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    std::ifstream in(entry.path());
    std::string text;
    for (int number = 1; std::getline(in, text); ++number)
      lines.push_back({entry.path().lexically_relative(folder).generic_string(), number, text});
  }
  return lines;
}

// Lines outside `allowed` files that find a widget by name or press a button in code.
std::vector<std::string> widgetLookups(const fs::path& folder, const std::set<std::string>& allowed) {
  static const std::regex lookup(R"(\bfindChild(ren)?\s*<|(\.|->)\s*click\s*\(\s*\))");
  std::vector<std::string> faults;
  for (const SourceLine& line : sourceLines(folder))
    if (!allowed.count(line.file) && std::regex_search(line.text, lookup))
      faults.push_back(line.file + ":" + std::to_string(line.number) + ": " + line.text);
  return faults;
}

// Lines outside `owner` that keep a project of their own or a changeable reference to one, or
// hand out one.
std::vector<std::string> projectHolders(const fs::path& folder, const std::string& owner) {
  static const std::regex member(R"((^|[^\w])(const\s+)?ProjectModel\s*(&|\*)?\s*\w+_\s*(;|\{|=))");
  static const std::regex access(R"((^|[^\w])(const\s+)?ProjectModel\s*&\s*project\s*\(\s*\))");
  std::vector<std::string> faults;
  for (const SourceLine& line : sourceLines(folder)) {
    if (line.file == owner) continue;
    std::smatch match;
    const bool holds = std::regex_search(line.text, match, member) && !(match[2].matched && match[3].matched);
    const bool handsOut = std::regex_search(line.text, match, access) && !match[2].matched;
    if (holds || handsOut) faults.push_back(line.file + ":" + std::to_string(line.number) + ": " + line.text);
  }
  return faults;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

const std::set<std::string> kShellWiring{"shell/shortcuts.cpp", "shell/main_window_menus.cpp"};

TEST(DesktopState, NoWindowFindsWidgetsByNameOrPressesButtons) {
  const std::vector<std::string> faults = widgetLookups(fs::path(TALVOR_SOURCE_DIR) / "desktop", kShellWiring);
  EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST(DesktopState, TheSessionAloneOwnsTheProject) {
  const std::vector<std::string> faults = projectHolders(fs::path(TALVOR_SOURCE_DIR) / "desktop", "project/session.h");
  EXPECT_TRUE(faults.empty()) << joined(faults);
}

// A small tree with each kind of fault, so that the checks' silence on the real tree means
// something.
TEST(DesktopState, ChecksFindEachKindOfFault) {
  const fs::path root = fs::temp_directory_path() / ("desktop-state-" + std::to_string(::getpid()));
  fs::remove_all(root);
  auto write = [&](const std::string& path, const std::string& text) {
    fs::create_directories((root / path).parent_path());
    std::ofstream(root / path) << text;
  };
  write("shell/shortcuts.cpp", "auto* b = window.findChild<QPushButton*>(name);\nb->click();\n");
  write("project/tab.cpp",
        "if (auto* box = findChild<QLineEdit*>(n)) box->text();\nrefresh->click();\n"
        "for (auto* l : findChildren <QLabel*>()) {}\nclicked(); button.click( );\n");
  write("project/session.h", "  ProjectModel project_;\n  ProjectModel& project() { return project_; }\n");
  write("project/window.h",
        "  ProjectModel& project_;\n  const ProjectModel& shown_;\n  ProjectModel copy_{};\n"
        "  ProjectModel* edited_ = nullptr;\n  ProjectModel& project() { return *edited_; }\n"
        "  const ProjectModel& project() const;\n  void load(ProjectModel& project);\n");
  const std::vector<std::string> lookups = widgetLookups(root, kShellWiring);
  const std::vector<std::string> holders = projectHolders(root, "project/session.h");
  fs::remove_all(root);
  EXPECT_EQ(lookups,
            (std::vector<std::string>{"project/tab.cpp:1: if (auto* box = findChild<QLineEdit*>(n)) box->text();",
                                      "project/tab.cpp:2: refresh->click();",
                                      "project/tab.cpp:3: for (auto* l : findChildren <QLabel*>()) {}",
                                      "project/tab.cpp:4: clicked(); button.click( );"}));
  EXPECT_EQ(holders, (std::vector<std::string>{"project/window.h:1:   ProjectModel& project_;",
                                               "project/window.h:3:   ProjectModel copy_{};",
                                               "project/window.h:4:   ProjectModel* edited_ = nullptr;",
                                               "project/window.h:5:   ProjectModel& project() { return *edited_; }"}));
}

}  // namespace
