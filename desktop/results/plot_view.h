#pragma once

#include <QWidget>
#include <vector>

#include "results/plot_primitives.h"

namespace talvorgui {

// A picture that paints a list of plot primitives, scaled from the 0..1000 plot coordinates to
// its pixels (y upwards), on a white background; it repaints the list whenever asked.
class PlotView : public QWidget {
  Q_OBJECT
 public:
  explicit PlotView(QWidget* parent = nullptr);

  void setItems(std::vector<PlotPrimitive> items);
  void clear() { setItems({}); }
  const std::vector<PlotPrimitive>& items() const { return items_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<PlotPrimitive> items_;
};

}  // namespace talvorgui
