/*
 * Builds the Monte Carlo and multistart window and drives its runs. Each button fills a KernelCall
 * and hands it to run, which prepares the kernel folder and starts the call through the shared
 * RunProgress. When RunProgress reports a finished run, only one this window started (waiting_) is
 * taken. Its report is cut out of the kernel output and shown, and after Monte Carlo the samples
 * in t.mc are read into samples_. The two combo boxes index samples_, and redraw rebuilds both
 * plots from it; the export bars call the same figure builders, so an export shows the current
 * selection.
 */
#include "results/refit_window.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <sstream>

#include "core/kernel_library.h"
#include "core/user_dialogs.h"
#include "project/named_button.h"
#include "project/run_progress.h"
#include "project/session.h"
#include "results/graph_export_bar.h"
#include "results/plot_view.h"

namespace talvorgui {
namespace {

// Classes per histogram; with the default 1000 samples about 33 fall in a class on average.
constexpr int kHistogramBins = 30;

// The range is set before the value because setValue clamps to the current range, and QSpinBox
// starts at 0 to 99: a default of 1000 set first would become 99.
QSpinBox* spin(const char* name, int low, int high, int value) {
  auto* s = new QSpinBox;
  s->setObjectName(QString::fromLatin1(name));
  s->setRange(low, high);
  s->setValue(value);
  return s;
}

}  // namespace

// Keeps every line from the first line that opens a Monte Carlo or multistart report up to, but
// not including, the first batch or return line after it. Graphics and convergence lines are
// dropped, and kept lines are trimmed. Output without an opening line gives an empty string.
QString refitReport(const std::string& output) {
  std::istringstream in(output);
  QStringList lines;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    // Drops a carriage return so that output with CRLF endings matches and shows no stray
    // character.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The opening line itself is kept, because this test comes before the skip. Once set, inside
    // stays set, so a second opening line is simply kept.
    if (line.find("Monte Carlo intervals (") != std::string::npos ||
        line.find("Multistart: fits from") != std::string::npos)
      inside = true;
    if (!inside) continue;
    // End markers count only once inside, so a batch line before the report does not stop the
    // scan.
    if (line.find("Batch run #") != std::string::npos || line.find("Return from global KERNEL") != std::string::npos)
      break;
    if (line.find("Saving graphics file") != std::string::npos || line.find("Fit converged") != std::string::npos)
      continue;
    lines << QString::fromStdString(line).trimmed();
  }
  return lines.join(u'\n');
}

RefitWindow::RefitWindow(Session& session, UserDialogs& dialogs, RunProgress& runs, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), dialogs_(dialogs), runs_(runs) {
  // RunProgress is shared with other windows, so this slot sees their runs too; finished filters
  // them out with waiting_.
  connect(&runs_, &RunProgress::finished, this, &RefitWindow::finished);
  setObjectName(QStringLiteral("frmRefits"));
  setWindowTitle(QStringLiteral("Monte Carlo and multistart"));
  txtSamples_ = spin("txtSamples", 1, 259200, 1000);
  txtSeed_ = spin("txtSeed", 1, 2147483647, 1);
  comboMethod_ = new QComboBox;
  comboMethod_->setObjectName(QStringLiteral("comboMethod"));
  comboMethod_->addItems({QStringLiteral("parametric"), QStringLiteral("residuals")});
  txtStarts_ = spin("txtStarts", 1, 100000, 32);
  auto* cmdMonteCarlo = namedButton("cmdMonteCarlo", "Run Monte Carlo");
  auto* cmdMultistart = namedButton("cmdMultistart", "Search for better minima");
  lblRefitReport_ = new QLabel;
  lblRefitReport_->setObjectName(QStringLiteral("lblRefitReport"));
  lblRefitReport_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblRefitReport_->setFont(QFont(QStringLiteral("monospace")));
  // Eight text lines high, so the report area keeps its place while it is empty.
  lblRefitReport_->setMinimumHeight(8 * lblRefitReport_->fontMetrics().lineSpacing());
  lblRefitReport_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  comboX_ = new QComboBox;
  comboX_->setObjectName(QStringLiteral("comboX"));
  comboY_ = new QComboBox;
  comboY_->setObjectName(QStringLiteral("comboY"));
  picHistogram_ = new PlotView;
  picHistogram_->setObjectName(QStringLiteral("picHistogram"));
  picHistogram_->setMinimumSize(360, 300);
  picScatter_ = new PlotView;
  picScatter_->setObjectName(QStringLiteral("picScatter"));
  picScatter_->setMinimumSize(360, 300);

  auto* settings = new QGridLayout;
  settings->addWidget(new QLabel(QStringLiteral("Samples:")), 0, 0);
  settings->addWidget(txtSamples_, 0, 1);
  settings->addWidget(new QLabel(QStringLiteral("Method:")), 0, 2);
  settings->addWidget(comboMethod_, 0, 3);
  settings->addWidget(cmdMonteCarlo, 0, 4);
  settings->addWidget(new QLabel(QStringLiteral("Starts:")), 1, 0);
  settings->addWidget(txtStarts_, 1, 1);
  settings->addWidget(new QLabel(QStringLiteral("Seed:")), 1, 2);
  settings->addWidget(txtSeed_, 1, 3);
  settings->addWidget(cmdMultistart, 1, 4);
  settings->setColumnStretch(5, 1);
  auto* choice = new QHBoxLayout;
  choice->addWidget(new QLabel(QStringLiteral("Parameter:")));
  choice->addWidget(comboX_);
  choice->addWidget(new QLabel(QStringLiteral("against:")));
  choice->addWidget(comboY_);
  choice->addStretch();
  auto* histogram = new QVBoxLayout;
  histogram->addWidget(picHistogram_, 1);
  // The lambda builds the figure when the export is made, from whatever pair is selected then.
  histogram->addWidget(new GraphExportBar(
      picHistogram_, [this] { return histogramFigure(); }, dialogs_));
  auto* scatter = new QVBoxLayout;
  scatter->addWidget(picScatter_, 1);
  scatter->addWidget(new GraphExportBar(
      picScatter_, [this] { return scatterFigure(); }, dialogs_));
  auto* plots = new QHBoxLayout;
  plots->addLayout(histogram, 1);
  plots->addLayout(scatter, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(settings);
  layout->addWidget(lblRefitReport_);
  layout->addLayout(choice);
  layout->addLayout(plots, 1);
  resize(900, 720);

  connect(cmdMonteCarlo, &QPushButton::clicked, this, &RefitWindow::runMonteCarlo);
  connect(cmdMultistart, &QPushButton::clicked, this, &RefitWindow::runMultistart);
  // Either combo redraws both plots, since the histogram follows X and the scatter follows both X
  // and Y.
  connect(comboX_, &QComboBox::currentIndexChanged, this, &RefitWindow::redraw);
  connect(comboY_, &QComboBox::currentIndexChanged, this, &RefitWindow::redraw);
}

void RefitWindow::runMonteCarlo() {
  KernelCall call;
  call.refits = KernelCall::Refits::kMonteCarlo;
  call.refitCount = txtSamples_->value();
  call.refitSeed = txtSeed_->value();
  // The combo index is passed as it is, so the item order (parametric, then residuals) decides the
  // values 0 and 1 the kernel receives.
  call.refitMethod = comboMethod_->currentIndex();
  run(call, QStringLiteral("Monte Carlo refits"));
}

// Uses the Starts box as the count and shares the seed box with Monte Carlo. The method stays at
// the KernelCall default.
void RefitWindow::runMultistart() {
  KernelCall call;
  call.refits = KernelCall::Refits::kMultistart;
  call.refitCount = txtStarts_->value();
  call.refitSeed = txtSeed_->value();
  run(call, QStringLiteral("Search for better minima"));
}

// Both failures end with a message and leave waiting_ as it was, so the window still ignores a
// finished signal that is not its own.
void RefitWindow::run(KernelCall call, const QString& title) {
  const QString folder = session_.applicationFolder();
  const KernelFolders folders{folder.toStdString(), session_.kernelFolder().toStdString(),
                              (folder + u'/' + QString::fromLatin1(KernelLibrary::fileName())).toStdString()};
  if (!runs_.runner().prepare(folders, false, {"t.mc"})) {
    dialogs_.message(this, QStringLiteral("The settings table nosim.tbl cannot be copied to global.tbl in ") +
                               session_.kernelFolder());
    return;
  }
  if (!runs_.start(folders, call, title)) {
    dialogs_.message(this, QStringLiteral("Another run is still going; start this one when it has ended."));
    return;
  }
  waiting_ = true;
  // Remembers whether finished should read t.mc; a multistart run leaves the samples and plots as
  // they were.
  samplesAfter_ = call.refits == KernelCall::Refits::kMonteCarlo;
}

void RefitWindow::finished(const ProgressRun& run) {
  if (!waiting_) return;  // another window's run
  // Cleared first, so each run is handled once. A run that did not complete shows only its message
  // and keeps the earlier samples.
  waiting_ = false;
  if (!run.outcome.done()) {
    lblRefitReport_->setText(QString::fromStdString(run.outcome.message));
    return;
  }
  QString report = refitReport(run.outcome.output);
  // The kernel's error text goes under the report, so warnings stay visible beside the intervals.
  if (!run.outcome.errors.empty()) report += u'\n' + QString::fromStdString(run.outcome.errors).trimmed();
  lblRefitReport_->setText(report);
  if (samplesAfter_) showSamples();
}

bool RefitWindow::showSamples() {
  std::string error;
  const std::filesystem::path path = std::filesystem::path(session_.applicationFolder().toStdString()) / "t.mc";
  // On failure samples_ is emptied but the combos keep their items. The figure builders check
  // indices against samples_.values, so they return empty figures until the next read.
  if (!readRefitSamples(path, samples_, error)) {
    samples_ = RefitSamples{};
    lblRefitReport_->setText(lblRefitReport_->text() + u'\n' + QString::fromStdString(error));
    picHistogram_->clear();
    picScatter_->clear();
    return false;
  }
  // Blocks the combos' signals while they are refilled, so clearing and adding items cause no
  // redraw each; one redraw follows at the end.
  const QSignalBlocker blockX(comboX_), blockY(comboY_);
  comboX_->clear();
  comboY_->clear();
  for (size_t j = 0; j < samples_.logic.size(); ++j) {
    comboX_->addItem(parameterName(static_cast<int>(j)));
    comboY_->addItem(parameterName(static_cast<int>(j)));
  }
  comboX_->setCurrentIndex(0);
  // Y starts on the second parameter so the scatter shows two different ones. With a single
  // parameter both combos show it. With none, both combos are empty at index -1, which the
  // builders reject.
  comboY_->setCurrentIndex(samples_.logic.size() > 1 ? 1 : 0);
  redraw();
  return true;
}

QString RefitWindow::parameterName(int index) const {
  // Logic number 7 gives "logic # 7".
  return QStringLiteral("logic # %1").arg(samples_.logic.at(static_cast<size_t>(index)));
}

void RefitWindow::redraw() {
  picHistogram_->setItems(histogramFigure().items);
  picScatter_->setItems(scatterFigure().items);
}

GraphFigure RefitWindow::histogramFigure() const {
  GraphFigure figure;
  const int x = comboX_->currentIndex();
  // An empty figure when nothing valid is selected, for example index -1 after the combos were
  // cleared.
  if (x < 0 || x >= static_cast<int>(samples_.values.size())) return figure;
  const std::string name = parameterName(x).toStdString();
  figure.items = histogramPrimitives(samples_.values[static_cast<size_t>(x)], kHistogramBins,
                                     name + ": median and 68.3 % interval in red");
  figure.xTitle = {name, 80.0, 980.0};
  figure.yTitles = {{"Samples", 90.0, 900.0}};
  return figure;
}

GraphFigure RefitWindow::scatterFigure() const {
  GraphFigure figure;
  const int x = comboX_->currentIndex(), y = comboY_->currentIndex();
  // Both indices must be valid. X and Y may be the same parameter, which puts every dot on the
  // diagonal.
  if (x < 0 || y < 0 || x >= static_cast<int>(samples_.values.size()) || y >= static_cast<int>(samples_.values.size()))
    return figure;
  const std::string xName = parameterName(x).toStdString(), yName = parameterName(y).toStdString();
  figure.items = scatterPrimitives(samples_.values[static_cast<size_t>(x)], samples_.values[static_cast<size_t>(y)],
                                   yName + " against " + xName);
  figure.xTitle = {xName, 80.0, 980.0};
  figure.yTitles = {{yName, 90.0, 900.0}};
  return figure;
}

}  // namespace talvorgui
