/*
 * Builds the GraphFigure objects that the exporter paints: the window's primitives plus axis
 * titles placed against fixed panel edges in the 0..1000 plot coordinates, plus legend entries.
 * The fit graph's layout depends on the project's mode. A simulation has one tall signal panel,
 * and a fit adds a residual panel below a shorter signal panel. Titles and file names are trimmed
 * of leading and trailing spaces only.
 */
#include "results/graph_figure.h"

#include "results/plot_palette.h"

namespace talvorgui {

namespace {

// The fit graph's panels in plot coordinates (data above, residuals below in fit mode).
constexpr double kDataBottom = 400.0;
constexpr double kSimulationBottom = 75.0;
constexpr double kTop = 975.0;
constexpr double kResidualBottom = 20.0;
constexpr double kResidualTop = 340.0;
constexpr double kFitLeft = 150.0;
constexpr double kSimulationLeft = 100.0;
constexpr double kRight = 975.0;

// The confidence plot's frame.
constexpr double kScanLeft = 150.0;
constexpr double kScanRight = 950.0;
constexpr double kScanBottom = 100.0;
constexpr double kScanTop = 950.0;

// Trims spaces only, not tabs: "  abc " gives "abc", and an all-space string gives an empty one.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Returns null for an index outside 0..2, so the caller leaves the unit out of the title.
const char* concentrationUnit(int scaler) {
  static const char* const units[] = {"nM", "uM", "mM"};
  return scaler >= 0 && scaler < 3 ? units[scaler] : nullptr;
}

}  // namespace

std::string conditionTitle(const ProjectModel& project, int type) {
  switch (type) {
    case kTitrationFirst:
    case kTitrationSecond:
    case kTitrationThird: {
      // elementNames is indexed by the experiment type itself, so the three titration cases read
      // three different names. A blank name becomes "element " followed by type + 1.
      std::string element = trimmed(project.elementNames[type].text);
      if (element.empty()) element = "element " + std::to_string(type + 1);
      std::string title = "Total concentration of " + element;
      if (const char* unit = concentrationUnit(project.scaler)) title += std::string(" (") + unit + ")";
      return title;
    }
    case kFolding:
      return "Denaturant (M)";
    case kPressure:
      return "Pressure (bar)";
    case kTemperature:
      return "Temperature (K)";
    default:
      return "Condition";
  }
}

GraphFigure fitGraphFigure(const ProjectModel& project, std::vector<PlotPrimitive> items,
                           const std::vector<int>& shownExperiments) {
  GraphFigure figure;
  figure.items = std::move(items);
  // The last experiment decides the x axis; with no experiments, kNoType goes on to
  // conditionTitle.
  const int lastType = project.nexp > 0 ? project.experiments[project.nexp - 1].type : kNoType;
  const double left = project.simulation ? kSimulationLeft : kFitLeft;
  figure.xTitle = {conditionTitle(project, lastType), left, kRight};
  if (project.simulation) {
    figure.yTitles.push_back({"Signal", kSimulationBottom, kTop});
  } else {
    figure.yTitles.push_back({"Signal", kDataBottom, kTop});
    figure.yTitles.push_back({"Residual", kResidualBottom, kResidualTop});
  }
  // shownExperiments holds 1-based numbers. For experiment 2 with file "C:\data\run1.dat", the
  // entry is "Exp 2: run1.dat", splitting at either slash kind. A blank file name leaves just "Exp
  // 2".
  for (int e : shownExperiments) {
    std::string text = "Exp " + std::to_string(e);
    const std::string& file = project.experiments[e - 1].file.text;
    const auto slash = file.find_last_of("/\\");
    const std::string name = trimmed(slash == std::string::npos ? file : file.substr(slash + 1));
    if (!name.empty()) text += ": " + name;
    figure.legend.push_back({text, experimentColour(e), false});
  }
  return figure;
}

GraphFigure confidenceFigure(std::vector<PlotPrimitive> items, const std::string& parameter) {
  GraphFigure figure;
  figure.items = std::move(items);
  figure.xTitle = {parameter.empty() ? std::string("Parameter value") : trimmed(parameter), kScanLeft, kScanRight};
  figure.yTitles.push_back({"chi-square", kScanBottom, kScanTop});
  figure.legend.push_back({"chi-square", {255, 0, 0}, true});
  figure.legend.push_back({"0.67", {0, 0, 255}, false});
  figure.legend.push_back({"0.9772", {0, 255, 0}, false});
  return figure;
}

}  // namespace talvorgui
