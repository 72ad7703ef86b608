#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "project/project_model.h"
#include "results/fit_plot.h"
#include "results/graph_figure.h"

class QCheckBox;
class QFrame;
class QLabel;

namespace talvorgui {

class PlotView;
class UserDialogs;

// form2, "Graph of Experimental Fit": the picture PicGraph and a legend with one three-state
// selection box per experiment (selected, not selected, grey for an absent experiment). Every
// change of a box draws again from the files; the window keeps no data between drawings.
class FitGraphWindow : public QWidget {
  Q_OBJECT
 public:
  FitGraphWindow(const ProjectModel& project, std::function<QString()> answerFilePath, UserDialogs& dialogs,
                 QWidget* parent = nullptr);

  // Opens with experiments 1..Nexp selected and draws once.
  void open();
  // cmdDraw: reads the files and draws the selected experiments.
  void draw();
  const PlotView* picture() const { return picGraph_; }
  // The picture as it is exported: the same drawing with axis titles and a legend.
  GraphFigure figure() const;

 private:
  bool readPoints(FitPlotData& data);

  const ProjectModel& project_;
  std::function<QString()> answerFilePath_;
  UserDialogs& dialogs_;
  PlotView* picGraph_ = nullptr;
  QLabel* lblwarning_ = nullptr;
  std::array<QCheckBox*, kMaxExperiments> chGraphE_{};
  std::array<QFrame*, kMaxExperiments> line1_{};
  bool drawing_ = false;
};

}  // namespace talvorgui
