#include "results/result_transfer.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/format_pattern.h"
#include "core/text_file.h"
#include "results/result_files.h"

namespace talvorgui {

namespace {

// The copy replaces the target as every save does, so that a failure never leaves the user's
// file (a simulated data file, an earlier result) half written.
bool copyOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::ifstream in(existingIgnoringCase(from), std::ios::binary);
  if (!in) return false;
  const std::string contents{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return !in.bad() && replaceFileContents(to, contents);
}

// The copy of a file that only newer kernels write; without it the copy beside the answer file
// is removed, so that it never describes another run than the result file beside it.
bool copyIfPresent(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  if (std::filesystem::exists(existingIgnoringCase(from), error)) return copyOver(from, to);
  std::filesystem::remove(existingIgnoringCase(to), error);
  return true;
}

// Data points carry a value (and its deviation) after every abscissa; the abscissa files the
// desktop writes for a simulation hold one number a line. Points written by an earlier
// simulation look the same as measured ones, which is why a backup is made only once.
bool holdsMeasuredPoints(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    std::replace(line.begin(), line.end(), ',', ' ');
    std::istringstream fields(line);
    std::string first;
    std::string second;
    if (fields >> first >> second && parseNumber(first) && parseNumber(second)) return true;
  }
  return false;
}

// Keeps a measured data file as name.bak before a simulation replaces it; false when the backup
// cannot be written (the file is then left alone).
bool keepMeasuredData(const std::filesystem::path& path, std::vector<std::string>* keptBackups) {
  std::error_code error;
  std::filesystem::path backup = path;
  backup += ".bak";
  if (!std::filesystem::exists(path, error) || std::filesystem::exists(backup, error) || !holdsMeasuredPoints(path))
    return true;
  if (!std::filesystem::copy_file(path, backup, error)) return false;
  if (keptBackups) keptBackups->push_back(backup.string());
  return true;
}

}  // namespace

std::string measuredDataKeptMessage(const std::string& dataFile, const std::string& backup) {
  return "The data file " + dataFile + " held data points; the simulated values replaced them, and the earlier points "
         "are kept in " + backup + ".";
}

bool transferredAnswerLines(const std::vector<std::string>& kernelAnswer, const std::string& modelFileName,
                            const std::vector<std::string>& dataPaths, std::vector<std::string>& out,
                            const std::vector<std::string>& elementNames) {
  if (kernelAnswer.size() > kMaxTransferLines) return false;
  std::string namedHeader;
  if (!elementNames.empty()) {
    namedHeader = " -------parameter type-";
    for (size_t e = 0; e < 3; ++e) namedHeader += formatPattern(e < elementNames.size() ? elementNames[e] : "", "@@@");
    namedHeader += "---logic #---  ---initial value---";
  }
  std::vector<std::string> lines;
  size_t dataFile = 0;
  for (const std::string& line : kernelAnswer) {
    // The kernel writes the header with dashes where the names stood (and its own indent).
    if (!namedHeader.empty() && line.find("-------parameter type--") != std::string::npos) {
      lines.push_back(namedHeader);
    } else if (line.find("tm.ans") != std::string::npos) {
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

bool copyResultFiles(const ResultCopy& copy, std::vector<std::string>* keptBackups) {
  if (!copy.simulation) {
    if (!copyOver(copy.kernelFolder / "t.res", copy.base + ".res")) return false;
    if (!copyOver(copy.kernelFolder / "t.tmp", copy.base + ".tmp")) return false;
    // A kernel that writes no fit summary must not leave an earlier run's one to be shown.
    if (!copyIfPresent(copy.kernelFolder / "t.json", copy.base + ".json")) return false;
  } else {
    for (size_t k = 0; k < copy.dataPaths.size(); ++k) {
      const std::string& path = copy.dataPaths[k];
      const std::string name = k < copy.copyNames.size() ? copy.copyNames[k] : fileNamePart(path);
      if (!keepMeasuredData(path, keptBackups) || !copyOver(copy.kernelFolder / "temp" / name, path)) return false;
    }
    if (!copyOver(copy.kernelFolder / "xval.res", copy.base + "_xval.res")) return false;
  }
  // The smooth model curves of figures, after an analysis and after a simulation.
  if (!copyIfPresent(copy.kernelFolder / "t.crv", copy.base + ".crv")) return false;
  std::error_code error;
  if (std::filesystem::exists(copy.programFolder / "t.con", error)) {
    if (!copyOver(copy.kernelFolder / "t.con", copy.base + ".con")) return false;
    if (!copyOver(copy.kernelFolder / "t.cov", copy.base + ".cov")) return false;
    if (!copyIfPresent(copy.kernelFolder / "t.lim", copy.base + ".lim")) return false;
  }
  return true;
}

}  // namespace talvorgui
