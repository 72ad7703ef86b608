#pragma once
// The run common to the console program and the library: settings, the list of answer files,
// and for each answer file reading, fitting or simulating, reporting, writing results and the
// optional confidence scan.

#include <array>
#include <fstream>
#include <string>

#include "kernel/run/run_request.h"

namespace talvor {

class Console;

constexpr int kMaxAnswerFiles = 25;

// Ordered answer-file names, each the first 30 characters of a batch.glb line (or t.ans).
struct AnswerFileList {
  std::array<std::string, kMaxAnswerFiles + 1> names;
  int count = 0;
};

enum class ListResult { kOk, kEnd };

// Reads batch.glb (created empty when missing) in `folder` (empty: the current directory) into `list` and opens
// batch.rpt as `report`. kEnd after its messages when the run must end: a file that cannot be
// opened, a line that is not a plain file name, too many names, or none.
ListResult buildBatchList(AnswerFileList& list, std::ofstream& report, Console& console, bool debugEcho,
                          const std::string& folder = {});

// Runs the whole sequence in `request.folder` (empty: the current directory), with a run state
// built fresh for this call. Every end the kernel chooses, normal or
// fatal, returns here; nothing exits the process.
void RunSequence(Console& console, const RunRequest& request);

}  // namespace talvor
