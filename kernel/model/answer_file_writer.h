#pragma once
// The answer file as the kernel writes it back after a fit: the same experiments, slots,
// descriptor texts and ground-state blocks, with the current parameter values as initial
// values, in columns that both the kernel and the desktop program read.

#include <string>

#include "kernel/model/kernel_data.h"

namespace talvor {

// Writes the answer file `path` (trailing blanks ignored) in the kernel's layout with the current
// parameter values; false if it cannot be opened (no message) or a write fails. Per experiment at most 30 parameter
// lines, skipping slots whose descriptor text is blank; no assoc section and no record numbers; the legacy lists only
// when some experiment has a non-zero value; the grstate section only when experiment 1 is TIMEGS.
bool writeAnswerFile(const KernelState& state, const std::string& path);

}  // namespace talvor
