// Folders depend one way. Every table in layers/ names folders and the folders each may include;
// a quoted include that lands in a listed folder not allowed for the including file is a fault.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using LayerTable = std::map<std::string, std::vector<std::string>>;  // folder -> allowed folders

std::string trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Reads every *.txt of `folder` into one table; a malformed line is reported in `faults`.
LayerTable readTables(const fs::path& folder, std::vector<std::string>& faults) {
  LayerTable table;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".txt") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      line = trim(line.substr(0, line.find('#')));
      if (line.empty()) continue;
      const size_t colon = line.find(':');
      if (colon == std::string::npos) {
        faults.push_back(file.string() + ":" + std::to_string(number) + ": no colon after the folder");
        continue;
      }
      std::vector<std::string>& allowed = table[trim(line.substr(0, colon))];
      std::istringstream items(line.substr(colon + 1));
      for (std::string item; items >> item;) allowed.push_back(item);
    }
  }
  return table;
}

bool inFolder(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// The listed folder that owns `path` (relative to the root): the longest listed prefix.
std::string owner(const LayerTable& table, const std::string& path) {
  std::string best;
  for (const auto& [folder, allowed] : table)
    if (inFolder(path, folder) && folder.size() > best.size()) best = folder;
  return best;
}

bool isSource(const fs::path& path) {
  const std::string ext = path.extension().string();
  return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc";
}

// The quoted name of an include line, or "" for any other line (angle brackets included).
std::string quotedInclude(const std::string& line) {
  std::string text = trim(line);
  if (text.empty() || text[0] != '#') return "";
  text = trim(text.substr(1));
  if (text.rfind("include", 0) != 0) return "";
  text = trim(text.substr(7));
  if (text.size() < 2 || text[0] != '"') return "";
  const size_t end = text.find('"', 1);
  return end == std::string::npos ? "" : text.substr(1, end - 1);
}

// Where a quoted include lands: beside the including file, then from the root, then from
// desktop/ (the desktop spells its includes from there). "" when it resolves nowhere.
std::string resolve(const fs::path& root, const fs::path& file, const std::string& name) {
  for (const fs::path& base : {file.parent_path(), root, root / "desktop"}) {
    const fs::path candidate = (base / name).lexically_normal();
    std::error_code error;
    if (fs::is_regular_file(candidate, error)) return candidate.lexically_relative(root).generic_string();
  }
  return "";
}

// Every include of a listed folder's files that reaches a listed folder it may not include.
std::vector<std::string> upwardIncludes(const fs::path& root, const LayerTable& table) {
  std::vector<std::string> faults;
  for (const auto& [folder, allowed] : table) {
    const fs::path start = root / folder;
    std::error_code error;
    if (!fs::is_directory(start, error)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(start)) {
      if (!entry.is_regular_file() || !isSource(entry.path())) continue;
      const std::string relative = entry.path().lexically_relative(root).generic_string();
      if (owner(table, relative) != folder) continue;  // a listed subfolder answers for it
      std::ifstream in(entry.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        const std::string name = quotedInclude(line);
        if (name.empty()) continue;
        const std::string target = resolve(root, entry.path(), name);
        if (target.empty()) continue;
        const std::string reached = owner(table, target);
        if (reached.empty() || reached == folder) continue;
        if (std::find(allowed.begin(), allowed.end(), reached) != allowed.end()) continue;
        faults.push_back(relative + ":" + std::to_string(number) + ": #include \"" + name + "\" reaches " + reached +
                         ", which " + folder + " may not include");
      }
    }
  }
  return faults;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(IncludeDirection, SourceTreeIncludesOnlyDownward) {
  const fs::path root = TALVOR_SOURCE_DIR;
  std::vector<std::string> faults;
  const LayerTable table = readTables(root / "tests/structure/layers", faults);
  ASSERT_TRUE(faults.empty()) << joined(faults);
  ASSERT_TRUE(table.count("kernel/base")) << "the kernel's table is missing";
  for (const auto& [folder, allowed] : table)
    for (const std::string& other : allowed)
      EXPECT_TRUE(table.count(other)) << folder << " allows " << other << ", which no table lists";
  const std::vector<std::string> upward = upwardIncludes(root, table);
  EXPECT_TRUE(upward.empty()) << joined(upward);
}

// A small tree with one include in each direction and each spelling, so that a checker that
// finds nothing is not trusted on the real tree's silence alone.
TEST(IncludeDirection, FindsUpwardIncludesHoweverSpelled) {
  const fs::path root = fs::temp_directory_path() / ("include-direction-" + std::to_string(::getpid()));
  fs::remove_all(root);
  auto write = [&](const std::string& path, const std::string& text) {
    fs::create_directories((root / path).parent_path());
    std::ofstream(root / path) << text;
  };
  write("layers/t.txt", "# test layers\nlow:\nhigh: low\ndesktop/shell: low high desktop/core\ndesktop/core: low\n");
  write("low/a.h", "#pragma once\n#include <vector>\n#include \"missing.h\"\n");
  write("low/b.h", "#pragma once\n#include \"a.h\"\n  #  include \"high/c.h\"\r\n");
  write("high/c.h", "#pragma once\n#include \"low/a.h\"\n");
  write("desktop/shell/main_window.h", "#pragma once\n#include \"../core/d.h\"\n");
  write("desktop/core/d.h", "#pragma once\n#include \"shell/main_window.h\"\n");
  std::vector<std::string> faults;
  const LayerTable table = readTables(root / "layers", faults);
  ASSERT_TRUE(faults.empty()) << joined(faults);
  const std::vector<std::string> upward = upwardIncludes(root, table);
  fs::remove_all(root);
  ASSERT_EQ(upward.size(), 2u) << joined(upward);
  EXPECT_EQ(upward[0],
            "desktop/core/d.h:2: #include \"shell/main_window.h\" reaches desktop/shell, which desktop/core "
            "may not include");
  EXPECT_EQ(upward[1], "low/b.h:3: #include \"high/c.h\" reaches high, which low may not include");
}

}  // namespace
