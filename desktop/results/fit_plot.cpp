/*
 * Turns fit or simulation points into a list of plot items (lines, dots and texts) in a drawing
 * space up to 975, with y growing upward. readFitPlotData parses a fit's fixed-column file for all
 * experiments, and readSimulationPoints parses one experiment's free-format file; both fill the
 * per-experiment points and valid counts of FitPlotData. drawFitPlot then finds the first selected
 * experiment, finds and rounds the data ranges, and maps points through Mapper into the frame of
 * the mode. It adds axes, ticks and labels, plus a residual panel below the plot for a fit.
 * Problems are reported through the drawing's status and warning.
 */
#include "results/fit_plot.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/fixed_column.h"
#include "core/format_pattern.h"

namespace talvorgui {

namespace {

constexpr double kTop = 975.0;   // right and top edges of the plot frame
constexpr double kZeroX = 1e-8;  // stands in for x = 0 so that a logarithm exists
// This is the residual panel of a fit, which lies below the main frame (its y0 is 400).
constexpr double kResidualBottom = 20.0;
constexpr double kResidualTop = 340.0;
constexpr double kResidualHeight = kResidualTop - kResidualBottom;
constexpr double kResidualLeft = 150.0;
constexpr double kLargeValue = 15000.0;  // from here on, labels switch to exponent form

bool isTitration(int type) { return type >= kTitrationFirst && type <= kTitrationThird; }

// Frame and tick sizes of the two modes.
struct Frame {
  // x0 and y0 are the frame's lower-left corner, and w and h its size; in both modes x0 + w and y0
  // + h come to kTop.
  double x0, y0, w, h;
  int pointSize;
  double yTick, yMinorTick, rightTickFrom;
};

Frame frameFor(bool simulation) {
  // A simulation uses 100..975 by 75..975, while a fit leaves y below 400 for residuals: 150 + 825
  // = 975 and 400 + 575 = 975.
  if (simulation) return {100.0, 75.0, 875.0, 900.0, 4, 25.0, 15.0, 950.0};
  return {150.0, 400.0, 825.0, 575.0, 3, 30.0, 20.0, 945.0};
}

// Rounds a maximum in [1, 1000) up to 10, 100, 250, 500 or 1000, so 37 becomes 100; values below 1
// or from 1000 on come back unchanged.
double roundedLogMax(double x) {
  const double steps[][2] = {{500, 1000}, {250, 500}, {100, 250}, {10, 100}, {1, 10}};
  for (const auto& s : steps)
    if (x >= s[0] && x < s[1]) return s[1];
  return x;
}

// Rounds a minimum down to the largest listed floor not above it, so 0.03 becomes 0.01; anything
// below 0.00001 becomes 0.000001, and 1000 or more is unchanged.
double roundedLogMin(double x) {
  if (x >= 1000) return x;
  const double floors[] = {500, 250, 100, 10, 1, 0.1, 0.01, 0.001, 0.0001, 0.00001};
  for (double f : floors)
    if (x >= f) return f;
  return 0.000001;
}

// Rounds a value in [10, 4000) up to the next listed step, so 730 becomes 1000; a simulation stops
// before the [10, 25) step, leaving such values unchanged, as are values below 10 or from 4000 on.
double roundedLinearMax(double x, bool simulation) {
  const double steps[][2] = {{3500, 4000}, {3000, 3500}, {2500, 3000}, {2000, 2500}, {1500, 2000},
                             {1000, 1500}, {500, 1000},  {400, 500},   {300, 400},   {200, 300},
                             {100, 200},   {50, 100},    {25, 50},     {10, 25}};
  for (const auto& s : steps) {
    if (simulation && s[1] == 25) break;
    if (x >= s[0] && x < s[1]) return s[1];
  }
  return x;
}

// Each mapping divides by its range, so the two limits must differ; logX also needs both x limits
// above zero.
struct Mapper {
  const FitPlotData& data;
  const Frame& frame;
  double logX(double x) const {
    return frame.x0 + frame.w * (std::log(x) - std::log(data.xmin)) / (std::log(data.xmax) - std::log(data.xmin));
  }
  double linearX(double x) const { return frame.x0 + frame.w * (x - data.xmin) / (data.xmax - data.xmin); }
  double y(double v) const { return frame.y0 + frame.h * (v - data.ymin) / (data.ymax - data.ymin); }
  // r places residuals between kResidualBottom and kResidualTop.
  double r(double v) const { return kResidualBottom + kResidualHeight * (v - data.rmin) / (data.rmax - data.rmin); }
};

void findRanges(FitPlotData& data, const FitPlotRequest& request, std::string& warning) {
  // The ranges start from the first point of the first selected experiment, or from a default
  // point if it has none, then widen over the valid points of every selected experiment.
  const PlotPoint& first =
      data.points[data.firstSelected - 1].empty() ? PlotPoint{} : data.points[data.firstSelected - 1][0];
  data.xmax = first.x;
  data.ymax = data.ymin = first.y;
  data.rmax = data.rmin = first.residual;
  data.xmin = first.x;
  // A starting x of 0 is replaced by 1e-8 so that a logarithmic axis has a finite lower end, and a
  // warning is returned.
  if (first.x == 0.0) {
    data.xmin = kZeroX;
    warning = request.simulation ? "A value of [x}=0 is being plotted! Recommend deleting point in experiment file if "
                                   "graph is distorted."
                                 : "A value of x=0 is being plotted! Recommend deleting point in experiment file";
  }
  for (int e = 1; e <= request.nexp; ++e) {
    if (!request.selected[e - 1]) continue;
    for (int k = 0; k < data.valid[e - 1]; ++k) {
      const PlotPoint& p = data.points[e - 1][k];
      data.xmax = std::max(data.xmax, p.x);
      // Only nonzero x can lower xmin, so zero points later in the data leave it alone.
      if (p.x != 0.0 && p.x <= data.xmin) data.xmin = p.x;
      data.ymax = std::max(data.ymax, p.y);
      data.ymin = std::min(data.ymin, p.y);
      data.rmax = std::max(data.rmax, p.residual);
      data.rmin = std::min(data.rmin, p.residual);
    }
  }
}

// The x labels of ticks 0..10. Decade labels always differ; evenly spaced ones get more
// decimals when the range is too narrow for the pattern (0.40 to 0.41 would read 0.4 twice).
std::vector<std::string> xLabels(const FitPlotData& data, bool simulation) {
  std::vector<double> values;
  // There are eleven tick values: decades xmin·10^t on a logarithmic axis, otherwise even tenths;
  // a simulation below 15000 counts from 0, which equals xmin after drawFitPlot's linear rounding.
  for (int t = 0; t <= 10; ++t) {
    if (data.logarithmic)
      values.push_back(data.xmin * std::pow(10.0, t));
    else
      values.push_back(simulation && data.xmax < kLargeValue ? t * data.xmax / 10.0
                                                             : data.xmin + t * (data.xmax - data.xmin) / 10.0);
  }
  // An xmax of 15000 or more gives exponent labels, whatever the axis.
  if (data.xmax >= kLargeValue) return distinctTickLabels(values, "0.000E+00");
  if (data.logarithmic) {
    std::vector<std::string> labels;
    // Decade labels are formatted one by one: values above 1 as integers, smaller ones with up to
    // four decimals.
    for (double v : values) labels.push_back(formatPattern(v, v > 1.0 ? "####0" : "####0.0###"));
    return labels;
  }
  if (simulation) return distinctTickLabels(values, "####0.0");
  return distinctTickLabels(values, data.xmax > 50.0 ? "####0" : "####0.0#");
}

struct YLabelStyle {
  double left;
  const char* pattern;
};

// Chooses where y labels start and their pattern: plain decimals for 1 ≤ ymax < 15000, exponent
// form otherwise; simulation exponent labels start at 0 for ymax below 1 and at -20 for large
// ymax.
YLabelStyle yLabelStyle(double ymax, bool simulation) {
  const bool plain = ymax >= 1.0 && ymax < kLargeValue;
  if (!simulation) return plain ? YLabelStyle{75, "#####0.0"} : YLabelStyle{30, "0.000E+00"};
  if (plain) return {25, "#####0.0"};
  return ymax < 1.0 ? YLabelStyle{0, "0.00E+00"} : YLabelStyle{-20, "0.000E+00"};
}

}  // namespace

// The point count per experiment sits in a 5-character field at column 66 of the second line; from
// the sixth line on, each experiment has one separator line and then that many point lines. With
// nexp = 2 and np = 3 the file needs 13 lines: separators at indices 5 and 9, and points at 6–8
// and 10–12. Too few lines, or a count outside 0..kMaxPlotPoints, fails with data reset.
bool readFitPlotData(const std::vector<std::string>& lines, int nexp, FitPlotData& data) {
  data = FitPlotData();
  if (lines.size() < 5) return false;
  const int np = leadingInteger(fieldAt(lines[1], 66, 5));
  if (np < 0 || np > kMaxPlotPoints) return false;
  size_t next = 5;
  for (int e = 1; e <= nexp; ++e) {
    // This is checked before each experiment, so a short file fails instead of reading past its
    // end.
    if (next + 1 + static_cast<size_t>(np) > lines.size()) return false;
    ++next;  // the experiment's separator line
    std::vector<PlotPoint>& points = data.points[e - 1];
    int fillers = 0;
    for (int k = 0; k < np; ++k) {
      const std::string& line = lines[next++];
      // A line containing '*' still takes its place as a default point but is left out of valid,
      // so valid = np minus such lines.
      if (line.find('*') != std::string::npos) {
        points.push_back({});
        ++fillers;
        continue;
      }
      // The four fixed 12-character fields start at columns 1, 14, 28 and 44 and are stored in
      // PlotPoint's member order.
      points.push_back({leadingNumber(fieldAt(line, 1, 12)), leadingNumber(fieldAt(line, 14, 12)),
                        leadingNumber(fieldAt(line, 28, 12)), leadingNumber(fieldAt(line, 44, 12))});
    }
    data.valid[e - 1] = np - fillers;
  }
  return true;
}

bool readSimulationPoints(const std::vector<std::string>& lines, int experiment, FitPlotData& data) {
  // Only this experiment's points are replaced, and the others in data stay as they are; a file
  // longer than kMaxPlotPoints lines fails before anything changes.
  if (lines.size() > static_cast<size_t>(kMaxPlotPoints)) return false;
  std::vector<PlotPoint>& points = data.points[experiment - 1];
  points.clear();
  // The kernel writes simulated data in free format (" 0.5 8.992925 0.01"), so values are the
  // line's blank- or comma-separated items, not fixed columns.
  for (const std::string& line : lines) {
    // Items missing from a line stay 0, so a blank line becomes the point (0, 0) and still counts
    // in valid; "2.5,7" gives (2.5, 7), and any third item is ignored.
    std::array<double, 2> values{0.0, 0.0};
    size_t at = 0;
    for (double& value : values) {
      at = line.find_first_not_of(" \t,", at);
      if (at == std::string::npos) break;
      const size_t end = std::min(line.find_first_of(" \t,", at), line.size());
      value = leadingNumber(line.substr(at, end - at));
      at = end;
    }
    points.push_back({values[0], values[1], 0.0, 0.0});
  }
  data.valid[experiment - 1] = static_cast<int>(lines.size());
  return true;
}

FitPlotDrawing drawFitPlot(FitPlotData& data, const FitPlotRequest& request) {
  FitPlotDrawing drawing;
  const bool simulation = request.simulation;
  data.firstSelected = 0;
  // The loop runs downward, so the last assignment, and the result, is the lowest selected
  // experiment number.
  for (int e = request.nexp; e >= 1; --e)
    if (request.selected[e - 1]) data.firstSelected = e;
  if (data.firstSelected == 0) {
    drawing.status = FitPlotDrawing::kNoneSelected;
    return drawing;
  }
  // The type of the last experiment alone decides whether the whole x axis is logarithmic.
  data.logarithmic = isTitration(request.types[request.nexp - 1]);
  findRanges(data, request, drawing.warning);
  if (data.logarithmic) {
    data.xmax = roundedLogMax(data.xmax);
    data.xmin = roundedLogMin(data.xmin);
  } else {
    // A linear x axis always starts at 0.
    data.xmin = 0.0;
    data.xmax = roundedLinearMax(data.xmax, simulation);
  }
  // This gives half a percent of room above and below the y data.
  data.ymax *= 1.005;
  data.ymin *= 0.995;
  // A perfect fit (simulated data fitted back) has every residual equal: a small symmetric range
  // around them lets it be drawn.
  if (!simulation && data.rmax == data.rmin) {
    const double size = std::max({std::abs(data.rmax), std::abs(data.ymax), std::abs(data.ymin)});
    // With every residual at 0.2 and ymax 10, size is 10 and half is 0.01, so the residual range
    // becomes 0.19..0.21.
    const double half = size > 0.0 ? 1e-3 * size : 1e-3;
    data.rmin -= half;
    data.rmax += half;
  }
  // Equal limits would divide by zero in Mapper, so the drawing fails before any item is added.
  if (data.xmax == data.xmin || data.ymax == data.ymin) {
    drawing.status = FitPlotDrawing::kFailed;
    return drawing;
  }

  const Frame f = frameFor(simulation);
  const Mapper map{data, f};
  auto& out = drawing.items;
  // The left and bottom axes run 25 units past the origin, and the top and right borders lie at
  // kTop; in a simulation the right border also reaches below the bottom axis.
  out.push_back(plotLine(f.x0, f.y0 - 25, f.x0, kTop, 2, kBlack));
  out.push_back(plotLine(f.x0 - 25, f.y0, kTop, f.y0, 2, kBlack));
  out.push_back(plotLine(f.x0 - 5, kTop, kTop, kTop, 2, kBlack));
  out.push_back(plotLine(kTop, simulation ? f.y0 - 25 : f.y0, kTop, kTop, 2, kBlack));

  // Screen x of every point; a titration point at x = 0 stays where the previous point was.
  std::array<std::vector<double>, kMaxExperiments> screenX;
  for (int e = 1; e <= request.nexp; ++e) {
    if (!request.selected[e - 1]) continue;
    const auto& points = data.points[e - 1];
    const int n = data.valid[e - 1];
    const bool titration = isTitration(request.types[e - 1]);
    double previous = 0.0;
    for (int k = 0; k < n; ++k) {
      // An x of 0 has no place on a titration's logarithmic scale; as the first point it keeps
      // screen x 0.0, while one later in the list fails the drawing with the items added so far.
      if (titration && points[k].x == 0.0) {
        if (k > 0) {
          drawing.status = FitPlotDrawing::kFailed;
          return drawing;
        }
      } else {
        previous = titration ? map.logX(points[k].x) : map.linearX(points[k].x);
      }
      screenX[e - 1].push_back(previous);
    }
    const PaletteColour colour = experimentColour(e);
    // Dots cover every valid point, including a titration's first x = 0 point.
    for (int k = 0; k < n; ++k) out.push_back(plotDot(screenX[e - 1][k], map.y(points[k].y), f.pointSize, colour));
    // A simulation shows points only: no fit curve and no residual panel.
    if (simulation) continue;
    // Only a titration has no place for x = 0 on its logarithmic axis; a denaturation's 0 M
    // baseline is an ordinary first point.
    const int from = n > 0 && titration && points[0].x == 0.0 ? 2 : 1;
    // from = 2 skips the segment from an x = 0 first point to the second point.
    for (int k = from; k < n; ++k)
      out.push_back(plotLine(screenX[e - 1][k - 1], map.y(points[k - 1].fit), screenX[e - 1][k], map.y(points[k].fit),
                             1, colour));
  }

  // On a logarithmic axis tick t sits where xmin·10^t falls, so xmin 0.01 and xmax 100 put tick 4
  // at the right edge; a linear axis uses even tenths.
  const auto tickX = [&](int t) {
    return data.logarithmic ? map.logX(data.xmin * std::pow(10.0, t)) : f.x0 + f.w * t / 10.0;
  };
  for (int t = 1; t <= 10; ++t) {
    out.push_back(plotLine(tickX(t), f.y0, tickX(t), f.y0 - 10, 2, kBlack));
    // Ticks on the top border are always even tenths of the frame width.
    out.push_back(plotLine(f.x0 + f.w * t / 10.0, kTop, f.x0 + f.w * t / 10.0, kTop - 10, 2, kBlack));
    const double y = f.y0 + f.h * t / 10.0;
    out.push_back(plotLine(f.x0, y, f.x0 - f.yTick, y, 2, kBlack));
    out.push_back(plotLine(f.rightTickFrom, y, kTop, y, 2, kBlack));
  }
  // Within the decade below xmin·10^t there are ticks at 0.9 down to 0.2 of it, so xmin 0.01 and t
  // = 1 give 0.09, 0.08, …, 0.02; this applies to fits only, for decades 1 to 7.
  if (data.logarithmic && !simulation) {
    for (int t = 1; t <= 7; ++t) {
      for (int m = 1; m <= 8; ++m) {
        const double x = map.logX(data.xmin * std::pow(10.0, t) * (1.0 - 0.1 * m));
        out.push_back(plotLine(x, f.y0, x, f.y0 - 5, 2, kBlack));
      }
    }
  }
  // Shorter y ticks at every twentieth, which coincide with the tenth ticks at even t.
  for (int t = 1; t <= 20; ++t) {
    const double y = f.y0 + f.h * t / 20.0;
    out.push_back(plotLine(f.x0, y, f.x0 - f.yMinorTick, y, 2, kBlack));
  }

  // x labels sit 20 units below the axis and start 15 units left of their tick, or 20 units for
  // exponent labels.
  const double xShift = data.xmax >= kLargeValue ? 20.0 : 15.0;
  const YLabelStyle yStyle = yLabelStyle(data.ymax, simulation);
  std::vector<double> yValues;
  for (int t = 0; t <= 10; ++t) yValues.push_back(data.ymin + t * (data.ymax - data.ymin) / 10.0);
  const std::vector<std::string> xTexts = xLabels(data, simulation);
  const std::vector<std::string> yTexts = distinctTickLabels(yValues, yStyle.pattern);
  for (int t = 0; t <= 10; ++t) {
    // Label 0 always sits at the frame's left edge, even on a logarithmic axis.
    out.push_back(plotText((t == 0 ? f.x0 : tickX(t)) - xShift, f.y0 - 20, xTexts[t]));
    out.push_back(plotText(yStyle.left, f.y0 + f.h * t / 10.0 + 10, yTexts[t]));
  }
  if (simulation) return drawing;

  // This is the residual panel's box: x from 150 to 975 and y from 20 to 340.
  out.push_back(plotLine(kResidualLeft, kResidualBottom, kResidualLeft, kResidualTop, 2, kBlack));
  out.push_back(plotLine(kTop, kResidualBottom, kTop, kResidualTop, 2, kBlack));
  out.push_back(plotLine(kResidualLeft - 4, kResidualTop, kTop, kResidualTop, 2, kBlack));
  out.push_back(plotLine(kResidualLeft, kResidualBottom, kTop, kResidualBottom, 2, kBlack));
  // This is the height of residual zero, equal to r(0) when rmin ≤ 0; with rmin -0.1 and rmax 0.3,
  // z = 20 + 320 · 0.1 / 0.4 = 100.
  const double z = kResidualBottom + kResidualHeight * std::abs(data.rmin) / (data.rmax - data.rmin);
  out.push_back(plotLine(kResidualLeft, z, kTop, z, 2, kBlack));
  for (int e = 1; e <= request.nexp; ++e) {
    if (!request.selected[e - 1]) continue;
    const auto& points = data.points[e - 1];
    const int n = data.valid[e - 1];
    const int from = n > 0 && isTitration(request.types[e - 1]) && points[0].x == 0.0 ? 2 : 1;
    for (int k = from; k < n; ++k)
      out.push_back(plotLine(screenX[e - 1][k - 1], map.r(points[k - 1].residual), screenX[e - 1][k],
                             map.r(points[k].residual), 2, experimentColour(e)));
  }
  // The x ticks are drawn on the zero line, pointing down.
  for (int t = 1; t <= 10; ++t) out.push_back(plotLine(tickX(t), z, tickX(t), z - 10, 2, kBlack));
  // Residual ticks from the bottom up, so that their labels are neighbours in the list.
  std::vector<double> heights;
  // Three equal steps run from z down to the bottom, then three from z up to the top; with z = 100
  // the heights are 20, 46.7, 73.3, 180, 260 and 340.
  for (int j = 3; j >= 1; --j) heights.push_back(z - j * (z - kResidualBottom) / 3.0);
  for (int j = 1; j <= 3; ++j) heights.push_back(z + j * (kResidualTop - z) / 3.0);
  std::vector<double> residuals;
  for (double height : heights)
    residuals.push_back(data.rmin + (height - kResidualBottom) * (data.rmax - data.rmin) / kResidualHeight);
  const std::vector<std::string> residualTexts = distinctTickLabels(residuals, "##0.000");
  for (size_t i = 0; i < heights.size(); ++i) {
    out.push_back(plotLine(kResidualLeft, heights[i], kResidualLeft - 30, heights[i], 2, kBlack));
    // Residual labels start at x 70, 10 units above their tick.
    out.push_back(plotText(70, heights[i] + 10, residualTexts[i]));
  }
  return drawing;
}

}  // namespace talvorgui
