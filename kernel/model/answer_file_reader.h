#pragma once
// The answer file: experiment blocks (data type, data file, parameter lines with logic and
// field-descriptor numbers and initial values), then keyword sections (grstate, the legacy
// per-experiment lists, assoc) in any order.

#include "kernel/base/console.h"
#include "kernel/model/kernel_data.h"

namespace talvor {

// Reads state.answerFileName (relative to the current directory; trailing blanks ignored) into
// state, after clearing the slot lists, descriptor texts, counts and association flags; reads
// each experiment's data file as it goes. A name that does not exist is created empty and read
// as such. Echo lines follow the debug-echo and automatic-mode settings; the simulation setting
// chooses between measured data and abscissa files.
// Returns kOk; kFailed after the reader's messages (and a pause) when the file or a data file
// cannot be read or holds malformed input, the caller then ends the run with its fatal
// message; kStopped when the run must end at once (a limit exceeded, a missing logic number,
// an answer file that cannot be opened).
ReadResult readAnswerFile(KernelState& state, Console& console);

}  // namespace talvor
