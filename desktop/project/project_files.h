#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "project/master_table.h"
#include "project/project_model.h"

namespace talvorgui {

// Writing a project to disk: the user's answer and model files, the kernel's copies t.ans and
// tm.ans in the kernel folder, and the data files copied into the application folder's temp,
// with the checks and questions that come first.

// The questions and messages of a save, answered by the window (or a test).
struct SavePrompts {
  std::function<void(const std::string&)> message;
  std::function<bool(const std::string&)> askYesNo;
};

struct SaveRequest {
  std::filesystem::path answerFile;
  std::filesystem::path applicationFolder;
  std::filesystem::path kernelFolder;
  std::filesystem::path browserFolder;  // File1's folder, where simulation files may be found
  bool calc = false;                    // a save before a run: nothing is asked
  std::filesystem::path lookupFolder;   // where a relative data-file name is looked for first
};

enum class SaveOutcome {
  kSaved,     // the answer files (and the model files unless declined) were written
  kDeclined,  // the user kept the existing answer file
  kStopped,   // a check failed and said so
  kFailed,    // a data file could not be copied or a file could not be written
};

// Copies the data files, then writes the answer file, t.ans, the model file and tm.ans.
// Hidden conditions are set to 0 in the project first; the project's logic-number table is
// rebuilt.
SaveOutcome saveProjectFiles(ProjectModel& project, const MasterTable& table, const SaveRequest& request,
                             const SavePrompts& prompts);

// The first settings table missing from the application folder, empty when all are there.
std::string missingSettingsTable(const std::filesystem::path& applicationFolder);

// Writes one answer file; a file named exactly t.ans is the kernel's copy (model file tm.ans,
// data files from `applicationFolder`/temp).
bool saveAnswerFile(ProjectModel& project, const MasterTable& table, const std::filesystem::path& path,
                    const std::filesystem::path& applicationFolder);
bool saveModelFile(const ProjectModel& project, const std::filesystem::path& path);

}  // namespace talvorgui
