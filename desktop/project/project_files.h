#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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
  // The folder of the answer file the project was loaded from, empty when none: a relative
  // data-file name that is not beside the answer file being written is looked for there.
  std::filesystem::path lookupFolder = {};
  bool keepBackup = false;  // keep the answer file's previous version as name.ans.bak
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

// Writes one answer file. Only the application folder's own t.ans (compared by full path) is
// the kernel's copy (model file tm.ans, data files from `applicationFolder`/temp under the
// names of the project's last data-file copies); a user's file of that name is the user's.
bool saveAnswerFile(ProjectModel& project, const MasterTable& table, const std::filesystem::path& path,
                    const std::filesystem::path& applicationFolder);

// Where a data-file name of an answer file points: an absolute name is itself; a relative one
// belongs to the answer file's folder, or, when it is not there, to `loadedFolder` (the folder
// of the answer file it was loaded from). Never the application folder or the current folder.
std::filesystem::path resolveDataFile(const std::string& name, const std::filesystem::path& answerFolder,
                                      const std::filesystem::path& loadedFolder);

// Names for the copies in temp, one per source: the file's own name, or, when an earlier
// source of another folder already took that name (in any letter case), the name with
// "_" and the experiment number before its extension.
std::vector<std::string> tempCopyNames(const std::vector<std::filesystem::path>& sources);

// The application folder's own t.ans: the one file the program may treat as the kernel's copy.
bool isKernelCopy(const std::filesystem::path& path, const std::filesystem::path& applicationFolder);
bool saveModelFile(const ProjectModel& project, const std::filesystem::path& path);

}  // namespace talvorgui
