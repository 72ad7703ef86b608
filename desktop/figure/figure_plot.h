#pragma once
// The print figure drawn with QCustomPlot: data with error bars and the smooth model curve above,
// residuals or species fractions below on the same abscissa, round ticks, log decades, and sizes
// for one or two journal columns. Every length is given in points and multiplied by a scale, so
// that the same drawing serves the screen and, at scale 1 with one pixel per point, PDF, SVG and
// PNG.

#include <QSizeF>
#include <QString>
#include <map>
#include <string>
#include <vector>

#include "figure/figure_data.h"

class QCustomPlot;

namespace talvorgui {

enum class FigureSize { kSingle, kDouble };
enum class FigurePanel { kResiduals, kFractions };

struct FigureOptions {
  FigureSize size = FigureSize::kSingle;
  FigurePanel panel = FigurePanel::kResiduals;
  bool residualsInSigma = false;
  std::vector<int> experiments;         // numbers to draw; empty: all
  std::map<int, std::string> labels;    // legend texts replacing the data-file names
};

// Width and height in points: 85 mm (one column) or 170 mm (two) wide.
QSizeF figureSizeInPoints(FigureSize size);

// The experiments of `data` that `options` selects, in file order.
std::vector<const FigureExperiment*> selectedExperiments(const FigureData& data, const FigureOptions& options);

// Draws the figure into an empty plot; `scale` is pixels per point.
void buildFigure(QCustomPlot& plot, const FigureData& data, const FigureOptions& options, double scale);

// Writes the figure at its print size to `path`, by its suffix: .pdf and .svg (vector, text as
// text), .png (600 dpi) or .csv (the plotted numbers). False with `error` naming the file.
bool exportFigure(const FigureData& data, const FigureOptions& options, const QString& path, QString& error);

// The chi-square profile of a scanned parameter: the scan points joined, the fitted point, a
// dashed line at every confidence level and dotted lines at the limits found.
void buildProfileFigure(QCustomPlot& plot, const ProfileFigure& profile, double scale);

// Writes the profile at one column's width to `path`, by its suffix as exportFigure (.csv: the
// scan's value and chi-square pairs).
bool exportProfileFigure(const ProfileFigure& profile, const QString& path, QString& error);

// The colour-blind-safe colour of the k-th experiment or species (Okabe and Ito), 0-based.
QString figureColour(int k);

}  // namespace talvorgui
