#pragma once

#include <QWidget>
#include <functional>

#include "results/graph_export.h"

class QSpinBox;

namespace talvorgui {

class UserDialogs;

// "Save graph as..." (PNG, SVG or PDF at the chosen resolution) and "Copy to clipboard" for one
// picture, as buttons and as the picture's context menu. The figure is asked for when needed,
// so it is always the one the picture shows.
class GraphExportBar : public QWidget {
  Q_OBJECT
 public:
  GraphExportBar(QWidget* picture, std::function<GraphFigure()> figure, UserDialogs& dialogs,
                 QWidget* parent = nullptr);

  GraphExportSize exportSize() const;
  // Asks for a file through the dialogs interface and writes the graph there.
  void saveAs();
  void copyToClipboard();

 private:
  QWidget* picture_;
  std::function<GraphFigure()> figure_;
  UserDialogs& dialogs_;
  QSpinBox* dpi_ = nullptr;
};

// The file types offered by "Save graph as...".
QString graphFileFilter();

}  // namespace talvorgui
