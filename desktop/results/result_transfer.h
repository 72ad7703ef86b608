#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace talvorgui {

// Carrying a run's outcome back to the user's files: the result files copied beside the user's
// answer file, and the kernel's rewritten t.ans turned back into the user's answer file.

inline constexpr size_t kMaxTransferLines = 500;

// t.ans with the user's names restored: a line naming "tm.ans" gets the model-file name
// right-aligned in its first 12 characters; the k-th "Filename" line becomes " Filename:" and
// the data-file path of experiment k. False (and nothing written to `out`) for a file longer
// than the transfer holds or a "Filename" line beyond the experiments given.
// `elementNames` (three names, may be empty): a block header the kernel wrote without names
// ("  -------parameter type--------...") gets the project's names back, as the desktop writes it.
bool transferredAnswerLines(const std::vector<std::string>& kernelAnswer, const std::string& modelFileName,
                            const std::vector<std::string>& dataPaths, std::vector<std::string>& out,
                            const std::vector<std::string>& elementNames = {});

struct ResultCopy {
  std::filesystem::path kernelFolder;   // where the kernel wrote t.res, t.tmp, xval.res, temp/
  std::filesystem::path programFolder;  // where a confidence scan leaves t.con and t.cov
  std::string base;                     // answer-file base
  bool simulation = false;
  std::vector<std::string> dataPaths;  // full data-file path of experiments 1..Nexp
  // The names of their copies in the kernel folder's temp; a missing entry is the data file's
  // own name.
  std::vector<std::string> copyNames = {};
};

// Copies, overwriting, in this order: t.res and t.tmp (analysis), or the simulated data files
// and xval.res (simulation); then t.con and t.cov when a scan left them. The fit summary t.json
// (analysis), the model curves t.crv (both) and the limits t.lim (with t.con) go along when
// present. False at the first copy
// that fails; the copies made before it stay.
// A simulated data file replaces a file that holds data points (two numbers or more on a line)
// only after that file is kept as name.dat.bak; a backup made earlier is never replaced, so later
// simulations cannot overwrite measured values. `keptBackups` receives the backups made.
bool copyResultFiles(const ResultCopy& copy, std::vector<std::string>* keptBackups = nullptr);

// The message telling the user where the points of a replaced data file went.
std::string measuredDataKeptMessage(const std::string& dataFile, const std::string& backup);

}  // namespace talvorgui
