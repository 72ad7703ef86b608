#pragma once
// The Figure window: the print figure of the results beside the saved answer file, with its
// choices (column size, lower panel, residuals in units of sigma, experiments and their legend
// texts) and its export to PDF, SVG, PNG and CSV.

#include <QWidget>
#include <vector>

#include "figure/figure_data.h"
#include "figure/figure_plot.h"

class QCheckBox;
class QComboBox;
class QCustomPlot;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace talvorgui {

class UserDialogs;

class FigureWindow : public QWidget {
  Q_OBJECT
 public:
  // `profiles`: the chi-square profiles of the last confidence scan, when there was one.
  FigureWindow(FigureData data, std::vector<ProfileFigure> profiles, UserDialogs& dialogs, QWidget* parent = nullptr);

  const FigureOptions& options() const { return options_; }
  // Writes the figure to `path` by its suffix; a failure is reported through the dialogs.
  bool exportTo(const QString& path);

 private:
  void rebuild();
  void exportChosen();

  FigureData data_;
  std::vector<ProfileFigure> profiles_;
  QComboBox* figure_ = nullptr;
  UserDialogs& dialogs_;
  FigureOptions options_;
  QComboBox* size_ = nullptr;
  QComboBox* panel_ = nullptr;
  QCheckBox* sigma_ = nullptr;
  std::vector<QCheckBox*> shown_;
  std::vector<QLineEdit*> labels_;
  QScrollArea* plotArea_ = nullptr;
  QVBoxLayout* plotHolder_ = nullptr;
  QCustomPlot* plot_ = nullptr;
};

}  // namespace talvorgui
