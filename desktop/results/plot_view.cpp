#include "results/plot_view.h"

#include <QPainter>

namespace talvorgui {

PlotView::PlotView(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
}

void PlotView::setItems(std::vector<PlotPrimitive> items) {
  items_ = std::move(items);
  update();
}

void PlotView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double sx = width() / 1000.0;
  const double sy = height() / 1000.0;
  const auto at = [&](double x, double y) { return QPointF(x * sx, height() - y * sy); };
  QFont font = painter.font();
  font.setPointSizeF(6.5);
  painter.setFont(font);
  for (const PlotPrimitive& item : items_) {
    const QColor colour(item.colour.red, item.colour.green, item.colour.blue);
    switch (item.kind) {
      case PrimitiveKind::kLine:
        painter.setPen(QPen(colour, item.width, item.dashed ? Qt::DashLine : Qt::SolidLine));
        painter.drawLine(at(item.x1, item.y1), at(item.x2, item.y2));
        break;
      case PrimitiveKind::kDot:
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(at(item.x1, item.y1), item.width * 0.9, item.width * 0.9);
        break;
      case PrimitiveKind::kText: {
        painter.setPen(colour);
        const QPointF topLeft = at(item.x1, item.y1);
        painter.drawText(QPointF(topLeft.x(), topLeft.y() + painter.fontMetrics().ascent()),
                         QString::fromStdString(item.text));
        break;
      }
    }
  }
}

}  // namespace talvorgui
