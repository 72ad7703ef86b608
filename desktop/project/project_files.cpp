#include "project/project_files.h"

#include <system_error>

#include "core/text_file.h"
#include "project/answer_file_writer.h"

namespace talvorgui {

namespace fs = std::filesystem;

namespace {

bool fileExists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

// The copy gets ordinary permissions, so that a read-only original does not block the next
// copy over it.
bool copyDataFile(const fs::path& source, const fs::path& tempFolder) {
  std::error_code error;
  if (!fs::is_directory(tempFolder, error)) return false;
  const fs::path target = tempFolder / source.filename();
  if (!fs::copy_file(source, target, fs::copy_options::overwrite_existing, error)) return false;
  fs::permissions(
      target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read, error);
  return !error;
}

}  // namespace

std::string missingSettingsTable(const fs::path& applicationFolder) {
  for (const char* name : {"sim.tbl", "nosim.tbl", "global.tbl"})
    if (!fileExists(applicationFolder / name)) return name;
  return {};
}

bool saveAnswerFile(ProjectModel& project, const MasterTable& table, const fs::path& path,
                    const fs::path& applicationFolder) {
  AnswerFileNames names{project.modelFileName, {}};
  if (path.filename() == "t.ans") names = {"tm.ans", (applicationFolder / "temp").string()};
  return writeTextLines(path, answerFileLines(project, table, names, project.logicNumbers));
}

bool saveModelFile(const ProjectModel& project, const fs::path& path) {
  return writeTextLines(path, modelFileLines(project));
}

SaveOutcome saveProjectFiles(ProjectModel& project, const MasterTable& table, const SaveRequest& request,
                             const SavePrompts& prompts) {
  const ZeroCheck zeros = checkForZeros(project);
  if (zeros.status == ZeroCheck::kUnreadable) return SaveOutcome::kFailed;
  if (zeros.status == ZeroCheck::kZeroFound) {
    prompts.message("Check Experiment page. There is AT LEAST a value of zero in the Experiment-2 page for Expt. #:" +
                    std::to_string(zeros.experiment));
    return SaveOutcome::kStopped;
  }

  for (int k = 1; k <= project.nexp; ++k) {
    const std::string& text = project.experiments[k - 1].file.text;
    fs::path source = text;
    // Relative names are looked up in the folder the session names, never in whatever folder
    // the process happens to be in.
    if (source.is_relative() && !request.lookupFolder.empty() && fileExists(request.lookupFolder / source))
      source = request.lookupFolder / source;
    else if (source.is_relative() && !request.lookupFolder.empty())
      source = request.answerFile.parent_path() / source;
    // A relative name, as the examples and hand-written files carry, belongs to the answer
    // file's folder, whatever folder is current.
    if (source.is_relative() && !fileExists(source) && fileExists(request.answerFile.parent_path() / source))
      source = request.answerFile.parent_path() / source;
    if (!fileExists(source)) {
      if (!project.simulation) {
        prompts.message("File: " + text + " does not exist! Check path and try again.");
        return SaveOutcome::kStopped;
      }
      source = request.browserFolder / text;
      if (!fileExists(source)) {
        prompts.message("File does not exists. Possible error in Create files routine!");
        continue;
      }
    }
    if (!copyDataFile(source, request.applicationFolder / "temp")) return SaveOutcome::kFailed;
  }

  if (fileExists(request.answerFile) && !request.calc && !prompts.askYesNo("Experiment File exists! Replace file?"))
    return SaveOutcome::kDeclined;

  zeroHiddenConditions(project);
  if (!saveAnswerFile(project, table, request.answerFile, request.applicationFolder) ||
      !saveAnswerFile(project, table, request.kernelFolder / "t.ans", request.applicationFolder)) {
    prompts.message("Critical error creating Answerfiles. You might have to restart the program.");
    return SaveOutcome::kFailed;
  }
  const fs::path modelFile = request.answerFile.parent_path() / project.modelFileName;
  const bool modelExists = fileExists(modelFile);
  if (modelExists && !request.calc && !prompts.askYesNo("Model file exist! Replace file?")) return SaveOutcome::kSaved;
  if (!(request.calc && modelExists) && !saveModelFile(project, modelFile)) return SaveOutcome::kFailed;
  if (!saveModelFile(project, request.kernelFolder / "tm.ans")) return SaveOutcome::kFailed;
  return SaveOutcome::kSaved;
}

}  // namespace talvorgui
