#pragma once
// Physical ranges of the fitted parameters. A parameter's kind is known only from substrings of
// its 30-character descriptor text (model-file name included), so the rules match text, not
// keywords. A trial vector out of range is never clipped: the damping grows instead and the fit
// solves again for a shorter step.

#include <array>

#include "kernel/model/kernel_data.h"

namespace talvor {

class Console;

// Tests the trial vector `ptry` (by logic number) slot by slot, experiment by experiment.
//
// Inputs: the slots and descriptor texts of `state`, its debug-echo and "Perform Trace"
// settings, and state.boundsP2, the last in-range value of a `ptwo` parameter (the centre of
// the `pfour` range).
// Outputs: true at the first violation, after `flamde` has been multiplied by 10 and printed;
// false when every parameter is in range. A value that is not a number is always in range.
// Effects: state.boundsP2 takes every in-range `ptwo` value met; trace lines go to the console.
bool BOUNDS(KernelState& state, const std::array<float, kMaxParameters + 1>& ptry, float& flamde, Console& console);

// Applies the same rules to `p` without printing, without touching the damping and without
// remembering `ptwo` values. Returns true and the logic number of the first parameter out of
// range, false when all are in range.
bool firstOutOfBounds(const KernelState& state, const std::array<float, kMaxParameters + 1>& p, int& logic);

}  // namespace talvor
