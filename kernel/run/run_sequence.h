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

// How a run ended.
enum class RunOutcome {
  kComplete,  // every step done and its results written
  kStopped,   // stopped on request (S, or the caller's stop): what was reached is written
  kQuit,      // quit on request (Q): the results of the step under way are not written
  kFailed,    // an error ended the run or left a result out (error lines written)
};

// Runs the whole sequence in `request.folder` (empty: the current directory), with a run state
// built fresh for this call, and returns how it ended. Every end the
// kernel chooses, normal or fatal, returns here; nothing exits the process.
RunOutcome RunSequence(Console& console, const RunRequest& request);

}  // namespace talvor
