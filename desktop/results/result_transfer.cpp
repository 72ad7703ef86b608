#include "results/result_transfer.h"

#include "core/format_pattern.h"
#include "results/result_files.h"

namespace talvorgui {

namespace {

bool copyOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  std::filesystem::copy_file(existingIgnoringCase(from), to, std::filesystem::copy_options::overwrite_existing, error);
  return !error;
}

// The copy of a file that only newer kernels write; without it the copy beside the answer file
// is removed, so that it never describes another run than the result file beside it.
bool copyIfPresent(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  if (std::filesystem::exists(existingIgnoringCase(from), error)) return copyOver(from, to);
  std::filesystem::remove(existingIgnoringCase(to), error);
  return true;
}

}  // namespace

bool transferredAnswerLines(const std::vector<std::string>& kernelAnswer, const std::string& modelFileName,
                            const std::vector<std::string>& dataPaths, std::vector<std::string>& out) {
  if (kernelAnswer.size() > kMaxTransferLines) return false;
  std::vector<std::string> lines;
  size_t dataFile = 0;
  for (const std::string& line : kernelAnswer) {
    if (line.find("tm.ans") != std::string::npos) {
      lines.push_back(formatPattern(modelFileName, "@@@@@@@@@@@@") + (line.size() > 12 ? line.substr(12) : ""));
    } else if (line.find("Filename") != std::string::npos) {
      if (dataFile >= dataPaths.size()) return false;
      lines.push_back(" Filename:" + dataPaths[dataFile++]);
    } else {
      lines.push_back(line);
    }
  }
  out = std::move(lines);
  return true;
}

bool copyResultFiles(const ResultCopy& copy) {
  if (!copy.simulation) {
    if (!copyOver(copy.kernelFolder / "t.res", copy.base + ".res")) return false;
    if (!copyOver(copy.kernelFolder / "t.tmp", copy.base + ".tmp")) return false;
    // A kernel that writes no fit summary must not leave an earlier run's one to be shown.
    if (!copyIfPresent(copy.kernelFolder / "t.json", copy.base + ".json")) return false;
  } else {
    for (const std::string& path : copy.dataPaths) {
      if (!copyOver(copy.kernelFolder / "temp" / fileNamePart(path), path)) return false;
    }
    if (!copyOver(copy.kernelFolder / "xval.res", copy.base + "_xval.res")) return false;
  }
  std::error_code error;
  if (std::filesystem::exists(copy.programFolder / "t.con", error)) {
    if (!copyOver(copy.kernelFolder / "t.con", copy.base + ".con")) return false;
    if (!copyOver(copy.kernelFolder / "t.cov", copy.base + ".cov")) return false;
    if (!copyIfPresent(copy.kernelFolder / "t.lim", copy.base + ".lim")) return false;
  }
  return true;
}

}  // namespace talvorgui
