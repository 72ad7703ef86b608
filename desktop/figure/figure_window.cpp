/*
 * Shows either the data-and-model figure or one of the chi-square profiles at its print
 * proportions, beside controls for size, lower panel, sigma units and each experiment's visibility
 * and legend text. Every control change calls rebuild, which copies the controls into options_,
 * replaces the plot with a newly built QCustomPlot and resizes the window around it. Export goes
 * through exportTo, which uses the current figure choice and the options_ left by the last
 * rebuild; the constructor runs rebuild once so these are always set.
 */
#include "figure/figure_window.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "core/user_dialogs.h"
#include "results/fit_to_screen.h"

namespace talvorgui {

namespace {

// The screen shows the print size enlarged: one point becomes this many pixels.
constexpr double kScreenScale = 2.0;

}  // namespace

FigureWindow::FigureWindow(FigureData data, std::vector<ProfileFigure> profiles, UserDialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), data_(std::move(data)), profiles_(std::move(profiles)), dialogs_(dialogs) {
  setObjectName(QStringLiteral("frmfigure"));
  setWindowTitle(QStringLiteral("Figure"));
  setAttribute(Qt::WA_DeleteOnClose);

  // Item 0 of this box is the data figure and item k+1 is profiles_[k]; rebuild and exportTo
  // subtract one from the index to find the profile. With no profiles the box is disabled and
  // stays at the data figure.
  figure_ = new QComboBox;
  figure_->setObjectName(QStringLiteral("cmbfigureprofile"));
  figure_->addItem(QStringLiteral("Data and model"));
  for (const ProfileFigure& profile : profiles_)
    figure_->addItem(QStringLiteral("χ² profile, logic # %1").arg(profile.logic));
  figure_->setEnabled(!profiles_.empty());
  size_ = new QComboBox;
  size_->setObjectName(QStringLiteral("cmbfiguresize"));
  size_->addItems({QStringLiteral("One column (85 mm)"), QStringLiteral("Two columns (170 mm)")});
  panel_ = new QComboBox;
  panel_->setObjectName(QStringLiteral("cmbfigurepanel"));
  panel_->addItems({QStringLiteral("Residuals"), QStringLiteral("Species fractions")});
  sigma_ = new QCheckBox(QStringLiteral("Residuals in units of σ"));
  sigma_->setObjectName(QStringLiteral("chkfiguresigma"));
  auto* exportButton = new QPushButton(QStringLiteral("Export..."));
  exportButton->setObjectName(QStringLiteral("cmdfigureexport"));

  auto* experimentsBox = new QWidget;
  auto* experiments = new QGridLayout(experimentsBox);
  experiments->setContentsMargins(0, 0, 0, 0);
  // Rows are made in experiment order, so shown_[k] and labels_[k] belong to data_.experiments[k],
  // and rebuild walks all three by that same index.
  for (size_t k = 0; k < data_.experiments.size(); ++k) {
    const FigureExperiment& e = data_.experiments[k];
    auto* shown = new QCheckBox(QStringLiteral("Experiment %1").arg(e.number));
    shown->setObjectName(QStringLiteral("chkfigureexp_%1").arg(k + 1));
    // The box is ticked before its signal is connected, so this cannot call rebuild while
    // plotHolder_ is still null.
    shown->setChecked(true);
    auto* label = new QLineEdit(QString::fromStdString(e.label));
    label->setObjectName(QStringLiteral("txtfigurelabel_%1").arg(k + 1));
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("M")) * 14);
    experiments->addWidget(shown, static_cast<int>(k), 0);
    experiments->addWidget(label, static_cast<int>(k), 1);
    shown_.push_back(shown);
    labels_.push_back(label);
    connect(shown, &QCheckBox::toggled, this, &FigureWindow::rebuild);
    connect(label, &QLineEdit::editingFinished, this, &FigureWindow::rebuild);
  }

  auto* controls = new QVBoxLayout;
  controls->addWidget(new QLabel(QStringLiteral("Figure")));
  controls->addWidget(figure_);
  controls->addWidget(new QLabel(QStringLiteral("Size")));
  controls->addWidget(size_);
  controls->addWidget(new QLabel(QStringLiteral("Lower panel")));
  controls->addWidget(panel_);
  controls->addWidget(sigma_);
  controls->addWidget(new QLabel(QStringLiteral("Experiments and legend")));
  // A stretching empty row after the last experiment keeps the rows packed at the top.
  experiments->setRowStretch(static_cast<int>(data_.experiments.size()), 1);
  // Sixteen experiments' rows scroll rather than make the window taller than a small screen.
  auto* experimentsArea = new QScrollArea;
  experimentsArea->setObjectName(QStringLiteral("figureExperimentsScroll"));
  experimentsArea->setFrameShape(QFrame::NoFrame);
  experimentsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  experimentsArea->setWidgetResizable(true);
  experimentsArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  experimentsArea->setWidget(experimentsBox);
  // The scroll bar's width is added so that, once the rows scroll, the bar does not cover the
  // legend edits; horizontal scrolling is off, so nothing else makes that room.
  experimentsArea->setMinimumWidth(experimentsBox->sizeHint().width() +
                                   experimentsArea->verticalScrollBar()->sizeHint().width());
  controls->addWidget(experimentsArea);
  controls->addWidget(exportButton);
  controls->addStretch();

  // The figure keeps its print proportions; on a small screen it scrolls instead of pushing the
  // window past the screen's edge.
  plotArea_ = new QScrollArea;
  plotArea_->setObjectName(QStringLiteral("figureScroll"));
  plotArea_->setWidgetResizable(true);
  plotArea_->setFrameShape(QFrame::NoFrame);
  auto* holder = new QWidget;
  plotHolder_ = new QVBoxLayout(holder);
  plotHolder_->setContentsMargins(0, 0, 0, 0);
  plotArea_->setWidget(holder);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(plotArea_, 1);
  layout->addLayout(controls);

  connect(figure_, &QComboBox::currentIndexChanged, this, &FigureWindow::rebuild);
  connect(size_, &QComboBox::currentIndexChanged, this, &FigureWindow::rebuild);
  connect(panel_, &QComboBox::currentIndexChanged, this, &FigureWindow::rebuild);
  connect(sigma_, &QCheckBox::toggled, this, &FigureWindow::rebuild);
  connect(exportButton, &QPushButton::clicked, this, &FigureWindow::exportChosen);
  rebuild();
}

void FigureWindow::rebuild() {
  options_.size = size_->currentIndex() == 1 ? FigureSize::kDouble : FigureSize::kSingle;
  options_.panel = panel_->currentIndex() == 1 ? FigurePanel::kFractions : FigurePanel::kResiduals;
  options_.residualsInSigma = sigma_->isChecked();
  sigma_->setEnabled(options_.panel == FigurePanel::kResiduals);
  options_.experiments.clear();
  options_.labels.clear();
  for (size_t k = 0; k < data_.experiments.size(); ++k) {
    const int number = data_.experiments[k].number;
    if (shown_[k]->isChecked()) options_.experiments.push_back(number);
    // Legend texts are kept for unticked experiments too, keyed by experiment number rather than
    // position.
    options_.labels[number] = labels_[k]->text().toStdString();
  }
  // Nothing ticked draws nothing rather than everything.
  if (options_.experiments.empty()) options_.experiments.push_back(0);

  // The plot is made anew each time instead of cleared; deleting the old widget also takes it out
  // of plotHolder_. On the first call plot_ is null and the delete does nothing.
  delete plot_;
  plot_ = new QCustomPlot;
  plot_->setObjectName(QStringLiteral("figureplot"));
  // Index 0 gives -1, the data figure; index 2 gives profiles_[1].
  const int profile = figure_->currentIndex() - 1;
  if (profile >= 0) {
    const QSizeF points = figureSizeInPoints(FigureSize::kSingle);
    // A profile always has one column's width and 80% of that figure's height; the 85 mm width,
    // about 241 points, becomes about 482 pixels at kScreenScale 2.
    plot_->setFixedSize(QSizeF(points.width(), points.height() * 0.8).toSize() * kScreenScale);
    buildProfileFigure(*plot_, profiles_[static_cast<size_t>(profile)], kScreenScale);
  } else {
    const QSizeF points = figureSizeInPoints(options_.size);
    plot_->setFixedSize((points * kScreenScale).toSize());
    buildFigure(*plot_, data_, options_, kScreenScale);
  }
  plotHolder_->addWidget(plot_);
  // A widget added to a window that is already visible stays hidden until shown.
  plot_->show();
  plot_->replot();
  // Room for the whole figure beside the controls, as far as the screen allows.
  const int frame = 2 * plotArea_->frameWidth();
  const QMargins margins = layout()->contentsMargins();
  const QSize controls = layout()->itemAt(1)->sizeHint();
  const QSize whole(plot_->width() + frame + layout()->spacing() + controls.width() + margins.left() + margins.right(),
                    std::max(plot_->height() + frame, controls.height()) + margins.top() + margins.bottom());
  // resize sets WA_Resized, so only the first rebuild sets the exact size; later ones grow the
  // window for a larger figure but never shrink it, keeping any size the user enlarged.
  resize(testAttribute(Qt::WA_Resized) ? size().expandedTo(whole) : whole);
  fitToScreen(*this);
}

// options_ is not re-read here; every control calls rebuild, so it matches the screen. A profile
// export ignores options_. On failure the message naming the file is shown before returning false.
bool FigureWindow::exportTo(const QString& path) {
  QString error;
  const int profile = figure_->currentIndex() - 1;
  if (profile >= 0 ? exportProfileFigure(profiles_[static_cast<size_t>(profile)], path, error)
                   : exportFigure(data_, options_, path, error))
    return true;
  dialogs_.message(this, error);
  return false;
}

void FigureWindow::exportChosen() {
  const QString path = dialogs_.saveFile(
      this, QStringLiteral("PDF (*.pdf);;SVG (*.svg);;PNG, 600 dpi (*.png);;Plotted numbers (*.csv)"));
  // An empty path means the save dialog was cancelled. exportTo's result is dropped since it has
  // already shown any error.
  if (!path.isEmpty()) exportTo(path);
}

}  // namespace talvorgui
