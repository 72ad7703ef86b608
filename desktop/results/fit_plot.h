#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/desktop_limits.h"
#include "project/project_model.h"
#include "results/plot_primitives.h"

namespace talvorgui {

// The graph of data, fits and residuals (form2's picture): the points read from the curve file
// (or, for a simulation, from the data files) and the drawing made of them.

struct PlotPoint {
  double x = 0.0;
  double y = 0.0;
  double fit = 0.0;
  double residual = 0.0;
};

struct FitPlotData {
  std::array<std::vector<PlotPoint>, kMaxExperiments> points;  // experiment e at e - 1
  std::array<int, kMaxExperiments> valid{};                    // n[e]: the points drawn, 1..n[e]
  int firstSelected = 0;                                       // e0
  double xmin = 0.0;
  double xmax = 0.0;
  double ymin = 0.0;
  double ymax = 0.0;
  double rmin = 0.0;
  double rmax = 0.0;
  bool logarithmic = false;  // decided by the type of the last experiment
};

// The curve file: its line 2 gives the point lines per experiment; a line holding "*" is a
// filler, stored as zeros and not counted as valid. False when the file is shorter than its
// experiments need or an experiment has more than 100 point lines.
bool readFitPlotData(const std::vector<std::string>& lines, int nexp, FitPlotData& data);

// A simulation's data file of experiment e: every line is a point, x and y.
bool readSimulationPoints(const std::vector<std::string>& lines, int experiment, FitPlotData& data);

struct FitPlotRequest {
  int nexp = 0;
  std::array<int, kMaxExperiments> types{};
  std::array<bool, kMaxExperiments> selected{};
  bool simulation = false;
};

struct FitPlotDrawing {
  enum Status { kDrawn, kNoneSelected, kFailed } status = kDrawn;
  std::vector<PlotPrimitive> items;  // on failure, what was drawn up to it
  std::string warning;               // for lblwarning, empty when none
};

// Ranges, axis rounding and the whole drawing of the selected experiments.
FitPlotDrawing drawFitPlot(FitPlotData& data, const FitPlotRequest& request);

}  // namespace talvorgui
