#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include "results/graph_figure.h"

class QPainter;

namespace talvorgui {

// Writes a graph as a PNG image, an SVG drawing or a one-page PDF, painted from the window's
// plot primitives at the size of the file, with axis titles and a legend around the plot.

enum class GraphFormat { kPng, kSvg, kPdf, kUnknown };

// By the file name's extension, case ignored.
GraphFormat graphFormatOf(const QString& path);

// The printed size of an exported graph and the resolution that turns it into pixels.
struct GraphExportSize {
  double widthInches = 7.0;
  double heightInches = 5.0;
  int dpi = 300;
  QSize pixels() const;
};

inline constexpr int kMinExportDpi = 50;
inline constexpr int kMaxExportDpi = 1200;

// Titles, plot and legend in `area` of `painter`'s device; sizes follow the area's height.
void paintGraph(QPainter& painter, const QRectF& area, const GraphFigure& figure);

// The graph as an image (white background) of `size.pixels()`.
QImage renderGraph(const GraphFigure& figure, const GraphExportSize& size);

// Writes the file in the format its extension names; a complete new file replaces an old one
// only when it has been written whole. False with the reason in `error`.
bool exportGraph(const GraphFigure& figure, const QString& path, const GraphExportSize& size, QString& error);

}  // namespace talvorgui
