/*
 * A white-backed widget that keeps a list of plot primitives; setItems schedules a repaint, and
 * paintEvent draws the list through paintPrimitives with a 6.5-point font.
 */
#include "results/plot_view.h"

#include <QPainter>

#include "results/plot_painter.h"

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
  QFont font = painter.font();
  font.setPointSizeF(6.5);
  paintPrimitives(painter, QRectF(rect()), items_, font);
}

}  // namespace talvorgui
