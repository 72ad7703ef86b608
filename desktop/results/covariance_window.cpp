/*
 * A top-level window that sets up a confidence scan over up to kMaxScanned fitted parameters, runs
 * it in the kernel and shows the result. The setup grid only mirrors the session's ScanSetup:
 * edits go through session_.editScanSetup and come back through Session::changed to showSetup,
 * which redraws the cells from the session. open() prepares the window: it may rebuild the master
 * table, fills the parameter list, turns simulation off, prepares the runner and drops chosen
 * parameters that the model no longer has. analyze() turns the setup into ranges and logic numbers
 * and starts a run. scanFinished reads t.json and t.lim for the outcome and the failed points, and
 * showScanned reads t.con, t.lim and t.cov to draw one scanned parameter's plot, limits and
 * covariance table. A new results generation clears everything shown.
 */
#include "results/covariance_window.h"

#include <cmath>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "core/fixed_column.h"
#include "core/format_pattern.h"
#include "core/text_file.h"
#include "core/user_dialogs.h"
#include "project/session.h"
#include "results/fit_summary_reader.h"
#include "results/fit_to_screen.h"
#include "results/graph_export_bar.h"
#include "results/plot_view.h"

namespace talvorgui {

namespace {

// Row 0 shows the recovered value, row 1 holds the chosen parameter (edited by the combo), and
// rows 2 to 4 hold the bounds and step that analyze reads.
const char* const kRowCaptions[kSetupRows] = {
    "Recovered Value:", "Fitting param:", "Lower Bound:", "Upper Bound:", "Delta Increment:"};
constexpr int kParameterColumnPixels = 2600 / 15;
constexpr int kCaptionColumnPixels = 1500 / 15;
constexpr int kChoiceRowPixels = 400 / 15;
constexpr int kScanColumnPixels = 1500 / 15;

QLabel* label(const char* name, const char* caption) {
  auto* l = new QLabel(QString::fromLatin1(caption));
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

// A 30x3 filled bar that serves as the legend swatch beside the 0.67 (blue) and 0.9772 (green)
// labels.
QFrame* legendLine(const QColor& colour) {
  auto* line = new QFrame;
  line->setFixedSize(30, 3);
  line->setAutoFillBackground(true);
  QPalette p = line->palette();
  p.setColor(QPalette::Window, colour);
  line->setPalette(p);
  return line;
}

}  // namespace

// Records the current results generation, so that only a later change of results clears a scan
// already shown.
CovarianceWindow::CovarianceWindow(Session& session, const MasterTable& results, UserDialogs& dialogs,
                                   RunProgress& runs, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), results_(results), dialogs_(dialogs), runs_(runs) {
  setObjectName(QStringLiteral("Form8"));
  setWindowTitle(QStringLiteral("Covariance"));
  txtfitparm_ = new QLineEdit(QStringLiteral("1"));
  txtfitparm_->setObjectName(QStringLiteral("txtfitparm"));
  setup_ = new QTableWidget(kSetupRows, 2);
  setup_->setObjectName(QStringLiteral("mshflexgrid3"));
  setup_->horizontalHeader()->hide();
  setup_->verticalHeader()->hide();
  setup_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  setup_->setSelectionMode(QAbstractItemView::SingleSelection);
  setup_->setFixedHeight(150);
  // The filters let a printable key open the editor on the setup grid, and let Escape, Enter and
  // the arrow keys steer the editor.
  setup_->installEventFilter(this);
  // Both editors are children of the grid's viewport and are placed over a cell with setGeometry,
  // so they float on the grid outside the layout.
  comboFitP_ = new QComboBox(setup_->viewport());
  comboFitP_->setObjectName(QStringLiteral("ComboFitP"));
  comboFitP_->setFixedWidth(3500 / 15);
  comboFitP_->hide();
  mskinput_ = new QLineEdit(setup_->viewport());
  mskinput_->setObjectName(QStringLiteral("mskinput"));
  mskinput_->hide();
  mskinput_->installEventFilter(this);
  auto* cmdcov = new QPushButton(QStringLiteral("Analyze"));
  cmdcov->setObjectName(QStringLiteral("cmdcov"));
  auto* cmdexit = new QPushButton(QStringLiteral("Close"));
  cmdexit->setObjectName(QStringLiteral("cmdexit"));
  txtcalculating_ = new QLineEdit;
  txtcalculating_->setObjectName(QStringLiteral("txtcalculating"));
  txtcalculating_->setReadOnly(true);
  comboNfitplot_ = new QComboBox;
  comboNfitplot_->setObjectName(QStringLiteral("comboNfitplot"));
  // Entry i stands for scanned parameter i + 1, as the activated handler and figure() assume.
  for (int i = 1; i <= kMaxScanned; ++i) comboNfitplot_->addItem(QString::number(i));
  comboNfitplot_->setPlaceholderText(QStringLiteral(" Plot Var"));
  // No entry is selected until a scan finishes.
  comboNfitplot_->setCurrentIndex(-1);
  picgraph1_ = new PlotView;
  picgraph1_->setObjectName(QStringLiteral("picgraph1"));
  // Low enough that the window fits 720 logical pixels (1080 at a scale of 1.5); it grows with
  // the window.
  picgraph1_->setMinimumSize(420, 220);
  lbl67val_ = label("lbl67val", "");
  lbl97val_ = label("lbl97val", "");
  lbl67val_->setMinimumWidth(90);
  lbl97val_->setMinimumWidth(90);
  covariance_ = new QTableWidget;
  covariance_->setObjectName(QStringLiteral("MSHFlexGrid4"));
  covariance_->horizontalHeader()->hide();
  covariance_->verticalHeader()->hide();
  covariance_->setEditTriggers(QAbstractItemView::NoEditTriggers);

  auto* top = new QHBoxLayout;
  top->addWidget(label("lblparm", "Number of parameters:"));
  top->addWidget(txtfitparm_);
  top->addWidget(cmdcov);
  top->addWidget(txtcalculating_, 1);
  top->addWidget(cmdexit);
  auto* levels = new QGridLayout;
  levels->addWidget(label("lblplot", "Choose fit parm:"), 0, 0);
  levels->addWidget(comboNfitplot_, 0, 1);
  levels->addWidget(label("lblcon", "Conf. chisquare:"), 1, 0);
  levels->addWidget(legendLine(Qt::blue), 2, 0);
  levels->addWidget(label("lbl67", "0.67"), 2, 1);
  levels->addWidget(lbl67val_, 2, 2);
  levels->addWidget(legendLine(Qt::green), 3, 0);
  levels->addWidget(label("lbl9772", "0.9772"), 3, 1);
  levels->addWidget(lbl97val_, 3, 2);
  levels->setRowStretch(4, 1);
  lblLimits_ = label("lblLimits", "");
  lblLimits_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Room for the heading and the six levels, so the plot does not jump when the limits arrive.
  lblLimits_->setMinimumHeight(7 * lblLimits_->fontMetrics().lineSpacing());
  auto* plotAndLimits = new QVBoxLayout;
  plotAndLimits->addWidget(picgraph1_, 1);
  plotAndLimits->addWidget(lblLimits_);
  auto* middle = new QHBoxLayout;
  plotAndLimits->addWidget(new GraphExportBar(
      picgraph1_, [this] { return figure(); }, dialogs_));
  middle->addLayout(plotAndLimits, 1);
  middle->addLayout(levels);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(setup_);
  layout->addLayout(middle, 1);
  layout->addWidget(covariance_, 1);
  resize(900, 760);

  // Text that does not parse as a number is ignored; otherwise its leading integer is clamped, so
  // "-3" stores a count of 0.
  connect(txtfitparm_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!parseNumber(text.toStdString())) return;
    const int count = std::clamp(leadingInteger(text.toStdString()), 0, kMaxScanned);
    session_.editScanSetup([count](ScanSetup& setup) { setup.count = count; }, txtfitparm_->objectName());
  });
  // Only row 1 of a parameter column opens the choice. comboCol_ remembers that column, because
  // the one combo serves every column, and the combo is made 60 pixels wider than the cell.
  connect(setup_, &QTableWidget::cellClicked, this, [this](int row, int col) {
    if (row != 1 || col < 1) return;
    comboCol_ = col;
    comboFitP_->setGeometry(setup_->visualRect(setup_->model()->index(row, col)).adjusted(0, 0, 60, 0));
    comboFitP_->setCurrentIndex(comboFitP_->findText(cellText(row, col)));
    comboFitP_->show();
    comboFitP_->setFocus();
  });
  // activated fires only on a user's choice, not on the setCurrentIndex above, so positioning the
  // combo stores nothing.
  connect(comboFitP_, &QComboBox::activated, this, [this](int entry) { chooseParameter(comboCol_, entry); });
  // Leaving the cell commits the entry shown, as Enter does.
  connect(setup_, &QTableWidget::currentCellChanged, this, [this] {
    if (comboFitP_->isVisible()) chooseParameter(comboCol_, comboFitP_->currentIndex());
    if (mskinput_->isVisible()) commitEditor();
  });
  // Double-clicking opens the editor on rows 2 to 4 only, starting from the stored text.
  connect(setup_, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
    if (row >= 2 && col >= 1) openEditor(cellText(row, col));
  });
  connect(cmdcov, &QPushButton::clicked, this, &CovarianceWindow::analyze);
  connect(cmdexit, &QPushButton::clicked, this, &CovarianceWindow::closeWindow);
  connect(comboNfitplot_, &QComboBox::activated, this, [this](int index) { showScanned(index + 1); });
  // runs_ is shared; scanFinished ignores runs unless scanning_ marks this window's own run.
  connect(&runs_, &RunProgress::finished, this, &CovarianceWindow::scanFinished);
  // Analyze is disabled while any run is in progress.
  connect(&runs_, &RunProgress::runningChanged, cmdcov, [cmdcov](bool running) { cmdcov->setEnabled(!running); });
  resultsGeneration_ = session_.results().generation;
  connect(&session_, &Session::changed, this, [this](Session::Changes what) {
    // clearShown runs before showSetup, so the recovered values it clears are redrawn empty.
    if (what.testFlag(Session::Results) && session_.results().generation != resultsGeneration_) {
      resultsGeneration_ = session_.results().generation;
      clearShown();
    }
    if (what & (Session::Scan | Session::Results)) showSetup();
  });
}

// The application folder, the kernel folder, and the kernel library's path inside the application
// folder.
KernelFolders CovarianceWindow::kernelFolders() const {
  const QString folder = session_.applicationFolder();
  return {folder.toStdString(), session_.kernelFolder().toStdString(),
          (folder + u'/' + QString::fromLatin1(KernelLibrary::fileName())).toStdString()};
}

// The stored cells are indexed [column][row], the reverse of the grid's (row, col).
QString CovarianceWindow::cellText(int row, int col) const {
  return QString::fromStdString(session_.scanSetup().cells[col][row]);
}

void CovarianceWindow::storeCell(int row, int col, const std::string& text) {
  session_.editScanSetup([&](ScanSetup& setup) { setup.cells[col][row] = text; });
}

void CovarianceWindow::setCellText(int row, int col, const QString& text) {
  QTableWidgetItem* item = setup_->item(row, col);
  if (!item) {
    item = new QTableWidgetItem;
    setup_->setItem(row, col, item);
  }
  item->setText(text);
}

int CovarianceWindow::scannedCount() const { return std::clamp(session_.scanSetup().count, 0, kMaxScanned); }

void CovarianceWindow::showSetup() {
  // The box is rewritten only when its leading integer differs, so text such as "3 " typed by the
  // user stays. The blocker stops the rewrite from firing textChanged and editing the session
  // again.
  if (leadingInteger(txtfitparm_->text().toStdString()) != scannedCount()) {
    const QSignalBlocker blocker(txtfitparm_);
    txtfitparm_->setText(QString::number(scannedCount()));
  }
  resizeSetup();
  for (int c = 1; c <= scannedCount(); ++c)
    for (int r = 0; r < kSetupRows; ++r) setCellText(r, c, cellText(r, c));
}

void CovarianceWindow::clearShown() {
  // A scan still running belongs to the project before: its end is not shown.
  scanning_ = false;
  scan_ = ScanResult();
  scanLogic_.clear();
  covariance_->clear();
  covariance_->setRowCount(0);
  covariance_->setColumnCount(0);
  picgraph1_->clear();
  lblLimits_->clear();
  lbl67val_->clear();
  lbl97val_->clear();
  txtcalculating_->clear();
  comboNfitplot_->setCurrentIndex(-1);
  // The recovered values were the old project's fitted values.
  session_.refreshScanSetup([](ScanSetup& setup) {
    for (auto& column : setup.cells) column[0].clear();
  });
}

// Column 0 holds captions and columns 1..n the scanned parameters. Lowering the count hides
// columns while their cells stay in the session.
void CovarianceWindow::resizeSetup() {
  const int n = scannedCount();
  setup_->setColumnCount(n + 1);
  setup_->setColumnWidth(0, kCaptionColumnPixels);
  for (int c = 1; c <= n; ++c) setup_->setColumnWidth(c, kParameterColumnPixels);
  setup_->setRowHeight(1, kChoiceRowPixels);
  for (int r = 0; r < kSetupRows; ++r) {
    setCellText(r, 0, QString::fromLatin1(kRowCaptions[r]));
    // setCellText has just created the item, so item(r, 0) is not null here; the row 0 caption is
    // left unshaded.
    if (r >= 1) setup_->item(r, 0)->setBackground(palette().button());
  }
}

// parameters_ and the combo's entries share one order, so a combo index is an index into
// parameters_ in chooseParameter.
void CovarianceWindow::fillParameterList() {
  parameters_ = scanParameters(session_.masterTable().table, session_.project().nexp);
  comboFitP_->clear();
  for (const ScanParameter& p : parameters_) comboFitP_->addItem(QString::fromStdString(p.caption));
}

void CovarianceWindow::open() {
  covariance_->clear();
  covariance_->setRowCount(0);
  covariance_->setColumnCount(0);
  picgraph1_->clear();
  setup_->setRowCount(kSetupRows);
  // The master table is rebuilt only when the input check returns no problems.
  if (checkMasterTableInputs(session_.project()).empty())
    session_.edit(Session::MasterTable,
                  [](ProjectModel& project, MasterTableState& table) { buildMasterTable(table, project); });
  fitToScreen(*this);
  show();
  showSetup();
  fillParameterList();
  if (session_.project().simulation) {
    dialogs_.message(this, QStringLiteral("Simulation is ON, turning it OFF. Proceeding..."));
    session_.edit(Session::Experiments,
                  [](ProjectModel& project, MasterTableState&) { setSimulation(project, false); });
  }
  // The first opening clears the scans of earlier runs only: the last Calculate's t.res, t.tmp
  // and log stay, so that "View and copy" still finds them.
  static const std::vector<std::string> firstOpening{"t.con", "t.cov"};
  // If preparing fails, a message is shown and the return skips the check of the stored choices
  // below.
  if (!runs_.runner().prepare(kernelFolders(), false,
                              session_.scanSetup().empty() ? firstOpening : std::vector<std::string>{})) {
    dialogs_.message(this, QStringLiteral("Oops"));
    return;
  }
  // A stored choice survives only if some current parameter matches its experiment, row and
  // caption; a surviving choice gets a fresh recovered value.
  session_.refreshScanSetup([this](ScanSetup& stored) {
    for (int c = 1; c <= kMaxScanned; ++c) {
      // A column whose parameter the changed model no longer has would scan another line.
      const ScanParameter& chosen = stored.chosen[c];
      if (chosen.experiment == 0) continue;
      const bool exists = std::any_of(parameters_.begin(), parameters_.end(), [&](const ScanParameter& p) {
        return p.experiment == chosen.experiment && p.row == chosen.row && p.caption == chosen.caption;
      });
      if (!exists) {
        stored.chosen[c] = ScanParameter{};
        for (std::string& cell : stored.cells[c]) cell.clear();
      } else {
        stored.cells[c][0] = recoveredValue(chosen).toStdString();
      }
    }
  });
  raise();
}

// The value column of experiment e is 2e - 1, so experiment 2 reads column 3. The result is empty
// when that cell is missing from the results table.
QString CovarianceWindow::recoveredValue(const ScanParameter& p) const {
  const MasterTable& fitted = results_;
  const int col = 2 * p.experiment - 1;
  // A table of another project may be narrower: its link column is no value.
  if (p.row >= fitted.rows || col >= fitted.cols || masterColumnKind(fitted, col) != MasterColumn::kValue) return {};
  return QString::fromStdString(fitted.text(p.row, col));
}

void CovarianceWindow::closeEvent(QCloseEvent* event) {
  // The title bar's close keeps the set-up as Close does.
  closeWindow();
  event->accept();
}

// The combo is hidden before the checks, so an entry of -1 or an out-of-range column still closes
// it. All three cells change in one session edit.
void CovarianceWindow::chooseParameter(int column, int entry) {
  comboFitP_->hide();
  if (column < 1 || entry < 0 || entry >= static_cast<int>(parameters_.size())) return;
  const ScanParameter p = parameters_[entry];
  const std::string recovered = recoveredValue(p).toStdString();
  session_.editScanSetup([&](ScanSetup& setup) {
    setup.chosen[column] = p;
    setup.cells[column][1] = p.caption;
    setup.cells[column][0] = recovered;
  });
}

// The cell is remembered now, because arrows or clicks move the current cell before the commit.
// end(false) puts the cursor after the seeded text, so typing continues from the first key.
void CovarianceWindow::openEditor(const QString& text) {
  editRow_ = setup_->currentRow();
  editCol_ = setup_->currentColumn();
  mskinput_->setGeometry(setup_->visualRect(setup_->model()->index(editRow_, editCol_)));
  mskinput_->setText(text);
  mskinput_->show();
  mskinput_->setFocus();
  mskinput_->end(false);
}

void CovarianceWindow::commitEditor() {
  // Does nothing when the editor is hidden, so analyze, closeWindow and cell changes can call it
  // freely.
  if (!mskinput_->isVisible()) return;
  // Every digit typed is kept: the kernel scans with the step the user wrote.
  const std::string text = trimmed(mskinput_->text().toStdString());
  mskinput_->hide();
  storeCell(editRow_, editCol_, text);
  setup_->setFocus();
}

// Only key presses are handled; every other event goes to the base class.
bool CovarianceWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (watched == mskinput_) {
    switch (key->key()) {
      case Qt::Key_Escape:
        mskinput_->hide();
        setup_->setFocus();
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        commitEditor();
        return true;
      case Qt::Key_Up:
      case Qt::Key_Down: {
        // The target row is worked out before the commit; it is clamped to 0..kSetupRows - 1, so
        // Up on row 2 moves to row 1 and Down on row 4 stays on row 4.
        const int row = editRow_ + (key->key() == Qt::Key_Up ? -1 : 1);
        commitEditor();
        setup_->setCurrentCell(std::clamp(row, 0, kSetupRows - 1), editCol_);
        return true;
      }
      default:
        return false;
    }
  }
  // A printable key on an editable cell opens the editor with that character, which replaces the
  // cell's old text.
  if (watched == setup_ && setup_->currentRow() >= 2 && setup_->currentColumn() >= 1) {
    const QString typed = key->text();
    if (!typed.isEmpty() && typed.at(0).isPrint()) {
      openEditor(typed);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Stops without a message when a run is in progress, when a column has no step, or when a column
// has no logic number.
void CovarianceWindow::analyze() {
  // Commits any open edit first, so the text just typed is in the setup read below.
  commitEditor();
  if (runs_.running()) return;
  // The old result is dropped even when one of the checks below returns early.
  scan_ = ScanResult();
  txtcalculating_->setText(QStringLiteral("Initializing..."));
  const ProjectModel& project = session_.project();
  const ScanSetup& setup = session_.scanSetup();
  const int n = scannedCount();
  std::vector<ScanRange> ranges;
  for (int i = 1; i <= n; ++i) {
    const ScanRange range{leadingNumber(setup.cells[i][2]), leadingNumber(setup.cells[i][3]),
                          leadingNumber(setup.cells[i][4])};
    // A column with no step typed is not set up yet: nothing to scan, nothing to say.
    if (trimmed(setup.cells[i][4]).empty()) return;
    // A step of 0 gives -1 and takes the message below; for example, 0 to 1 by 0.1 gives 10 steps.
    const int steps = scanStepCount(range.lower, range.upper, range.delta);
    if (steps < 0) {
      txtcalculating_->clear();
      dialogs_.message(this, QStringLiteral("Delta Increment of fitting param. #: ") + QString::number(i) +
                                 QStringLiteral(" gives no scan points from its Lower Bound to its Upper Bound."));
      return;
    }
    if (steps >= kMaxScanSteps) {
      txtcalculating_->clear();
      dialogs_.message(this, QStringLiteral("Max. number of plottable points exceeded for fitting param. #:  ") +
                                 QString::number(i));
      return;
    }
    ranges.push_back(range);
  }
  // Each logic number comes from the project's logic-number table at the parameter's answer-file
  // line; a column with no chosen parameter gives 0.
  std::vector<int> logic;
  for (int i = 1; i <= n; ++i) {
    const ScanParameter& p = setup.chosen[i];
    const int number =
        p.experiment > 0 ? project.logicNumbers.at(p.experiment, answerLineOfRow(project, p.experiment, p.row)) : 0;
    // Without an answer file written there is no logic number to scan.
    if (number == 0) return;
    logic.push_back(number);
  }
  txtcalculating_->setText(QStringLiteral("Entering TALVOR... Performing analysis"));
  // Limits of an earlier scan must not stand beside a scan that ends before writing its own.
  std::error_code stale;
  std::filesystem::remove(std::filesystem::path(session_.applicationFolder().toStdString()) / "t.lim", stale);
  KernelCall call = scanCall(logic, ranges);
  call.levels.fill(0.0);
  // Kept in column order, so scanFinished can map a failed point's logic number back to scanned
  // parameter j + 1.
  scanLogic_ = logic;
  // scanning_ is true only when the run actually started.
  scanning_ = runs_.start(kernelFolders(), call, QStringLiteral("Entering TALVOR... Performing analysis"));
}

void CovarianceWindow::scanFinished(const ProgressRun& run) {
  if (!scanning_) return;
  scanning_ = false;
  // A library that cannot be loaded ends the analysis without a message.
  if (run.outcome.status == KernelRunStatus::kNotLoaded) return;
  takeLevels(run.call, session_.project().nexp, scan_);
  // How the scan ended is the kernel's account: its status, the summary and the limits file.
  const std::filesystem::path folder = session_.applicationFolder().toStdString();
  FitSummaryFile summary;
  const bool summaryRead = readFitSummary(folder / "t.json", summary).status == SummaryReadStatus::kRead;
  std::vector<ConfidenceLimitRow> limits;
  bool limitsStopped = false;
  readConfidenceLimits(folder / "t.lim", limits, &limitsStopped);
  // The scan counts as stopped if the run outcome, the limits file or the summary says so.
  const bool stopped = run.outcome.stopped() || limitsStopped || (summaryRead && summary.scanStopped);
  int failed = 0;
  if (summaryRead) {
    // Each failed point goes to the first scanned parameter with the same logic number, taking its
    // j-th value when it has one. For example, with scanLogic_ {12, 7}, point 7 with values {0.3,
    // 1.5} adds 1.5 to failed[2].
    for (const FailedScanPoint& point : summary.scanFailedPoints) {
      for (size_t j = 0; j < scanLogic_.size(); ++j) {
        if (scanLogic_[j] != point.logic || point.values.empty()) continue;
        scan_.failed[j + 1].push_back(point.values.size() > j ? point.values[j] : point.values.front());
        ++failed;
        break;
      }
    }
  }
  QString text = stopped ? QStringLiteral("Scan stopped by Cancel; the points reached so far are shown.")
                         : QStringLiteral("Analysis is complete.");
  if (failed > 0)
    text += QStringLiteral(" The refit failed at ") + QString::number(failed) +
            QStringLiteral(" scan points, marked apart by grey crosses.");
  txtcalculating_->setText(text);
  // Parameter 2 is drawn first while combo index 1 is selected, which keeps its flat-range warning
  // quiet. The second pass leaves parameter 1 drawn and selected; with fewer than two columns the
  // first pass returns at once.
  comboNfitplot_->setCurrentIndex(1);
  showScanned(2);
  comboNfitplot_->setCurrentIndex(0);
  showScanned(1);
}

// A k beyond the current count returns and leaves the previous display as it was.
void CovarianceWindow::showScanned(int k) {
  const int n = scannedCount();
  if (k > n) return;
  covariance_->clear();
  covariance_->setRowCount(0);
  covariance_->setColumnCount(0);
  lblLimits_->clear();
  const ScanParameter& p = session_.scanSetup().chosen[k];
  // An unchosen column has experiment 0; it still indexes the level arrays at experiment 1.
  const int e = std::max(p.experiment, 1);
  lbl67val_->setText(QString::fromStdString(formatPattern(scan_.level67[e], "0.0##E+00")));
  lbl97val_->setText(QString::fromStdString(formatPattern(scan_.level9772[e], "0.0##E+00")));
  const std::filesystem::path folder = session_.applicationFolder().toStdString();
  std::vector<std::string> lines;
  const ProjectModel& project = session_.project();
  // The logic number is found the same way as in analyze, so the limits and the highlighted row
  // belong to the scanned parameter.
  const int logic =
      p.experiment > 0 ? project.logicNumbers.at(p.experiment, answerLineOfRow(project, p.experiment, p.row)) : 0;
  std::vector<ConfidenceLimitRow> limits;
  const SummaryRead limitsRead = readConfidenceLimits(folder / "t.lim", limits);
  // The standard limits with sigma estimated, dashed beside the specified levels.
  std::vector<ExtraLevel> standard;
  for (const ConfidenceLimitRow& l : limits)
    if (l.logic == logic && l.sigma == "estimated")
      standard.push_back({l.level, significantText(100.0 * l.p, 3) + " %"});
  // The smallest positive gap between consecutive scan values; 0, 0.1, 0.3 gives 0.1. It stays 0
  // without t.con or without two distinct values.
  double step = 0.0;
  if (readTextLines(folder / "t.con", lines)) {
    readConfidenceLines(lines, n, scan_);
    const auto& points = scan_.points[k];
    for (size_t i = 1; i < points.size(); ++i) {
      const double d = std::fabs(points[i].value - points[i - 1].value);
      if (d > 0.0 && (step == 0.0 || d < step)) step = d;
    }
    ConfidencePlot plot = confidencePlot(scan_, k, scan_.level67[e], scan_.level9772[e], standard);
    picgraph1_->setItems(std::move(plot.items));
    // The warning is not shown while combo index 1 is selected.
    if (plot.flat && comboNfitplot_->currentIndex() != 1)
      dialogs_.message(this,
                       QStringLiteral("Range for plot has max X equal to min X. Check Bounds for all experiments."));
  }
  // An invalid t.lim shows the reader's message in place of the limits.
  lblLimits_->setText(QString::fromStdString(limitsRead.status == SummaryReadStatus::kInvalid
                                                 ? limitsRead.message
                                                 : confidenceLimitsText(limits, logic, step)));
  // Without t.cov the covariance grid stays empty, as it was cleared above.
  if (!readTextLines(folder / "t.cov", lines)) return;
  readCovarianceLines(lines, n, scan_);
  const CovarianceTable table = covarianceTable(scan_, k, logic);
  covariance_->setRowCount(table.rows);
  covariance_->setColumnCount(table.cols);
  for (int r = 0; r < table.rows; ++r) {
    for (int c = 0; c < table.cols; ++c) {
      auto* item = new QTableWidgetItem(QString::fromStdString(table.text(r, c)));
      if (c == 0) item->setBackground(palette().button());
      // Row 0 is never highlighted, because highlightedRow 0 means no row.
      if (r == table.highlightedRow && r > 0) item->setBackground(QColor(192, 192, 255));
      covariance_->setItem(r, c, item);
    }
    covariance_->setRowHidden(r, table.hiddenRows[r]);
  }
  for (int c = 1; c < table.cols; ++c) covariance_->setColumnWidth(c, kScanColumnPixels);
}

// With no combo entry selected, the figure uses scanned parameter 1.
GraphFigure CovarianceWindow::figure() const {
  const int k = std::max(comboNfitplot_->currentIndex() + 1, 1);
  return confidenceFigure(picgraph1_->items(), session_.scanSetup().chosen[k].caption);
}

// The window is only hidden, so reopening it keeps its setup and results.
void CovarianceWindow::closeWindow() {
  commitEditor();
  comboFitP_->hide();
  hide();
}

}  // namespace talvorgui
