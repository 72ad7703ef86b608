#pragma once
// A fresh temporary folder made the current directory for the life of the object, because the
// kernel reads and writes its files in the current directory.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace talvor::testing {

class TempDir {
 public:
  TempDir() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "talvor-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    std::filesystem::current_path(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes `text` to `name` inside the folder, as is (line ends included).
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name, std::ios::binary) << text;
  }
#ifdef TALVOR_SOURCE_DIR
  // Copies the files of examples/<name> into the folder; with a settings table's name, that
  // table of examples/settings too, as global.tbl.
  void copyExample(const std::string& name, const std::string& settings = "") const {
    const std::filesystem::path examples = std::filesystem::path(TALVOR_SOURCE_DIR) / "examples";
    const auto overwrite = std::filesystem::copy_options::overwrite_existing;
    for (const auto& entry : std::filesystem::directory_iterator(examples / name))
      std::filesystem::copy_file(entry.path(), path_ / entry.path().filename(), overwrite);
    if (!settings.empty())
      std::filesystem::copy_file(examples / "settings" / settings, path_ / "global.tbl", overwrite);
  }
#endif
  std::string read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

}  // namespace talvor::testing
