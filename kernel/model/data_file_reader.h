#pragma once
// The data of one experiment: measured triples (abscissa, observed value, standard deviation) in
// an analysis run, or the abscissas at which to compute the model in a simulation run.

#include <string>

#include "kernel/base/console.h"
#include "kernel/model/kernel_data.h"

namespace talvor {

// Reads the data file `fileName` (in the run's `folder`) of experiment `experiment` (time-domain index
// `timeDomainIndex`, data type `dataType`) into `curve`, which is reset first.
// Analysis run: free-format numbers read as triples x, y, sigma; at most kMaxPoints triples are
// kept, an incomplete last triple is dropped, and each point gets the weight 1 / sigma^2; then
// "Read in ground-state globals file # " and the time-domain index are printed.
// Simulation run: only a TIMEGS experiment has a file; the first number of each line is an
// abscissa, at most kMaxPoints of them; observed values and weights stay 0.
// Returns kOk, or kFailed after printing the messages and pausing when the file cannot be
// opened, holds something that is not a number, or gives a point a zero standard deviation.
ReadResult readExperimentData(int experiment, int timeDomainIndex, const std::string& dataType,
                              const std::string& fileName, bool simulation, CurveData& curve, Console& console,
                              const std::string& folder = {});

}  // namespace talvor
