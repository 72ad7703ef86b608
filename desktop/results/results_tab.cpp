/*
 * Builds the results page and fills it from a fit's files. displayres reads the .RES lines through
 * readResultsSummary, writes the chi-squares and counts into the boxes, and has fillResultsTable
 * or copyMasterIntoResults fill the MasterTable results_. refreshTable then mirrors that table
 * into the QTableWidget, while the uncertainty panel beside it reads the .json summary of the same
 * base path. The session's results state decides which commands are enabled, and a new generation
 * of it clears everything shown. The copy, transfer and figure commands hand their follow-up (a
 * tab, a load, a figure) to the main window through signals.
 */
#include "results/results_tab.h"

#include <QAction>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/fixed_column.h"
#include "core/grid_copy.h"
#include "core/text_file.h"
#include "core/user_dialogs.h"
#include "core/widget_names.h"
#include "project/named_button.h"
#include "project/session.h"
#include "results/compare_window.h"
#include "results/covariance_window.h"
#include "results/fit_graph_window.h"
#include "results/fit_to_screen.h"
#include "results/refit_window.h"
#include "results/result_files.h"
#include "results/result_transfer.h"
#include "results/sign_note.h"
#include "results/uncertainty_panel.h"

namespace talvorgui {

namespace {

// The transfer keeps its caption blank at least this long, so the user sees that it ran.
constexpr int kTransferMilliseconds = 300;

QLineEdit* box(const char* name) {
  auto* edit = new QLineEdit;
  edit->setObjectName(QString::fromLatin1(name));
  // Every summary box is read-only, since it only mirrors what the result file states.
  edit->setReadOnly(true);
  return edit;
}

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

// Table widths are kept in twips, at 15 twips per pixel (1440 twips per inch over 96 pixels per
// inch), so the 3000-twip link column becomes 200 pixels. Integer division truncates, so 29 twips
// give 1 pixel.
int twipsToPixels(int twips) { return twips / 15; }

}  // namespace

ResultsTab::ResultsTab(Session& session, UserDialogs& dialogs, RunProgress& runs, QWidget* parent)
    : QWidget(parent), session_(session), dialogs_(dialogs), runs_(runs) {
  auto* chiTabs = new QTabWidget;
  chiTabs->setObjectName(QStringLiteral("SSTabResults"));
  // Two pages of eight cover the first 16 slots as e = 8 * page + i + 1. Each page is a four-row
  // grid of label and box pairs, so i = 5 on page 0 is experiment 6, in row 1 at columns 2 and 3.
  for (int page = 0; page < 2; ++page) {
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);
    for (int i = 0; i < 8; ++i) {
      const int e = 8 * page + i + 1;
      lblcalcexp_[e - 1] = new QLabel(QStringLiteral(" %1:").arg(e));
      lblcalcexp_[e - 1]->setObjectName(arrayName("lblcalcexp", e));
      mskchivalues_[e - 1] = new QLineEdit;
      mskchivalues_[e - 1]->setObjectName(arrayName("mskchivalues", e));
      mskchivalues_[e - 1]->setReadOnly(true);
      grid->addWidget(lblcalcexp_[e - 1], i % 4, 2 * (i / 4));
      grid->addWidget(mskchivalues_[e - 1], i % 4, 2 * (i / 4) + 1);
    }
    chiTabs->addTab(content, page == 0 ? QStringLiteral("Expt 1-8") : QStringLiteral("Expt 9-16"));
  }

  txtTotalChi_ = box("txtTotalChi");
  txtdate_ = box("txtdate");
  txttime_ = box("txttime");
  txtdegfreed_ = box("txtdegfreed");
  txtfittedparm_ = box("txtfittedparm");
  txtfixedparm_ = box("txtfixedparm");
  lblansused_ = new QLabel;
  lblansused_->setObjectName(QStringLiteral("lblansused"));
  lblmodelused_ = new QLabel;
  lblmodelused_->setObjectName(QStringLiteral("lblmodelused"));
  auto* counts = new QGridLayout;
  const std::array<std::pair<const char*, QWidget*>, 8> captions{{{"Total chisquare:", txtTotalChi_},
                                                                  {"Date:", txtdate_},
                                                                  {"Time:", txttime_},
                                                                  {"Degrees of freedom:", txtdegfreed_},
                                                                  {"Fitted parameters:", txtfittedparm_},
                                                                  {"Fixed parameters:", txtfixedparm_},
                                                                  {"Answer file used:", lblansused_},
                                                                  {"Model file used:", lblmodelused_}}};
  // Two caption and widget pairs share a row: pair i goes to row i / 2 at columns 2 * (i % 2) and
  // the next one, so the eight pairs take four rows.
  for (int i = 0; i < static_cast<int>(captions.size()); ++i) {
    counts->addWidget(new QLabel(QString::fromLatin1(captions[i].first)), i / 2, 2 * (i % 2));
    counts->addWidget(captions[i].second, i / 2, 2 * (i % 2) + 1);
  }

  grid_ = new QTableWidget;
  grid_->setObjectName(QStringLiteral("MSHFlexGrid2"));
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  cmdDisplayRes_ = namedButton("cmdDisplayRes", "Display Last Results");
  cmdDisplayRes_->setEnabled(false);
  auto* cmdcleartable2 = namedButton("cmdcleartable2", "Clear table legend");
  auto* cmrescopy = namedButton("cmrescopy", "View and copy RESULTS to ANS file location");
  cmrescopy->setEnabled(false);
  cmrescopy_ = cmrescopy;
  cmdtransfer_ = namedButton("cmdtransfer", "Transfer results to answerfile");
  cmdOKGraph_ = namedButton("cmdOKGraph", "Graph Experimental Fits");
  cmdOKGraph_->setEnabled(false);
  auto* cmdcovariance = namedButton("cmdcovariance", "Perform Covariance Analysis  ");
  cmdcovariance->setEnabled(false);
  cmdcovariance_ = cmdcovariance;
  auto* cmdfigure = namedButton("cmdfigure", "Figure...");
  // Beside the specified commands: Monte Carlo intervals and the search for better minima.
  cmdRefits_ = namedButton("cmdRefits", "Monte Carlo and multistart...");
  cmdRefits_->setEnabled(false);
  auto* commands = new QHBoxLayout;
  for (QPushButton* b : {cmrescopy, cmdDisplayRes_, cmdtransfer_, cmdOKGraph_, cmdcovariance, cmdcleartable2})
    commands->addWidget(b);
  commands->addWidget(cmdfigure);
  commands->addStretch();
  // On a row of their own, so that the specified row keeps its width.
  auto* cmdCompareFits = namedButton("cmdCompareFits", "Compare fits...");
  auto* beyond = new QHBoxLayout;
  beyond->addWidget(cmdRefits_);
  beyond->addWidget(cmdCompareFits);
  beyond->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(commands);
  layout->addLayout(beyond);
  layout->addLayout(counts);
  layout->addWidget(chiTabs);
  // The user moves the border between the results table and the summary's tables.
  auto* tables = splitResults_ = new QSplitter(Qt::Horizontal);
  tables->setObjectName(QStringLiteral("splitResults"));
  tables->setChildrenCollapsible(false);
  tables->addWidget(grid_);
  tables->addWidget(uncertainty_ = new UncertaintyPanel);
  tables->setStretchFactor(0, 1);
  tables->setStretchFactor(1, 1);
  layout->addWidget(tables, 1);

  connect(cmdDisplayRes_, &QPushButton::clicked, this, &ResultsTab::displayLastResults);
  connect(cmdcleartable2, &QPushButton::clicked, this, &ResultsTab::clearTable);
  connect(cmrescopy, &QPushButton::clicked, this, &ResultsTab::copyResults);
  connect(cmdtransfer_, &QPushButton::clicked, this, &ResultsTab::transferResults);
  connect(cmdOKGraph_, &QPushButton::clicked, this, &ResultsTab::openFitGraph);
  connect(cmdcovariance, &QPushButton::clicked, this, &ResultsTab::openCovariance);
  // The current generation is taken before the first showResultsState, so that call only sets the
  // commands and does not clear results the session already holds as if they had been reset.
  resultsGeneration_ = session_.results().generation;
  // Only changes flagged as Results re-evaluate the commands; other session changes leave the page
  // as it is.
  connect(&session_, &Session::changed, this, [this](Session::Changes what) {
    if (what.testFlag(Session::Results)) showResultsState();
  });
  showResultsState();
  connect(cmdfigure, &QPushButton::clicked, this, [this] { emit figureRequested(answerFilePath()); });
  connect(cmdRefits_, &QPushButton::clicked, this, &ResultsTab::openRefits);
  connect(cmdCompareFits, &QPushButton::clicked, this, &ResultsTab::openCompare);
}

void ResultsTab::openCompare() {
  // The window is made on first use and kept. Each opening fits it to the screen and raises it, so
  // an open window comes to the front instead of a second one appearing.
  if (!compare_) compare_ = new CompareWindow(session_, dialogs_, runs_.runner(), this);
  fitToScreen(*compare_);
  compare_->show();
  compare_->raise();
}

void ResultsTab::openRefits() {
  // As with the comparison window: made once with this tab as parent, then fitted to the screen
  // and raised on every opening.
  if (!refits_) refits_ = new RefitWindow(session_, dialogs_, runs_, this);
  fitToScreen(*refits_);
  refits_->show();
  refits_->raise();
}

ResultsTab::~ResultsTab() = default;

void ResultsTab::showResultsState() {
  const ShownResults& shown = session_.results();
  if (shown.generation != resultsGeneration_) {
    resultsGeneration_ = shown.generation;
    clearShown();
  }
  // Copy, covariance and refits need the files of a run; displaying and graphing need results
  // loaded from files.
  cmrescopy_->setEnabled(shown.runFiles);
  cmdcovariance_->setEnabled(shown.runFiles);
  cmdDisplayRes_->setEnabled(shown.loadedFiles);
  cmdOKGraph_->setEnabled(shown.loadedFiles);
  cmdRefits_->setEnabled(shown.runFiles);
}

void ResultsTab::clearShown() {
  // The table is emptied, replaced by a default one, and the grid is rebuilt from it, so no row of
  // the old results stays visible.
  emptyMasterTable(results_);
  results_ = MasterTable();
  refreshTable();
  for (int e = 1; e <= kMaxExperiments; ++e) {
    lblcalcexp_[e - 1]->setText(QStringLiteral(" %1:").arg(e));
    lblcalcexp_[e - 1]->setToolTip(QString());
    mskchivalues_[e - 1]->clear();
  }
  for (QLineEdit* box : {txtTotalChi_, txtdate_, txttime_, txtdegfreed_, txtfittedparm_, txtfixedparm_}) box->clear();
  for (QLabel* label : {lblansused_, lblmodelused_}) {
    label->clear();
    label->setToolTip(QString());
  }
  uncertainty_->clear();
  // Closes any open fit graph; form2_ is a QPointer, so it is null once that window is gone and
  // this delete then does nothing.
  delete form2_;
}

QString ResultsTab::answerFilePath() const { return session_.savedAnswerFile(); }

void ResultsTab::refreshTable() {
  // The grid's signals are blocked while it is rebuilt item by item.
  const QSignalBlocker blocker(grid_);
  // Row 0 and column 0 of the MasterTable hold its labels, so they become the headers and cell (r,
  // c) goes to grid cell (r - 1, c - 1). std::max keeps a table with no rows or columns from
  // asking for a negative count.
  grid_->setRowCount(std::max(0, results_.rows - 1));
  grid_->setColumnCount(std::max(0, results_.cols - 1));
  const QBrush shade = palette().button();
  for (int c = 1; c < results_.cols; ++c) {
    grid_->setHorizontalHeaderItem(c - 1, new QTableWidgetItem(fromStd(results_.text(0, c))));
    grid_->setColumnWidth(c - 1, twipsToPixels(results_.columnTwips[c]));
  }
  bool freeEnergies = false;
  for (int r = 1; r < results_.rows; ++r) {
    // A row whose label marks a free energy carries the sign note as tooltip on its header and
    // every cell; any such row also sets the grid's copy note below.
    const QString tip = rowHoldsFreeEnergy(results_.text(r, 0)) ? QString::fromStdString(signNote()) : QString();
    freeEnergies = freeEnergies || !tip.isEmpty();
    auto* header = new QTableWidgetItem(fromStd(results_.text(r, 0)));
    header->setToolTip(tip);
    grid_->setVerticalHeaderItem(r - 1, header);
    for (int c = 1; c < results_.cols; ++c) {
      auto* item = new QTableWidgetItem(fromStd(results_.text(r, c)));
      item->setTextAlignment(Qt::AlignCenter);
      item->setToolTip(tip);
      if (results_.isShaded(r, c)) item->setBackground(shade);
      grid_->setItem(r - 1, c - 1, item);
    }
  }
  grid_->setProperty(kGridCopyNote, freeEnergies ? QString::fromStdString(signNote()) : QString());
  // Column 0's width becomes the row header's, at least 20 pixels, so a zero or tiny width still
  // leaves the labels readable.
  if (!results_.columnTwips.empty())
    grid_->verticalHeader()->setFixedWidth(std::max(20, twipsToPixels(results_.columnTwips[0])));
}

void ResultsTab::clearTable() {
  emptyMasterTable(results_);
  refreshTable();
}

void ResultsTab::displayLastResults() {
  const ProjectModel& project = session_.project();
  // The table is sized and labelled for the current project before the answer file is checked, so
  // a missing file still leaves an empty table of the project's shape.
  buildResultsTable(results_, project);
  refreshTable();
  const QString answer = answerFilePath();
  if (!QFileInfo::exists(answer)) {
    dialogs_.message(this, QStringLiteral("No .RES file found!"));
    return;
  }
  // The base is the path the .RES and .json names are built from, and the session records this
  // answer file as the one whose results are shown.
  const std::string base = answerFileBase(answer.toStdString());
  showResultsSource(answer);
  session_.setShownResults(answer);
  displayres(base);
}

void ResultsTab::showRunResults() {
  buildResultsTable(results_, session_.project());
  refreshTable();
  showResultsSource(answerFilePath());
  // A run's results are read from the kernel folder under the base t, not from beside the answer
  // file, since they have not been copied there yet.
  displayres((session_.kernelFolder() + QStringLiteral("/t")).toStdString());
}

void ResultsTab::showResultsSource(const QString& answer) {
  const ProjectModel& project = session_.project();
  // Experiments 1 to nexp get their data file's name as label and the full path as tooltip; nexp
  // must not exceed the size of the label array.
  for (int i = 1; i <= project.nexp; ++i) {
    const std::string& path = project.experiments[i - 1].file.text;
    lblcalcexp_[i - 1]->setText(QStringLiteral(" %1: ").arg(i) + fromStd(trimmed(fileNamePart(path))));
    lblcalcexp_[i - 1]->setToolTip(fromStd(path));
  }
  lblansused_->setText(fromStd(fileNamePart(answer.toStdString())));
  lblansused_->setToolTip(answer);
  const QString model = fromStd(fileNamePart(project.modelFileName));
  lblmodelused_->setText(model);
  lblmodelused_->setToolTip(model);
}

bool ResultsTab::displayres(const std::string& base) {
  const ProjectModel& project = session_.project();
  const MasterTable& master = session_.masterTable().table;
  uncertainty_->clear();
  if (project.simulation) {
    // A simulation reads no file: the results table takes the master table's values, and a table
    // too small for them gives the same message as a short result file.
    const bool filled = copyMasterIntoResults(results_, project, master);
    refreshTable();
    if (!filled) dialogs_.message(this, QStringLiteral("Proper size of table!"));
    return filled;
  }
  // Both a missing .RES file and one that cannot be read give the same message and leave the boxes
  // untouched.
  const std::filesystem::path file = existingIgnoringCase(base + ".RES");
  std::vector<std::string> lines;
  if (!std::filesystem::exists(file) || !readTextLines(file, lines)) {
    dialogs_.message(this, QStringLiteral("File does not exist! Check path and try again."));
    return false;
  }
  ResultsSummary summary;
  // kTooShort and kOverCapacity are both reported as a table size problem, and the method stops
  // before any box is written.
  if (readResultsSummary(lines, project, summary) != ResultsStatus::kRead) {
    dialogs_.message(this, QStringLiteral("Proper size of table!"));
    return false;
  }
  // All 16 chi boxes are cleared first; those past nexp get the window colour instead of the base
  // colour, so they read as unused.
  for (int e = 1; e <= kMaxExperiments; ++e) {
    QLineEdit* chi = mskchivalues_[e - 1];
    chi->clear();
    QPalette colours = chi->palette();
    colours.setColor(QPalette::Base, palette().color(e <= project.nexp ? QPalette::Base : QPalette::Window));
    chi->setPalette(colours);
  }
  txtdate_->setText(fromStd(summary.date));
  txttime_->setText(fromStd(summary.time));
  txtdegfreed_->setText(fromStd(summary.degreesOfFreedom));
  txtfittedparm_->setText(fromStd(summary.fittedCount));
  txtfixedparm_->setText(fromStd(summary.fixedCount));
  txtTotalChi_->setText(fromStd(summary.totalChi));
  // Only the first nexp experiments' chi-squares are shown, each as the file's text.
  for (int e = 1; e <= project.nexp; ++e) mskchivalues_[e - 1]->setText(fromStd(summary.experiments[e - 1].chi));
  // The table is refreshed and the summary panel filled even when fillResultsTable returns false,
  // so the user sees the table as it stands before the message.
  const bool filled = fillResultsTable(results_, summary, project, master);
  refreshTable();
  uncertainty_->showSummaryBeside(base, project, master);
  if (!filled) dialogs_.message(this, QStringLiteral("Proper size of table!"));
  return filled;
}

void ResultsTab::copyResults() {
  const QString answer = answerFilePath();
  // Nothing is copied until an answer file has been saved, since its path gives the base the
  // copies are named from.
  if (!session_.hasSavedAnswerFile()) {
    dialogs_.message(this,
                     QStringLiteral("No answer file was saved. Please first save an answer file and then run talvor."));
    return;
  }
  const ProjectModel& project = session_.project();
  ResultCopy copy;
  copy.kernelFolder = session_.kernelFolder().toStdString();
  copy.programFolder = session_.applicationFolder().toStdString();
  copy.base = answerFileBase(answer.toStdString());
  copy.simulation = project.simulation;
  // The files the last save copied, under the names their copies got.
  for (int i = 1; i <= project.nexp; ++i) {
    // When the save copied fewer files than there are experiments, the rest use the experiment's
    // own path and get no copy name, so copyNames can be shorter than dataPaths.
    if (i <= static_cast<int>(project.dataCopies.size())) {
      copy.dataPaths.push_back(project.dataCopies[i - 1].source);
      copy.copyNames.push_back(project.dataCopies[i - 1].copyName);
    } else {
      copy.dataPaths.push_back(project.experiments[i - 1].file.text);
    }
  }
  std::vector<std::string> backups;
  const bool copied = copyResultFiles(copy, &backups);
  // Each backup is reported on its own, naming the data file as the backup's name less its last
  // four characters; these messages come even when the copy then fails.
  for (const std::string& backup : backups)
    dialogs_.message(this, QString::fromStdString(measuredDataKeptMessage(backup.substr(0, backup.size() - 4), backup)));
  if (!copied) {
    dialogs_.message(this, QStringLiteral("There was an error. No files were found to copy if Results table generated "
                                          "correctly!? Rerun \"Calculate\" to recreate files."));
    return;
  }
  // After a successful copy the results are read again from beside the answer file, and page 3 of
  // the main window is asked for.
  displayLastResults();
  emit tabRequested(3);
}

void ResultsTab::transferResults() {
  const ProjectModel& project = session_.project();
  // The kernel's t.ans is read from the application folder. The target is the answer file whose
  // results the session shows, not the saved one.
  const std::filesystem::path folder = session_.applicationFolder().toStdString();
  const QString target = session_.results().answerFile;
  std::vector<std::string> kernelAnswer;
  std::vector<std::string> transferred;
  std::vector<std::string> dataPaths;
  // The transferred file names each experiment's data by the name its copy was written under where
  // the save made one, and by its own path otherwise.
  for (int i = 1; i <= project.nexp; ++i)
    dataPaths.push_back(i <= static_cast<int>(project.dataCopies.size()) ? project.dataCopies[i - 1].writtenName
                                                                         : project.experiments[i - 1].file.text);
  std::vector<std::string> elementNames;
  for (const TextBox& name : project.elementNames) elementNames.push_back(name.text);
  const std::filesystem::path answer = target.toStdString();
  // The chain stops at its first failure. An empty target, an unreadable t.ans, lines that cannot
  // be transferred or a temp.ans that cannot be written all give the one message, and the answer
  // file is not touched.
  const bool transferred_ =
      !target.isEmpty() && readTextLines(folder / "t.ans", kernelAnswer) &&
      transferredAnswerLines(kernelAnswer, project.modelFileName, dataPaths, transferred, elementNames) &&
      writeTextLines(folder / "temp.ans", transferred);
  if (!transferred_) {
    dialogs_.message(this, QStringLiteral("Unknown error. Please check if files exist!"));
    return;
  }
  // The user's previous version stays beside the file, and the new one replaces it in one step.
  if (!keepBackup(answer) || !writeTextLines(answer, transferred)) {
    dialogs_.message(this, QStringLiteral("File: ") + target +
                               QStringLiteral(" could not be replaced (or its .bak not written); it was left as it "
                                              "was. Check that the folder can be written."));
    return;
  }
  // The blank caption shows that the transfer ran; the timer below restores it after
  // kTransferMilliseconds.
  cmdtransfer_->setText(QString());
  // The reloaded file is only shown, not run again.
  const bool runAfterLoad = session_.runAfterLoad();
  session_.setRunAfterLoad(false);
  emit loadRequested(target);
  session_.setRunAfterLoad(runAfterLoad);
  // The button is the timer's context object, so the caption is only restored while the button
  // still exists.
  QTimer::singleShot(kTransferMilliseconds, cmdtransfer_,
                     [button = cmdtransfer_] { button->setText(QStringLiteral("Transfer results to answerfile")); });
}

void ResultsTab::openFitGraph() {
  const ProjectModel& project = session_.project();
  // Only a fit needs the answer file and its .TMP; a simulation opens the graph without these
  // checks.
  if (!project.simulation) {
    const QString answer = answerFilePath();
    if (!QFileInfo::exists(answer)) {
      dialogs_.message(this, QStringLiteral("No .TMP file found!"));
      return;
    }
    const std::string base = answerFileBase(answer.toStdString());
    if (!std::filesystem::exists(existingIgnoringCase(base + ".TMP"))) {
      dialogs_.message(this,
                       QStringLiteral("Experiment file: ") + fromStd(base) +
                           QStringLiteral(".TMP was not found or does not exist!. Please check file and try again."));
      return;
    }
  }
  // One graph window at a time: the previous one is deleted before a new one is made for the
  // current project. The answer path is passed as a function, so the window can ask for the path
  // as it stands later.
  delete form2_;
  form2_ = new FitGraphWindow(
      project, [this] { return answerFilePath(); }, dialogs_, this);
  form2_->open();
}

void ResultsTab::openCovariance() {
  // The covariance window is made once and reused, and is given results_, the table this tab
  // fills.
  if (!form8_) form8_ = new CovarianceWindow(session_, results_, dialogs_, runs_, this);
  form8_->open();
}

}  // namespace talvorgui
