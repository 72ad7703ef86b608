/*
 * Paints a GraphFigure, whose primitives and titles use 0..1000 plot coordinates, onto any
 * QPainter device and saves it as PNG, SVG or PDF according to the file suffix. paintGraph sizes
 * fonts and line widths from the target area, so the picture keeps its proportions at any export
 * size. It reserves margins for the titles and the legend, hands the primitives to
 * paintPrimitives, and then draws the titles and the legend. exportGraph writes through QSaveFile,
 * so the target file is replaced only when painting and commit both succeed.
 */
#include "results/graph_export.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <algorithm>

#include "results/plot_painter.h"

namespace talvorgui {

namespace {

// A window's picture is about 640 pixels wide; lines keep their proportion at larger sizes.
constexpr double kWindowPictureWidth = 640.0;
// Tick labels take the share of the height that the window's small font takes on screen.
constexpr double kTickFontShare = 0.017;
constexpr double kTitleFontScale = 1.3;

QFont pixelFont(double pixels) {
  QFont font;
  // Rounds to whole pixels with a floor of 6: 0.017 × 300 = 5.1 rounds to 5, and the floor makes
  // it 6.
  font.setPixelSize(std::max(6, static_cast<int>(pixels + 0.5)));
  return font;
}

QColor colourOf(const PaletteColour& c) { return QColor(c.red, c.green, c.blue); }

}  // namespace

GraphFormat graphFormatOf(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("png")) return GraphFormat::kPng;
  if (suffix == QLatin1String("svg")) return GraphFormat::kSvg;
  if (suffix == QLatin1String("pdf")) return GraphFormat::kPdf;
  return GraphFormat::kUnknown;
}

QSize GraphExportSize::pixels() const {
  // Each side is rounded to the nearest pixel; 6.4 inches at 100 dpi gives 640.
  return QSize(static_cast<int>(widthInches * dpi + 0.5), static_cast<int>(heightInches * dpi + 0.5));
}

void paintGraph(QPainter& painter, const QRectF& area, const GraphFigure& figure) {
  painter.save();
  painter.fillRect(area, Qt::white);
  // Fonts follow the area's height: a 1000-pixel area gives 17-pixel tick labels and 22-pixel
  // titles.
  const QFont tickFont = pixelFont(area.height() * kTickFontShare);
  const QFont titleFont = pixelFont(area.height() * kTickFontShare * kTitleFontScale);
  const QFontMetricsF titleMetrics(titleFont, painter.device());
  // Lines never get thinner than on screen: a 1280-pixel area doubles them, and below 640 pixels
  // the scale stays 1.
  const double lineScale = std::max(1.0, area.width() / kWindowPictureWidth);
  const double em = titleMetrics.height();

  const double sample = 2.5 * em;  // the legend's line
  double legendText = 0.0;
  for (const LegendEntry& entry : figure.legend)
    legendText = std::max(legendText, titleMetrics.horizontalAdvance(QString::fromStdString(entry.text)));
  // The right margin holds an em, the sample line, the widest legend text and another em; with no
  // legend it is only half an em.
  const double right = figure.legend.empty() ? 0.5 * em : legendText + sample + 2.0 * em;
  const double left = 2.0 * em;
  const double bottom = 2.0 * em;
  const double top = 0.5 * em;
  const QRectF plot(area.left() + left, area.top() + top, area.width() - left - right, area.height() - top - bottom);
  paintPrimitives(painter, plot, figure.items, tickFont, lineScale);

  // These map figure coordinates 0..1000 onto the plot, with y growing upwards.
  const auto xAt = [&](double v) { return plot.left() + v / 1000.0 * plot.width(); };
  const auto yAt = [&](double v) { return plot.bottom() - v / 1000.0 * plot.height(); };
  painter.setFont(titleFont);
  painter.setPen(Qt::black);
  painter.drawText(
      QRectF(xAt(figure.xTitle.from), plot.bottom(), xAt(figure.xTitle.to) - xAt(figure.xTitle.from), bottom),
      Qt::AlignCenter, QString::fromStdString(figure.xTitle.text));
  // Each y title is centred on its span in the left margin and turned a quarter turn
  // counter-clockwise so that it reads upwards. Its rectangle is laid out in the rotated frame
  // around the span's midpoint.
  for (const AxisTitle& title : figure.yTitles) {
    const double length = yAt(title.from) - yAt(title.to);
    painter.save();
    painter.translate(area.left() + 0.5 * left, 0.5 * (yAt(title.from) + yAt(title.to)));
    painter.rotate(-90.0);
    painter.drawText(QRectF(-0.5 * length, -0.5 * left, length, left), Qt::AlignCenter,
                     QString::fromStdString(title.text));
    painter.restore();
  }

  // Legend entries start one em below the plot's top and are 1.4 em apart; each has a dot or a
  // thick line as its sample.
  double y = plot.top() + em;
  const double x = plot.right() + em;
  for (const LegendEntry& entry : figure.legend) {
    const QColor colour = colourOf(entry.colour);
    if (entry.dot) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(colour);
      painter.drawEllipse(QPointF(x + 0.5 * sample, y), 2.5 * lineScale, 2.5 * lineScale);
    } else {
      painter.setPen(QPen(colour, 3.0 * lineScale));
      painter.drawLine(QPointF(x, y), QPointF(x + sample - 0.5 * em, y));
    }
    painter.setPen(Qt::black);
    painter.drawText(QRectF(x + sample, y - 0.5 * em, legendText + em, em), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(entry.text));
    y += 1.4 * em;
  }
  painter.restore();
}

QImage renderGraph(const GraphFigure& figure, const GraphExportSize& size) {
  QImage image(size.pixels(), QImage::Format_ARGB32);
  // An inch is 0.0254 metres, so 300 dpi gives 11811 dots per metre, which is recorded in the
  // image.
  const int dotsPerMetre = static_cast<int>(size.dpi / 0.0254 + 0.5);
  image.setDotsPerMeterX(dotsPerMetre);
  image.setDotsPerMeterY(dotsPerMetre);
  image.fill(Qt::white);
  QPainter painter(&image);
  paintGraph(painter, QRectF(QPointF(0, 0), QSizeF(image.size())), figure);
  return image;
}

namespace {

// SVG output is not clipped (Qt's generator ignores the painter's clip): what lies outside the
// plot's 0..1000 square is left out instead.
GraphFigure insidePlot(GraphFigure figure) {
  // A primitive with any coordinate outside 0..1000 is dropped whole instead of being cut at the
  // edge.
  const auto inside = [](double v) { return v >= 0.0 && v <= 1000.0; };
  std::erase_if(figure.items, [&](const PlotPrimitive& p) {
    return !inside(p.x1) || !inside(p.y1) || !inside(p.x2) || !inside(p.y2);
  });
  return figure;
}

}  // namespace

bool exportGraph(const GraphFigure& figure, const QString& path, const GraphExportSize& size, QString& error) {
  // Returns false with `error` set for an unknown suffix, a file that does not open, a painter
  // that cannot begin or end, or a failed commit.
  const GraphFormat format = graphFormatOf(path);
  if (format == GraphFormat::kUnknown) {
    error = QStringLiteral("unknown file type");
    return false;
  }
  // QSaveFile writes to a temporary file; cancelWriting discards it, and only commit replaces the
  // target.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    error = file.errorString();
    return false;
  }
  const QSize pixels = size.pixels();
  bool painted = true;
  switch (format) {
    case GraphFormat::kPng:
      painted = renderGraph(figure, size).save(&file, "PNG");
      break;
    case GraphFormat::kSvg: {
      QSvgGenerator svg;
      svg.setOutputDevice(&file);
      // The size and the view box are both the pixel size, so one painted unit is one SVG unit.
      svg.setSize(pixels);
      svg.setViewBox(QRect(QPoint(0, 0), pixels));
      svg.setResolution(size.dpi);
      svg.setTitle(QString::fromStdString(figure.xTitle.text));
      QPainter painter;
      painted = painter.begin(&svg);
      if (painted) {
        paintGraph(painter, QRectF(QPointF(0, 0), QSizeF(pixels)), insidePlot(figure));
        painted = painter.end();
      }
      break;
    }
    case GraphFormat::kPdf: {
      QPdfWriter pdf(&file);
      pdf.setResolution(size.dpi);
      // The page has the requested size in inches and no margins; the painted area is the writer's
      // device size at that resolution.
      pdf.setPageSize(QPageSize(QSizeF(size.widthInches, size.heightInches), QPageSize::Inch));
      pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
      pdf.setCreator(QStringLiteral("talvorgui"));
      QPainter painter;
      painted = painter.begin(&pdf);
      if (painted) {
        paintGraph(painter, QRectF(QPointF(0, 0), QSizeF(pdf.width(), pdf.height())), figure);
        painted = painter.end();
      }
      break;
    }
    case GraphFormat::kUnknown:
      break;
  }
  if (!painted) {
    file.cancelWriting();
    error = QStringLiteral("the picture could not be drawn");
    return false;
  }
  if (!file.commit()) {
    error = file.errorString();
    return false;
  }
  return true;
}

}  // namespace talvorgui
