#pragma once

#include <string>
#include <vector>

#include "project/project_model.h"
#include "results/plot_primitives.h"

namespace talvorgui {

// A graph as it leaves the program: the window's own plot primitives (0..1000 coordinates)
// with the axis titles and the legend that the window shows elsewhere or not at all. The
// exporter paints it at the size of the file it writes.

// A title beside the part of an axis that runs from `from` to `to` in plot coordinates.
struct AxisTitle {
  std::string text;
  double from = 0.0;
  double to = 1000.0;
};

struct LegendEntry {
  std::string text;
  PaletteColour colour;
  bool dot = false;  // a dot instead of a short line
};

struct GraphFigure {
  std::vector<PlotPrimitive> items;
  AxisTitle xTitle;                // below the plot
  std::vector<AxisTitle> yTitles;  // left of the plot, one per panel
  std::vector<LegendEntry> legend;
};

// The condition an experiment of `type` varies, with its unit: the titrated element's total
// concentration in the model's unit (`scaler` index: nM, uM, mM), denaturant in M, pressure in
// bar, temperature in K.
std::string conditionTitle(const ProjectModel& project, int type);

// The fit graph: x titled after the last experiment (it decides the axis), "Signal" over the
// data panel, "Residual" over the residual panel when there is one, one legend entry per
// selected experiment in its colour.
GraphFigure fitGraphFigure(const ProjectModel& project, std::vector<PlotPrimitive> items,
                           const std::vector<int>& shownExperiments);

// The confidence plot of one scanned parameter: chi-square against its value, with the two
// confidence levels in the legend.
GraphFigure confidenceFigure(std::vector<PlotPrimitive> items, const std::string& parameter);

}  // namespace talvorgui
