/*
 * Saves a project in a fixed order: it checks the typed conditions and zero values, then that the
 * temp, kernel and answer folders are writable, then resolves each experiment's data file. It then
 * names the temp copies, checks their length, copies them, asks about replacing, records the
 * copies in the project, and finally writes the answer file, t.ans, the model file and tm.ans.
 * Every check that can stop the save runs before the answer or model files are written, and the
 * project is changed only after the replace question. Helpers compare paths through
 * weakly_canonical, falling back to lexical comparison, and read the file system through
 * error-code overloads so that nothing throws.
 */
#include "project/project_files.h"

#include <array>
#include <cctype>
#include <fstream>
#include <system_error>

#include "core/desktop_limits.h"
#include "core/format_pattern.h"
#include "core/text_file.h"
#include "project/answer_file_writer.h"

namespace talvorgui {

namespace fs = std::filesystem;

namespace {

// The error-code overload turns an unreadable path into "missing" instead of an exception.
bool fileExists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

// Resolves links and dot segments where they exist, so "data/../run.dat" and "run.dat" in the same
// folder count as one file. If either path cannot be resolved, both are compared lexically
// instead.
bool sameFile(const fs::path& a, const fs::path& b) {
  std::error_code error;
  const fs::path ca = fs::weakly_canonical(a, error);
  if (error) return a.lexically_normal() == b.lexically_normal();
  const fs::path cb = fs::weakly_canonical(b, error);
  if (error) return a.lexically_normal() == b.lexically_normal();
  return ca == cb;
}

std::string lowered(std::string text) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative char
  // values.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The copy gets ordinary permissions, so that a read-only original does not block the next
// copy over it.
bool copyDataFile(const fs::path& source, const fs::path& target) {
  std::error_code error;
  // Copying a file onto itself is treated as done, since copy_file reports an error when source
  // and target are the same file.
  if (sameFile(source, target)) return true;
  if (!fs::copy_file(source, target, fs::copy_options::overwrite_existing, error)) return false;
  // Read and write for the owner, read for everyone else; a failure here fails the copy.
  fs::permissions(
      target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read, error);
  return !error;
}

// Whether a new file can be made in `folder`: the copies, the kernel's files and the user's
// files all need one.
bool writableFolder(const fs::path& folder) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) return false;
  // Creates and then deletes a probe file. If the delete fails, the error is ignored and the
  // folder still counts as writable.
  const fs::path probe = folder / ".talvorgui-write-test";
  {
    std::ofstream out(probe, std::ios::binary | std::ios::trunc);
    if (!out) return false;
  }
  fs::remove(probe, error);
  return true;
}

bool writeAnswerFile(ProjectModel& project, const MasterTable& table, const fs::path& path,
                     const AnswerFileNames& names) {
  return writeTextLines(path, answerFileLines(project, table, names, project.logicNumbers));
}

// The kernel runs in the application folder, so its copy names the data copies relative to it:
// the install path's length never reaches the kernel's columns.
AnswerFileNames kernelCopyNames(const ProjectModel& project) {
  std::vector<std::string> copies;
  for (const DataFileCopy& copy : project.dataCopies) copies.push_back(copy.copyName);
  return {"tm.ans", "temp", copies};
}

}  // namespace

fs::path resolveDataFile(const std::string& name, const fs::path& answerFolder, const fs::path& loadedFolder) {
  const fs::path file = name;
  if (file.is_absolute()) return file;
  const fs::path beside = answerFolder / file;
  // Falls back to the loaded project's folder only when the file is missing beside the answer file
  // and present there. For example, saving "run1.dat" to /new from a project loaded from /old
  // gives /old/run1.dat when only that one exists. Otherwise the path beside the answer file is
  // returned even if it is missing, so messages name that path.
  if (!fileExists(beside) && !loadedFolder.empty() && fileExists(loadedFolder / file)) return loadedFolder / file;
  return beside;
}

std::vector<std::string> tempCopyNames(const std::vector<fs::path>& sources) {
  std::vector<std::string> names;
  for (size_t k = 0; k < sources.size(); ++k) {
    std::string name;
    // A source that, after lexical normalization, equals an earlier one reuses that source's name,
    // so one copy serves both experiments.
    for (size_t j = 0; j < k && name.empty(); ++j)
      if (sources[j].lexically_normal() == sources[k].lexically_normal()) name = names[j];
    if (name.empty()) {
      const fs::path file = sources[k].filename();
      name = file.string();
      const auto taken = [&](const std::string& candidate) {
        for (const std::string& other : names)
          if (lowered(other) == lowered(candidate)) return true;
        return false;
      };
      // Letter case is ignored when looking for a clash, and the suffix starts at the 1-based
      // experiment number and increases until the name is free. For example, a/x.dat then b/X.dat
      // gives "x.dat" and "X_2.dat".
      for (size_t n = k + 1; taken(name); ++n)
        name = file.stem().string() + "_" + std::to_string(n) + file.extension().string();
    }
    names.push_back(name);
  }
  return names;
}

bool isKernelCopy(const fs::path& path, const fs::path& applicationFolder) {
  // The name is checked first; only a file called t.ans is then compared by full path with the
  // application folder's copy.
  return path.filename() == "t.ans" && sameFile(path, applicationFolder / "t.ans");
}

std::string missingSettingsTable(const fs::path& applicationFolder) {
  // Returns the first missing table in this order.
  for (const char* name : {"sim.tbl", "nosim.tbl", "global.tbl"})
    if (!fileExists(applicationFolder / name)) return name;
  return {};
}

bool saveAnswerFile(ProjectModel& project, const MasterTable& table, const fs::path& path,
                    const fs::path& applicationFolder) {
  if (isKernelCopy(path, applicationFolder))
    return writeAnswerFile(project, table, path, kernelCopyNames(project));
  return writeAnswerFile(project, table, path, {project.modelFileName, {}, {}});
}

bool saveModelFile(const ProjectModel& project, const fs::path& path) {
  return writeTextLines(path, modelFileLines(project));
}

SaveOutcome saveProjectFiles(ProjectModel& project, const MasterTable& table, const SaveRequest& request,
                             const SavePrompts& prompts) {
  // Numbers typed by people: a comma would be read as a thousands separator, any other text
  // would be written as it stands for the kernel to trip over.
  static constexpr std::array<const char*, kConditionCount> kBoxNames{
      "1st conc.", "2nd conc.", "3rd conc.", "denaturant", "pressure", "temperature", "xfrac sp", "xfrac site"};
  for (int k = 1; k <= project.nexp; ++k) {
    const auto& conditions = project.experiments[k - 1].conditions;
    for (int c = 0; c < kConditionCount; ++c) {
      // Only boxes open for input are checked. The comma test comes first, so "1,5" gets the comma
      // message rather than the not-a-number one.
      if (!isOpenForInput(conditions[c])) continue;
      const std::string place =
          "Experiment-2 page, Expt. #" + std::to_string(k) + ", box " + kBoxNames[static_cast<size_t>(c)];
      const std::string& text = conditions[c].text;
      if (text.find(',') != std::string::npos) {
        prompts.message(commaRefusal(place, text));
        return SaveOutcome::kStopped;
      }
      if (!parseNumber(text)) {
        prompts.message(place + ": \"" + text + "\" is not a number. Nothing was saved.");
        return SaveOutcome::kStopped;
      }
    }
  }
  const ZeroCheck zeros = checkForZeros(project);
  // An unreadable check fails the save without a message from here.
  if (zeros.status == ZeroCheck::kUnreadable) return SaveOutcome::kFailed;
  if (zeros.status == ZeroCheck::kZeroFound) {
    prompts.message("Check Experiment page. There is AT LEAST a value of zero in the Experiment-2 page for Expt. #:" +
                    std::to_string(zeros.experiment));
    return SaveOutcome::kStopped;
  }

  const fs::path answerFolder = request.answerFile.parent_path();
  const fs::path tempFolder = request.applicationFolder / "temp";
  // All three folders are checked before any file is copied, so a refusal leaves the disk as it
  // was.
  if (!writableFolder(tempFolder)) {
    prompts.message("The folder " + tempFolder.string() +
                    " does not exist or cannot be written. The data files cannot be copied for the kernel; check "
                    "the application folder.");
    return SaveOutcome::kStopped;
  }
  if (!writableFolder(request.kernelFolder)) {
    prompts.message("The folder " + request.kernelFolder.string() +
                    " cannot be written. The kernel's copies t.ans and tm.ans cannot be made there.");
    return SaveOutcome::kStopped;
  }
  if (!writableFolder(answerFolder)) {
    prompts.message("The folder " + answerFolder.string() + " cannot be written. Choose another folder.");
    return SaveOutcome::kStopped;
  }

  std::vector<fs::path> sources;
  std::vector<std::string> userNames;
  for (int k = 1; k <= project.nexp; ++k) {
    const std::string& text = project.experiments[k - 1].file.text;
    fs::path source = resolveDataFile(text, answerFolder, request.lookupFolder);
    if (!fileExists(source)) {
      // A missing file stops only a save that is not a simulation. A simulation looks in the
      // browser folder and, failing that, warns and goes on with the missing path; the copy loop
      // below then skips it.
      if (!project.simulation) {
        prompts.message("File: " + source.string() + " does not exist! Check path and try again.");
        return SaveOutcome::kStopped;
      }
      if (fileExists(request.browserFolder / text)) {
        source = request.browserFolder / text;
      } else {
        prompts.message("File does not exists. Possible error in Create files routine!");
      }
    }
    // The user's file keeps a relative name while it still names the same file from the
    // folder it is written to; a project saved elsewhere names its data by full path.
    const fs::path written = text;
    // For example, "d.dat" found in /old while saving to /new is written as /old/d.dat, because
    // /new/d.dat is not the same file.
    userNames.push_back(written.is_relative() && sameFile(answerFolder / written, source) ? text : source.string());
    sources.push_back(source);
  }
  const std::vector<std::string> copyNames = tempCopyNames(sources);
  for (size_t k = 0; k < copyNames.size(); ++k) {
    // The kernel reads the copy as "temp/<name>", so the length is measured with that folder
    // prefix. Every name is checked before any copy is made.
    const std::string copyName = (fs::path("temp") / copyNames[k]).string();
    if (static_cast<int>(copyName.size()) <= kDataFileNameColumns) continue;
    prompts.message("File: " + sources[k].string() + " has a name too long for the kernel, which reads " +
                    std::to_string(kDataFileNameColumns) + " characters of a data-file name (here " + copyName +
                    "). Give the file a shorter name. Nothing was saved.");
    return SaveOutcome::kStopped;
  }
  for (size_t k = 0; k < sources.size(); ++k) {
    if (!fileExists(sources[k])) continue;
    if (!copyDataFile(sources[k], tempFolder / copyNames[k])) {
      prompts.message("File: " + sources[k].string() + " could not be copied to " +
                      (tempFolder / copyNames[k]).string() +
                      ". Check that the file can be read and the folder written.");
      return SaveOutcome::kStopped;
    }
  }

  // Declining leaves the project unchanged, although the temp copies have already been made. A
  // save before a run never asks.
  if (fileExists(request.answerFile) && !request.calc && !prompts.askYesNo("Experiment File exists! Replace file?"))
    return SaveOutcome::kDeclined;

  project.dataCopies.clear();
  for (size_t k = 0; k < sources.size(); ++k) {
    // Entries follow experiment order, so entry k belongs to experiment k + 1, the same order the
    // sources were gathered in.
    project.dataCopies.push_back({sources[k].string(), copyNames[k], userNames[k]});
    // The boxes show what the saved file names: a later save from the new folder finds the data.
    project.experiments[k].file.text = userNames[k];
  }
  zeroHiddenConditions(project);
  const auto keptBackup = [&](const fs::path& file) {
    if (keepBackup(file)) return true;
    prompts.message("File: " + file.string() + ".bak could not be written, so " + file.string() +
                    " was left as it was.");
    return false;
  };
  if (request.keepBackup && !keptBackup(request.answerFile)) return SaveOutcome::kStopped;
  // Before a run the user's model file is rewritten only when the project's model differs from
  // it, so the saved project is the one that runs; the earlier model is kept as name.bak. Both
  // are decided before anything is written.
  const fs::path modelFile = answerFolder / project.modelFileName;
  // A missing model file counts as changed. A save that is not a run leaves this false for an
  // existing file and relies on the question below instead.
  const bool modelExists = fileExists(modelFile);
  bool modelChanged = !modelExists;
  if (request.calc && modelExists) {
    std::vector<std::string> onDisk;
    // A model file that cannot be read also counts as changed.
    modelChanged = !readTextLines(modelFile, onDisk) || onDisk != modelFileLines(project);
    if (modelChanged && !keptBackup(modelFile)) return SaveOutcome::kStopped;
  }
  const fs::path kernelCopy = request.kernelFolder / "t.ans";
  const bool userFileIsKernelCopy = isKernelCopy(request.answerFile, request.applicationFolder);
  // The user's file is written first. If that write fails, the kernel copy is not attempted.
  if (!writeAnswerFile(project, table, request.answerFile,
                       userFileIsKernelCopy ? kernelCopyNames(project)
                                            : AnswerFileNames{project.modelFileName, {}, userNames}) ||
      !writeAnswerFile(project, table, kernelCopy, kernelCopyNames(project))) {
    prompts.message("Critical error creating Answerfiles. You might have to restart the program.");
    return SaveOutcome::kFailed;
  }
  // Declining still reports kSaved because the answer files are written; neither the model file
  // nor tm.ans is written then.
  if (modelExists && !request.calc && !prompts.askYesNo("Model file exist! Replace file?")) return SaveOutcome::kSaved;
  if ((!request.calc || modelChanged) && !saveModelFile(project, modelFile)) return SaveOutcome::kFailed;
  // tm.ans is rewritten on every save that reaches this point, even when the user's model file was
  // left alone.
  if (!saveModelFile(project, request.kernelFolder / "tm.ans")) return SaveOutcome::kFailed;
  return SaveOutcome::kSaved;
}

}  // namespace talvorgui
