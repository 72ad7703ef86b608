/*
 * Scales 0..1000 plot coordinates onto a device rectangle with y flipped, and draws each primitive
 * as a line, a filled circle or text. The painter's state is saved first and restored at the end,
 * so pen, brush, font and clip do not leak to the caller.
 */
#include "results/plot_painter.h"

#include <QFontMetricsF>
#include <QPainter>

namespace talvorgui {

void paintPrimitives(QPainter& painter, const QRectF& area, const std::vector<PlotPrimitive>& items, const QFont& font,
                     double lineScale) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Ticks of the later decades of a log axis lie beyond the right edge; like the window, the
  // picture ends at its edge.
  painter.setClipRect(area, Qt::IntersectClip);
  // For example, an 800 by 600 area at the origin maps plot point (500, 250) to (400, 450).
  const double sx = area.width() / 1000.0;
  const double sy = area.height() / 1000.0;
  const auto at = [&](double x, double y) { return QPointF(area.left() + x * sx, area.bottom() - y * sy); };
  painter.setFont(font);
  // The ascent is measured on the painter's device, so it matches that device's resolution. Adding
  // it moves a text's stored top-left corner down to the baseline that drawText expects.
  const double ascent = QFontMetricsF(font, painter.device()).ascent();
  for (const PlotPrimitive& item : items) {
    const QColor colour(item.colour.red, item.colour.green, item.colour.blue);
    switch (item.kind) {
      case PrimitiveKind::kLine:
        painter.setPen(QPen(colour, item.width * lineScale, item.dashed ? Qt::DashLine : Qt::SolidLine));
        painter.drawLine(at(item.x1, item.y1), at(item.x2, item.y2));
        break;
      case PrimitiveKind::kDot:
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        // The radius is 0.9 of the width, so a size-3 dot at lineScale 1 has radius 2.7.
        painter.drawEllipse(at(item.x1, item.y1), item.width * 0.9 * lineScale, item.width * 0.9 * lineScale);
        break;
      case PrimitiveKind::kText: {
        painter.setPen(colour);
        const QPointF topLeft = at(item.x1, item.y1);
        painter.drawText(QPointF(topLeft.x(), topLeft.y() + ascent), QString::fromStdString(item.text));
        break;
      }
    }
  }
  painter.restore();
}

}  // namespace talvorgui
