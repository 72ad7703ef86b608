#pragma once
// The model-curve file (extension crv): the model of every equilibrium experiment on a fine grid
// of abscissae over its data range, with the fraction of each element in each species there, so
// that a figure can draw a smooth curve and the species distribution instead of a polyline
// through the data abscissae.
//
// The values are computed in double precision from the parameter values in the state (the ones
// reported), with the speciation solved until every element balance holds to
// kModelCurveBalanceTolerance relative. The file can always be computed again from the answer
// file, so it is written to a temporary file and renamed over the old one without forcing it to
// disk.

#include <array>
#include <string>
#include <vector>

#include "kernel/model/kernel_data.h"

namespace talvor {

class Console;

constexpr int kModelCurvePoints = 200;
constexpr double kModelCurveBalanceTolerance = 1e-10;

// The element names of the answer file's first parameter-block header (three characters each
// from column 24), blank names replaced by P, L and M.
std::array<std::string, kMaxElements + 1> readElementNames(const std::string& answerFileName);

// The abscissae of one experiment's curve: kModelCurvePoints values spread over [lowest, highest]
// of the data, evenly on a log scale from the smallest positive abscissa when `titration` and the
// positive abscissae span more than a decade, and then 0 first when a data point has x = 0;
// evenly otherwise.
std::vector<double> modelCurveAbscissae(const std::vector<double>& data, bool titration);

// Writes stem.crv for every equilibrium experiment of the state. Returns false (after a console
// line naming the file and the cause) when the file cannot be written, or when an experiment
// cannot be evaluated (the evaluation's own message is printed); the other result files do not
// depend on it.
bool writeModelCurveFile(KernelState& state, const std::array<std::string, kMaxElements + 1>& elementNames,
                         Console& console);

}  // namespace talvor
