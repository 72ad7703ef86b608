/*
 * Builds and drives the fit graph window: a picture on the left and, on the right, sixteen
 * coloured selection boxes on two tabs, a warning label, an export bar and a close button. open()
 * sets the boxes to match the project's experiment count and draws once. After that, every box
 * change calls draw(), which reads the points from disk again through readPoints(), passes them
 * with the selection to drawFitPlot and puts the resulting items in the picture. A fit reads one
 * .TMP file beside the answer file, while a simulation reads each experiment's own data file. The
 * drawing_ flag is raised around box changes made by the code, so that those changes do not start
 * drawings of their own.
 */
#include "results/fit_graph_window.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "core/text_file.h"
#include "core/user_dialogs.h"
#include "core/widget_names.h"
#include "results/fit_to_screen.h"
#include "results/graph_export_bar.h"
#include "results/plot_view.h"
#include "results/result_files.h"

namespace talvorgui {

FitGraphWindow::FitGraphWindow(const ProjectModel& project, std::function<QString()> answerFilePath,
                               UserDialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      project_(project),
      answerFilePath_(std::move(answerFilePath)),
      dialogs_(dialogs) {
  setObjectName(QStringLiteral("form2"));
  setWindowTitle(QStringLiteral("Graph of Experimental Fit"));
  // Closing, including through Close Window, deletes the window object rather than hiding it.
  setAttribute(Qt::WA_DeleteOnClose);
  picGraph_ = new PlotView;
  picGraph_->setObjectName(QStringLiteral("PicGraph"));
  picGraph_->setMinimumSize(640, 560);

  auto* tabs = new QTabWidget;
  tabs->setObjectName(QStringLiteral("sstabgraph"));
  for (int page = 0; page < 2; ++page) {
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);
    for (int i = 0; i < 8; ++i) {
      // Boxes are numbered 1..16 across the two pages; for example, page 1, row 3 gives e = 8 + 3
      // + 1 = 12, and every array slot is e - 1.
      const int e = 8 * page + i + 1;
      chGraphE_[e - 1] = new QCheckBox;
      chGraphE_[e - 1]->setObjectName(arrayName("chGraphE", e));
      line1_[e - 1] = new QFrame;
      line1_[e - 1]->setObjectName(arrayName("Line1", e));
      line1_[e - 1]->setFixedSize(30, 4);
      line1_[e - 1]->setAutoFillBackground(true);
      const PaletteColour c = legendColour(e);
      QPalette colours = line1_[e - 1]->palette();
      colours.setColor(QPalette::Window, QColor(c.red, c.green, c.blue));
      line1_[e - 1]->setPalette(colours);
      auto* caption = new QLabel(QStringLiteral("Exp %1").arg(e));
      caption->setObjectName(arrayName("lblGexp", e));
      grid->addWidget(chGraphE_[e - 1], i, 0);
      grid->addWidget(line1_[e - 1], i, 1);
      grid->addWidget(caption, i, 2);
      // Any change of state redraws, except while open() or draw() sets boxes themselves with
      // drawing_ raised.
      connect(chGraphE_[e - 1], &QCheckBox::stateChanged, this, [this] {
        if (!drawing_) draw();
      });
    }
    tabs->addTab(content, page == 0 ? QStringLiteral("Expt 1-8") : QStringLiteral("Expt 9-16"));
  }
  lblwarning_ = new QLabel(QStringLiteral("Expt 16 has same color as #1!"));
  lblwarning_->setObjectName(QStringLiteral("lblwarning"));
  lblwarning_->setStyleSheet(QStringLiteral("color: red"));
  lblwarning_->setWordWrap(true);
  auto* cmdclose = new QPushButton(QStringLiteral("Close Window"));
  cmdclose->setObjectName(QStringLiteral("cmdclose"));
  connect(cmdclose, &QPushButton::clicked, this, &QWidget::close);

  auto* legend = new QVBoxLayout;
  legend->addWidget(tabs);
  legend->addWidget(lblwarning_);
  legend->addStretch();
  // The export bar calls figure() when it exports, so it uses the boxes as they stand at that
  // moment.
  legend->addWidget(new GraphExportBar(
      picGraph_, [this] { return figure(); }, dialogs_));
  legend->addWidget(cmdclose);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(picGraph_, 1);
  layout->addLayout(legend);
}

void FitGraphWindow::open() {
  // drawing_ stops each box change below from starting a draw of its own; one draw follows at the
  // end.
  drawing_ = true;
  for (QCheckBox* box : chGraphE_) {
    // Every box starts grey and disabled; only experiments 1..Nexp are then enabled and selected.
    box->setCheckState(Qt::PartiallyChecked);
    box->setEnabled(false);
  }
  lblwarning_->hide();
  for (int e = 1; e <= project_.nexp; ++e) {
    chGraphE_[e - 1]->setEnabled(true);
    chGraphE_[e - 1]->setCheckState(Qt::Checked);
    // Grey is the state of an absent experiment only; a user toggles between the other two.
    chGraphE_[e - 1]->setTristate(false);
  }
  drawing_ = false;
  fitToScreen(*this);
  show();
  draw();
  // This is done after draw(), because draw() hides the label when it starts; with every
  // experiment slot in use, the label warns that experiment 16 shares experiment 1's colour.
  if (project_.nexp == kMaxExperiments) {
    lblwarning_->setText(QStringLiteral("Expt 16 has same color as #1!"));
    lblwarning_->show();
  }
}

GraphFigure FitGraphWindow::figure() const {
  std::vector<int> shown;
  // Only selected boxes among 1..Nexp go into the export; grey boxes above Nexp are never counted.
  for (int e = 1; e <= project_.nexp; ++e)
    if (chGraphE_[e - 1]->checkState() == Qt::Checked) shown.push_back(e);
  return fitGraphFigure(project_, picGraph_->items(), shown);
}

bool FitGraphWindow::readPoints(FitPlotData& data) {
  std::vector<std::string> lines;
  if (!project_.simulation) {
    const std::string base = answerFileBase(answerFilePath_().toStdString());
    // The .TMP name is the answer file's base name, matched ignoring case; readFitPlotData splits
    // that one file into experiments 1..Nexp.
    return readTextLines(existingIgnoringCase(base + ".TMP"), lines) && readFitPlotData(lines, project_.nexp, data);
  }
  // A simulation starts from empty data, and the first file that can't be read or parsed fails the
  // whole read.
  data = FitPlotData();
  for (int e = 1; e <= project_.nexp; ++e) {
    // The data file the last save found (a relative name belongs to the answer file's folder).
    const std::string path = e <= static_cast<int>(project_.dataCopies.size()) ? project_.dataCopies[e - 1].source
                                                                               : project_.experiments[e - 1].file.text;
    if (!readTextLines(path, lines) || !readSimulationPoints(lines, e, data)) return false;
  }
  return true;
}

void FitGraphWindow::draw() {
  // Without an answer file on disk nothing is drawn, and the picture keeps its previous items.
  if (!QFileInfo::exists(answerFilePath_())) return;
  // The label is hidden first, so only a warning from this drawing shows.
  lblwarning_->hide();
  FitPlotData data;
  FitPlotRequest request;
  request.nexp = project_.nexp;
  request.simulation = project_.simulation;
  for (int e = 1; e <= project_.nexp; ++e) {
    request.types[e - 1] = project_.experiments[e - 1].type;
    request.selected[e - 1] = chGraphE_[e - 1]->checkState() == Qt::Checked;
  }
  FitPlotDrawing drawing;
  // A failed read still replaces the picture and leads to the fatal error message below.
  if (!readPoints(data)) {
    drawing.status = FitPlotDrawing::kFailed;
  } else {
    drawing = drawFitPlot(data, request);
  }
  // Clearing every box is undone: experiments 1..Nexp are selected again under drawing_ and a
  // second draw runs, so clearing the last checked box of 3 experiments redraws all 3.
  if (drawing.status == FitPlotDrawing::kNoneSelected) {
    drawing_ = true;
    for (int e = 1; e <= project_.nexp; ++e) chGraphE_[e - 1]->setCheckState(Qt::Checked);
    drawing_ = false;
    draw();
    return;
  }
  // The picture takes whatever items the drawing holds, including the items added before a failure
  // part-way through.
  picGraph_->setItems(std::move(drawing.items));
  if (!drawing.warning.empty()) {
    lblwarning_->setText(QString::fromStdString(drawing.warning));
    lblwarning_->show();
  }
  if (drawing.status == FitPlotDrawing::kFailed)
    dialogs_.message(this, QStringLiteral("Fatal Error when graphing data. Is there a point x=0? Close window. Take a "
                                          "look at *.tmp and experiment data file"));
}

}  // namespace talvorgui
