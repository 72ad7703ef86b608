#pragma once

#include <filesystem>
#include <string>

namespace talvorgui {

// The desktop association of answer files (*.ans) with this program: a shared-mime-info
// package and a desktop entry in the user's data folder, so that opening an answer file starts
// the program with the file's path as its command line.

inline constexpr const char* kAnswerFileMimeType = "application/x-talvor-answerfile";

struct AnswerFileType {
  std::filesystem::path mimePackage;
  std::string mimePackageText;
  std::filesystem::path desktopEntry;
  std::string desktopEntryText;
};

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share. Empty when neither is
// usable.
std::filesystem::path userDataHome(const char* xdgDataHome, const char* home);

AnswerFileType answerFileType(const std::filesystem::path& dataHome, const std::filesystem::path& applicationFolder,
                              const std::string& programFileName);

struct RegistrationResult {
  bool changed = false;  // a file was written (the desktop's caches need refreshing)
  bool failed = false;
};

// Writes each file only when it is missing or different, so an unchanged registration costs
// nothing at start-up and never touches the files' times.
RegistrationResult registerAnswerFileType(const AnswerFileType& type);

}  // namespace talvorgui
