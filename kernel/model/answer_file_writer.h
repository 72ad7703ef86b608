#pragma once
// The answer file as the kernel writes it back after a fit: the same experiments, slots,
// descriptor texts and ground-state blocks, with the current parameter values as initial
// values, in columns that both the kernel and the desktop program read.

#include <array>
#include <string>

#include "kernel/model/kernel_data.h"

namespace talvor {

// Writes the answer file `path` (trailing blanks ignored) in the kernel's layout with the current
// parameter values, replacing the old file only with a complete new one; false, with `error`
// naming the file and the cause, when the target may not be replaced or a write fails. Per experiment at most 30
// parameter lines, skipping slots whose descriptor text is blank; no assoc section and no record numbers; the legacy
// lists only when some experiment has a non-zero value; the grstate section only when experiment 1 is TIMEGS.
bool writeAnswerFile(const KernelState& state, const std::string& path, std::string& error);
bool writeAnswerFile(const KernelState& state, const std::string& path);

// The text writeAnswerFile writes.
std::string answerFileText(const KernelState& state);

// Test seam: `observer` (nullptr: none) sees the path and text of every answer file that
// writeAnswerFile is about to write, while the current folder is still the run's; the test
// programs read each one back.
using AnswerFileRewriteObserver = void (*)(const std::string& path, const std::string& text, const std::string& folder);
void observeAnswerFileRewrites(AnswerFileRewriteObserver observer);

// The two lines of one experiment's grstate block as the rewrite writes them: the reader checks
// with them, before a fit, that every value will read back from its columns.
std::array<std::string, 2> groundStateLines(const GroundState& ground);

}  // namespace talvor
