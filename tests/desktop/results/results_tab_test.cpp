// The results tab and the covariance window on their own: no main window, a session holding a
// two-titrations project, a result file saved by the kernel as fixture, and a fake runner that
// records what the windows ask of the kernel.

#include "results/results_tab.h"

#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "core/grid_copy.h"
#include "core/kernel_runner.h"
#include "project/session.h"
#include "results/covariance_window.h"
#include "results/plot_view.h"
#include "results/sign_note.h"
#include "support/grid_text.h"
#include "support/recording_dialogs.h"
#include "two_titrations_project.h"

using namespace talvorgui;

namespace {

// Answers every preparation as told and records the calls; a run hands back the levels it was
// given, as the kernel fills the eighth argument.
class FakeRunner : public KernelRunner {
 public:
  // Records whether a simulation was asked for and which stale files were named, then answers with
  // prepareSucceeds, so a test can make the opening of the covariance window fail.
  bool prepare(const KernelFolders&, bool simulation, const std::vector<std::string>& stale) override {
    prepared.push_back({simulation, stale});
    return prepareSucceeds;
  }
  // The call is stored before its levels are written, so calls[i] keeps the levels the window
  // sent, while the window itself reads the levels written below.
  KernelRunOutcome run(const KernelFolders& folders, KernelCall& call) override {
    calls.push_back(call);
    runFolders.push_back(folders);
    // Puts each listed fixture into the application folder under its file name, as a kernel run
    // would. QFile::copy does not overwrite an existing file, so a test that runs twice must
    // remove the earlier copies first.
    for (const auto& [fixture, name] : leaves)
      QFile::copy(QString::fromStdString(fixture), QString::fromStdString((folders.application / name).string()));
    // With the defaults, 12.5 goes to the first level and 14.0 to the experiments slot; the
    // covariance window shows them as "1.25E+01" in lbl67val and "1.4E+01" in lbl97val.
    call.levels[0] = level67;
    call.levels[TALVORG_LEVEL_EXPERIMENTS] = level9772;
    // A default outcome is what lets the window report "Analysis is complete." in the scan tests.
    return {};
  }

  // One entry per prepare call, in call order, so a test can tell the first opening from a later
  // one.
  struct Preparation {
    bool simulation;
    std::vector<std::string> stale;
  };
  // Set to false before openCovariance to drive the "Oops" path.
  bool prepareSucceeds = true;
  double level67 = 12.5;
  double level9772 = 14.0;
  // These records grow on every call and are emptied only when init assigns a fresh FakeRunner.
  std::vector<Preparation> prepared;
  std::vector<KernelCall> calls;
  std::vector<KernelFolders> runFolders;
  // Result files a run leaves in the application folder: fixture path, file name.
  std::vector<std::pair<std::string, std::string>> leaves;
};

}  // namespace

// Qt Test calls init before each private slot and cleanup after it, so every test starts from new
// folders, a new session, a new runner record and a new tab.
class ResultsTabTest : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void showsTheResultFileOfTheSavedAnswerFile();
  void neverSavedMeansNoResults();
  void covarianceScanGoesThroughTheRunner();
  void covarianceOpeningThatCannotPrepareSaysOops();
  void scanStepKeepsEveryDigit();
  void showsStandardErrorsAndConstantsBesideTheTable();
  void correlationViewShadesAndCopiesWithLabels();
  void copiedSummaryTablesCarryTheSignNote();
  void covarianceWindowStatesTheLimits();
  void covarianceWindowReportsAStoppedScanAndFailedRefits();

 private:
  // Files here sit beside the saved answer file, where the tab looks for fit.res and fit.json.
  QString projectPath(const QString& name) const { return projectDir_->filePath(name); }
  // Goes through the session's Model edit so the tab and the covariance window see the number; a
  // scan of experiment 1's deltaG then reaches the kernel as this logic number, for example 7 in
  // covarianceScanGoesThroughTheRunner.
  void addLogicNumber(int experiment, int logic) {
    session_->edit(Session::Model,
                   [&](ProjectModel& project, MasterTableState&) { project.logicNumbers.add(experiment, logic); });
  }
  // TALVOR_RESULT_FIXTURES is a compile-time string, so the path is joined with a slash at compile
  // time and the name is appended here.
  static QString fixture(const char* name) {
    return QStringLiteral(TALVOR_RESULT_FIXTURES "/") + QString::fromLatin1(name);
  }
  // Looks a line edit up by its object name inside the tab.
  QLineEdit* box(const char* name) { return named<QLineEdit>(tab_.get(), QString::fromLatin1(name)); }
  // The two-titrations results and fit summary beside a saved answer file, displayed.
  void displayTwoTitrations() {
    // The result and summary take the base name of the answer file: fit.ans leads to fit.res and
    // fit.json.
    QFile::copy(fixture("two-titrations.res"), projectPath(QStringLiteral("fit.res")));
    QFile::copy(fixture("two-titrations.json"), projectPath(QStringLiteral("fit.json")));
    // The answer file is written empty; only its existence and its path, given to the session, are
    // needed.
    QFile answer(projectPath(QStringLiteral("fit.ans")));
    QVERIFY(answer.open(QIODevice::WriteOnly));
    answer.close();
    session_->setSavedAnswerFile(projectPath(QStringLiteral("fit.ans")));
    tab_->displayLastResults();
    // Any message here would mean a file was missing or unreadable, and the later checks would be
    // meaningless.
    QCOMPARE(dialogs_.messages, QStringList());
  }

  // appDir_ becomes the session's application folder, which the runner later receives as
  // KernelFolders::application.
  std::unique_ptr<QTemporaryDir> appDir_;
  // The template puts a space in the folder name, so every path the tab builds from it contains a
  // space.
  std::unique_ptr<QTemporaryDir> projectDir_;
  std::unique_ptr<Session> session_;
  // Collects the texts of message boxes instead of showing them; the tests compare them in order.
  RecordingDialogs dialogs_;
  FakeRunner runner_;
  // RunProgress keeps a reference to runner_, which stays valid across the reassignment in init
  // because the member object itself is reused.
  std::unique_ptr<RunProgress> runs_;
  std::unique_ptr<ResultsTab> tab_;
};

void ResultsTabTest::init() {
  appDir_ = std::make_unique<QTemporaryDir>();
  // A template with a space needs an explicit base; here it is the system temp folder.
  projectDir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/results tab-XXXXXX"));
  QVERIFY(appDir_->isValid() && projectDir_->isValid());
  // Assigning fresh objects clears the messages and call records left by the previous test.
  dialogs_ = RecordingDialogs();
  runner_ = FakeRunner();
  session_ = std::make_unique<Session>(appDir_->path());
  // Installs the two-titrations project with bindm.ans as its model file name and builds the
  // master table from it, in one edit, so the session never holds a project without its table.
  session_->edit(Session::Model, [](ProjectModel& project, MasterTableState& table) {
    project = twoTitrationsProject();
    project.modelFileName = "bindm.ans";
    buildMasterTable(table, project);
  });
  // runs_ is built before the tab because the tab takes it, along with the session and the
  // dialogs, by reference.
  runs_ = std::make_unique<RunProgress>(runner_, nullptr);
  tab_ = std::make_unique<ResultsTab>(*session_, dialogs_, *runs_);
}

void ResultsTabTest::cleanup() {
  // The tab goes first because it refers to runs_ and session_; runs_ goes before session_ as the
  // reverse of their construction.
  tab_.reset();
  runs_.reset();
  session_.reset();
}

// Only fit.res is supplied, so these checks cover what the tab reads from the result file alone.
void ResultsTabTest::showsTheResultFileOfTheSavedAnswerFile() {
  QFile::copy(QStringLiteral(TALVOR_RESULT_FIXTURES "/two-titrations.res"), projectPath(QStringLiteral("fit.res")));
  QFile answer(projectPath(QStringLiteral("fit.ans")));
  QVERIFY(answer.open(QIODevice::WriteOnly));
  answer.close();
  session_->setSavedAnswerFile(projectPath(QStringLiteral("fit.ans")));

  tab_->displayLastResults();
  QCOMPARE(dialogs_.messages, QStringList());
  // The values are shown as the result file gives them, for example "0.8047934" overall and one
  // chi value per experiment in mskchivalues_1 and mskchivalues_2.
  QCOMPARE(box("txtTotalChi")->text(), QStringLiteral("0.8047934"));
  QCOMPARE(box("mskchivalues_1")->text(), QStringLiteral("0.8813582"));
  QCOMPARE(box("mskchivalues_2")->text(), QStringLiteral("0.8623607"));
  QCOMPARE(box("txtdegfreed")->text(), QStringLiteral("26"));
  QCOMPARE(box("txtfittedparm")->text(), QStringLiteral("4"));
  QCOMPARE(box("txtfixedparm")->text(), QStringLiteral("2"));
  // The fitted deltaG of experiment 1 stands in the first value cell, the fixed free signals
  // carry their mark.
  auto* grid = named<QTableWidget>(tab_.get(), QStringLiteral("MSHFlexGrid2"));
  // Row 0 and column 0 hold headings, so cell (1, 1) is the first value.
  QCOMPARE(gridText(grid, 1, 1), QStringLiteral("6.994950"));
  QCOMPARE(gridText(grid, 4, 2), QStringLiteral("F"));
  QVERIFY(named<QPushButton>(tab_.get(), QStringLiteral("cmdOKGraph"))->isEnabled());
  // Displaying results only reads files; it never calls the kernel.
  QVERIFY(runner_.calls.empty());
}

// Without a saved answer file there is nothing to show or copy, and no page is asked for.
void ResultsTabTest::neverSavedMeansNoResults() {
  // A count of zero shows that neither call asked the main window to switch pages.
  QSignalSpy tabs(tab_.get(), &ResultsTab::tabRequested);
  tab_->displayLastResults();
  tab_->copyResults();
  // The two messages come in call order: first from displayLastResults, then from copyResults.
  QCOMPARE(
      dialogs_.messages,
      (QStringList{QStringLiteral("No .RES file found!"),
                   QStringLiteral("No answer file was saved. Please first save an answer file and then run talvor.")}));
  QCOMPARE(tabs.count(), 0);
}

void ResultsTabTest::covarianceScanGoesThroughTheRunner() {
  // The answer-file writer gave experiment 1's deltaG line logic number 7.
  addLogicNumber(1, 7);
  // The first opening prepares a non-simulation run and names t.con and t.cov as stale.
  tab_->openCovariance();
  CovarianceWindow* form8 = tab_->covarianceWindow();
  QVERIFY(form8);
  // The first opening clears earlier scans only; the last Calculate's results stay readable.
  QCOMPARE(runner_.prepared.size(), size_t{1});
  QVERIFY(!runner_.prepared[0].simulation);
  QCOMPARE(runner_.prepared[0].stale, (std::vector<std::string>{"t.con", "t.cov"}));

  auto* setup = named<QTableWidget>(form8, QStringLiteral("mshflexgrid3"));
  // Clicking the parameter cell and then choosing combo item 0 fills the cell with the parameter's
  // label.
  emit setup->cellClicked(1, 1);
  emit named<QComboBox>(form8, QStringLiteral("ComboFitP"))->activated(0);
  QCOMPARE(setup->item(1, 1)->text(), QStringLiteral("P1L1  Site: 1 for Expt: 1"));
  const QStringList range{QStringLiteral("6.0"), QStringLiteral("8.0"), QStringLiteral("0.5")};
  auto* editor = named<QLineEdit>(form8, QStringLiteral("mskinput"));
  // Rows 2, 3 and 4 of column 1 take the lower bound, the upper bound and the step, in that order.
  for (int r = 0; r < 3; ++r) typeIntoCell(setup, editor, 2 + r, 1, range[r]);
  named<QPushButton>(form8, QStringLiteral("cmdcov"))->click();
  // runEnded waits for the run started by the click to finish before the call is inspected.
  QVERIFY(runEnded(*runs_));

  QCOMPARE(runner_.calls.size(), size_t{1});
  const KernelCall& call = runner_.calls[0];
  // One scanned parameter gives scanCount 1, and logic number 7 fills both scanLogic slots; ranges
  // carry the typed 6.0, 8.0 and 0.5 in row order.
  QCOMPARE(call.mode, 1);
  QCOMPARE(call.scanCount, 1);
  QCOMPARE(call.scanLogic[0], 7);
  QCOMPARE(call.scanLogicAgain[0], 7);
  QCOMPARE(call.ranges[0], 6.0);
  QCOMPARE(call.ranges[1], 8.0);
  QCOMPARE(call.ranges[2], 0.5);
  // The kernel runs in the session's application folder, not in the project folder.
  QCOMPARE(runner_.runFolders[0].application.string(), appDir_->path().toStdString());
  QCOMPARE(named<QLineEdit>(form8, QStringLiteral("txtcalculating"))->text(), QStringLiteral("Analysis is complete."));
  // A trailing zero is dropped from the mantissa: 12.5 shows as "1.25E+01" and 14.0 as "1.4E+01".
  QCOMPARE(named<QLabel>(form8, QStringLiteral("lbl67val"))->text(), QStringLiteral("1.25E+01"));
  QCOMPARE(named<QLabel>(form8, QStringLiteral("lbl97val"))->text(), QStringLiteral("1.4E+01"));

  // Closed and opened again: the set-up is kept, so nothing more is deleted.
  named<QPushButton>(form8, QStringLiteral("cmdexit"))->click();
  // The same window object comes back, so the setup pointer taken earlier still reads the chosen
  // parameter, and this second prepare names no stale files.
  tab_->openCovariance();
  QCOMPARE(runner_.prepared.size(), size_t{2});
  QVERIFY(runner_.prepared[1].stale.empty());
  QCOMPARE(setup->item(1, 1)->text(), QStringLiteral("P1L1  Site: 1 for Expt: 1"));
}

// The step reaches the kernel as typed; a step that gives no points, or more than the plot
// holds, is refused with a message naming the parameter's cell.
void ResultsTabTest::scanStepKeepsEveryDigit() {
  addLogicNumber(1, 7);
  tab_->openCovariance();
  CovarianceWindow* form8 = tab_->covarianceWindow();
  auto* setup = named<QTableWidget>(form8, QStringLiteral("mshflexgrid3"));
  auto* editor = named<QLineEdit>(form8, QStringLiteral("mskinput"));
  emit setup->cellClicked(1, 1);
  emit named<QComboBox>(form8, QStringLiteral("ComboFitP"))->activated(0);
  // An empty message marks a case whose scan must reach the kernel.
  struct Case {
    QStringList range;
    QString message;  // empty: the scan runs
  };
  // Case 1 runs with 0.01 / 0.0004 = 25 steps. Case 2 has a step of zero, and case 3 has its lower
  // bound above its upper bound, so neither gives any point. Case 4 needs about 1 / 0.0013 ≈ 769
  // steps, which is over the plot's limit.
  const Case cases[] = {
      {{"6.99", "7.0", "0.0004"}, {}},
      {{"6.9", "7.1", "0"},
       "Delta Increment of fitting param. #: 1 gives no scan points from its Lower Bound to its Upper Bound."},
      {{"7.1", "6.9", "0.01"},
       "Delta Increment of fitting param. #: 1 gives no scan points from its Lower Bound to its Upper Bound."},
      {{"0", "1", "0.0013"}, "Max. number of plottable points exceeded for fitting param. #:  1"},
  };
  for (const Case& c : cases) {
    // Both records are cleared so each case is judged only by its own click.
    dialogs_.messages.clear();
    runner_.calls.clear();
    for (int r = 0; r < 3; ++r) typeIntoCell(setup, editor, 2 + r, 1, c.range[r]);
    // The step cell keeps the exact text, so "0.0004" is not rounded for display.
    QCOMPARE(setup->item(4, 1)->text(), c.range[2]);
    named<QPushButton>(form8, QStringLiteral("cmdcov"))->click();
    QVERIFY(runEnded(*runs_));
    if (c.message.isEmpty()) {
      QCOMPARE(dialogs_.messages, QStringList());
      QCOMPARE(runner_.calls.size(), size_t{1});
      // The exact double comparisons show that the typed text is parsed straight into ranges, with
      // no digits lost on the way.
      QCOMPARE(runner_.calls[0].ranges[0], 6.99);
      QCOMPARE(runner_.calls[0].ranges[2], 0.0004);
    } else {
      QCOMPARE(dialogs_.messages, QStringList{c.message});
      QVERIFY(runner_.calls.empty());
    }
  }
}

void ResultsTabTest::covarianceOpeningThatCannotPrepareSaysOops() {
  runner_.prepareSucceeds = false;
  tab_->openCovariance();
  // A failed preparation produces exactly one message.
  QCOMPARE(dialogs_.messages, QStringList{QStringLiteral("Oops")});
}

void ResultsTabTest::showsStandardErrorsAndConstantsBesideTheTable() {
  // Needs both fit.res and fit.json, since the uncertainty and constants tables come from the
  // summary.
  displayTwoTitrations();
  auto* errors = named<QTableWidget>(tab_.get(), QStringLiteral("gridUncertainty"));
  auto* constants = named<QTableWidget>(tab_.get(), QStringLiteral("gridConstants"));
  auto* status = named<QLabel>(tab_.get(), QStringLiteral("lblFitSummary"));
  // One row per parameter. Row 0 is the fitted deltaG and row 2 a fixed signal, whose two
  // right-hand columns read "fixed" instead of numbers.
  QCOMPARE(errors->rowCount(), 4);
  const QStringList deltaG{QStringLiteral("1"),       QStringLiteral("deltaG P1L1"), QStringLiteral("1, 2"),
                           QStringLiteral("6.99495"), QStringLiteral("0.0108"),      QStringLiteral("0.00966")};
  const QStringList fixedSignal{QStringLiteral("3"), QStringLiteral("Xval P1"), QStringLiteral("1, 2"),
                                QStringLiteral("1"), QStringLiteral("fixed"),   QStringLiteral("fixed")};
  for (int c = 0; c < deltaG.size(); ++c) {
    QCOMPARE(errors->item(0, c)->text(), deltaG[c]);
    QCOMPARE(errors->item(2, c)->text(), fixedSignal[c]);
  }
  // One constant per experiment that uses the free energy, in the model's unit, with its Kd.
  QCOMPARE(constants->rowCount(), 2);
  const QStringList pl{QStringLiteral("1"),     QStringLiteral("2"),         QStringLiteral("P1L1"),
                       QStringLiteral("291"),   QStringLiteral("0.1791951"), QStringLiteral("0.00334"),
                       QStringLiteral("uM^-1"), QStringLiteral("5.580509"),  QStringLiteral("0.104"),
                       QStringLiteral("uM")};
  for (int c = 0; c < pl.size(); ++c) QCOMPARE(constants->item(1, c)->text(), pl[c]);
  QCOMPARE(status->text(), QStringLiteral("Fit ended: no improvement"));
  // The specified table keeps its own content beside them.
  QCOMPARE(gridText(named<QTableWidget>(tab_.get(), QStringLiteral("MSHFlexGrid2")), 1, 1), QStringLiteral("6.994950"));

  // A kernel that judges its end and counts both degrees of freedom says so under the tables.
  QFile::remove(projectPath(QStringLiteral("fit.json")));
  // The old fit.json is removed first because QFile::copy will not overwrite it.
  QFile::copy(fixture("two-titrations-standard-scan.json"), projectPath(QStringLiteral("fit.json")));
  tab_->displayLastResults();
  QCOMPARE(status->text(), QStringLiteral("Fit ended: no improvement\nFit converged"));
  auto* degrees = named<QLabel>(tab_.get(), QStringLiteral("lblDegreesOfFreedomFree"));
  // The two counts differ by 2, the number of experiments: 28 - 2 = 26.
  QVERIFY(
      degrees->text().startsWith(QStringLiteral("Degrees of freedom: 26 (points - experiments - free "
                                                "parameters), 28 (points - free parameters)")));
  QVERIFY(!degrees->toolTip().isEmpty());

  // A damaged summary says why instead of showing numbers.
  QFile::remove(projectPath(QStringLiteral("fit.json")));
  QFile::copy(fixture("bad-value-is-text.json"), projectPath(QStringLiteral("fit.json")));
  tab_->displayLastResults();
  // A summary that fails to parse empties the table, and the status line ends with the parser's
  // reason.
  QCOMPARE(errors->rowCount(), 0);
  QVERIFY(status->text().endsWith(QStringLiteral("field \"parameters[0].value\" is neither a number nor null")));

  // No summary (an older kernel) and a simulation show none.
  QFile::remove(projectPath(QStringLiteral("fit.json")));
  // Without fit.json the tables and the status are emptied, while fit.res is still shown.
  tab_->displayLastResults();
  QCOMPARE(errors->rowCount(), 0);
  QCOMPARE(constants->rowCount(), 0);
  QCOMPARE(status->text(), QString());
  QFile::copy(fixture("two-titrations.json"), projectPath(QStringLiteral("fit.json")));
  // In a simulation, a summary on disk is not shown, and no message is raised.
  session_->edit(Session::Experiments, [](ProjectModel& project, MasterTableState&) { setSimulation(project, true); });
  tab_->displayLastResults();
  QCOMPARE(errors->rowCount(), 0);
  QCOMPARE(dialogs_.messages, QStringList());
}

void ResultsTabTest::correlationViewShadesAndCopiesWithLabels() {
  displayTwoTitrations();
  auto* view = named<QTableView>(tab_.get(), QStringLiteral("correlationView"));
  const QAbstractItemModel* model = view->model();
  QCOMPARE(model->rowCount(), 2);
  QCOMPARE(model->columnCount(), 2);
  // Row headings carry the parameter number, then the name and its experiments; column tooltips
  // give the label without the number.
  QCOMPARE(model->headerData(0, Qt::Vertical).toString(), QStringLiteral("1: deltaG P1L1, exp 1, 2"));
  QCOMPARE(model->headerData(1, Qt::Vertical).toString(), QStringLiteral("2: Xval P1L1, exp 1, 2"));
  QCOMPARE(model->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("Xval P1L1, exp 1, 2"));
  // Correlations are shown with three decimals.
  QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("-0.806"));
  // Red for the negative correlation, blue on the diagonal, and text that stands out on both.
  const QColor negative = model->index(0, 1).data(Qt::BackgroundRole).value<QBrush>().color();
  const QColor diagonal = model->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color();
  QVERIFY(negative.red() > negative.blue());
  QVERIFY(diagonal.blue() > diagonal.red());
  QCOMPARE(model->index(0, 0).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::white));

  // The copy is tab-separated with one line per row, a corner cell reading "Correlation", and a
  // newline after the last row.
  const QString whole = QStringLiteral(
      "Correlation\tdeltaG P1L1, exp 1, 2\tXval P1L1, exp 1, 2\n"
      "deltaG P1L1, exp 1, 2\t1.000\t-0.806\n"
      "Xval P1L1, exp 1, 2\t-0.806\t1.000\n");
  // The clipboard is emptied first, so the check below can only pass on what the button copied.
  QApplication::clipboard()->clear();
  named<QPushButton>(tab_.get(), QStringLiteral("cmdCopyCorrelation"))->click();
  QCOMPARE(QApplication::clipboard()->text(), whole);

  // Ctrl+C copies the selected block with its labels.
  view->selectionModel()->select(model->index(1, 0), QItemSelectionModel::ClearAndSelect);
  view->selectionModel()->select(model->index(1, 1), QItemSelectionModel::Select);
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Correlation\tdeltaG P1L1, exp 1, 2\tXval P1L1, exp 1, 2\n"
                                                             "Xval P1L1, exp 1, 2\t-0.806\t1.000\n"));

  // A new run clears what was shown.
  session_->resetResults();
  QCOMPARE(model->rowCount(), 0);
  QVERIFY(!named<QPushButton>(tab_.get(), QStringLiteral("cmdCopyCorrelation"))->isEnabled());
}

void ResultsTabTest::copiedSummaryTablesCarryTheSignNote() {
  displayTwoTitrations();
  // The expected text comes from signNote itself, so the test does not depend on its wording.
  const QString note = QString::fromStdString(signNote());
  const struct {
    const char* grid;
    int row;
    bool noted;
  } cases[] = {{"gridUncertainty", 0, true}, {"gridUncertainty", 1, false}, {"gridConstants", 0, true}};
  for (const auto& c : cases) {
    auto* grid = named<QTableWidget>(tab_.get(), QString::fromLatin1(c.grid));
    QCOMPARE(grid->item(c.row, 1)->toolTip().endsWith(note), c.noted);
  }
  // The free energy's table and the constants' give the note to their copies' first line.
  for (const char* name : {"gridUncertainty", "gridConstants"})
    QCOMPARE(named<QTableWidget>(tab_.get(), QString::fromLatin1(name))->property(kGridCopyNote).toString(), note);
}

void ResultsTabTest::covarianceWindowStatesTheLimits() {
  const std::string fixtures = TALVOR_RESULT_FIXTURES;
  // deltaG of experiment 1 carries logic number 1, as in the scanned example.
  addLogicNumber(1, 1);
  // An earlier scan's limits are not shown for a scan that leaves none.
  QFile stale(appDir_->filePath(QStringLiteral("t.lim")));
  QVERIFY(stale.open(QIODevice::WriteOnly));
  stale.write("1 0.67 0.96 1 2\n");
  stale.close();
  for (const char* name : {"t.con", "t.cov"})
    runner_.leaves.push_back({fixtures + "/two-titrations-scan." + (name + 2), name});

  tab_->openCovariance();
  CovarianceWindow* form8 = tab_->covarianceWindow();
  auto* setup = named<QTableWidget>(form8, QStringLiteral("mshflexgrid3"));
  emit setup->cellClicked(1, 1);
  emit named<QComboBox>(form8, QStringLiteral("ComboFitP"))->activated(0);
  const QStringList range{QStringLiteral("6.9"), QStringLiteral("7.1"), QStringLiteral("0.01")};
  auto* editor = named<QLineEdit>(form8, QStringLiteral("mskinput"));
  for (int r = 0; r < 3; ++r) typeIntoCell(setup, editor, 2 + r, 1, range[r]);
  auto* limits = named<QLabel>(form8, QStringLiteral("lblLimits"));
  auto* analyze = named<QPushButton>(form8, QStringLiteral("cmdcov"));
  analyze->click();
  QVERIFY(runEnded(*runs_));
  QCOMPARE(runner_.calls.size(), size_t{1});
  // The empty label shows that the stale limits were not taken for this scan's limits.
  QCOMPARE(limits->text(), QString());

  runner_.leaves.push_back({fixtures + "/two-titrations-scan.lim", "t.lim"});
  // The first run's copies are removed so the runner's QFile::copy can place them again.
  for (const char* name : {"t.con", "t.cov"}) QFile::remove(appDir_->filePath(QString::fromLatin1(name)));
  analyze->click();
  QVERIFY(runEnded(*runs_));
  // A grid of step 0.01 supports three decimals.
  QCOMPARE(limits->text(), QStringLiteral("Confidence limits, logic # 1:\n"
                                          "p = 0.67: lower 6.974, upper 7.016\n"
                                          "p = 0.9772: lower 6.941, upper 7.050"));
  // The plot keeps its drawing: the scan's points are still drawn.
  QVERIFY(!form8->picture()->items().empty());
}

// The kernel's account of the scan's end stands in the window: stopped (the limits file's last
// line), and the refits that failed (the summary), which the plot marks apart.
void ResultsTabTest::covarianceWindowReportsAStoppedScanAndFailedRefits() {
  addLogicNumber(1, 1);
  // The limits and summary are built in the project folder and copied to the application folder by
  // the run, like the other leaves.
  QFile::copy(fixture("two-titrations-scan.lim"), projectPath(QStringLiteral("t.lim")));
  QFile lim(projectPath(QStringLiteral("t.lim")));
  QVERIFY(lim.open(QIODevice::Append));
  // The "stopped" line is appended after the fixture's last line, where the window looks for a
  // stopped scan.
  lim.write("stopped\n");
  lim.close();
  QFile source(fixture("two-titrations-scan.json"));
  QVERIFY(source.open(QIODevice::ReadOnly));
  QByteArray json = source.readAll();
  // Cutting at the last '}' also drops anything after it, so the appended text adds one field and
  // then closes the object again.
  json.truncate(json.lastIndexOf('}'));
  // One failed refit, at scan value 7.0 for logic number 1.
  json += R"(, "scan_failed_points": [{"logic": 1, "values": [7.0]}]})";
  QFile summary(projectPath(QStringLiteral("t.json")));
  QVERIFY(summary.open(QIODevice::WriteOnly));
  summary.write(json);
  summary.close();
  const std::string fixtureDir = TALVOR_RESULT_FIXTURES;
  for (const char* name : {"t.con", "t.cov"})
    runner_.leaves.push_back({fixtureDir + "/two-titrations-scan." + (name + 2), name});
  for (const char* name : {"t.lim", "t.json"})
    runner_.leaves.push_back({projectPath(QString::fromLatin1(name)).toStdString(), name});

  tab_->openCovariance();
  CovarianceWindow* form8 = tab_->covarianceWindow();
  auto* setup = named<QTableWidget>(form8, QStringLiteral("mshflexgrid3"));
  emit setup->cellClicked(1, 1);
  emit named<QComboBox>(form8, QStringLiteral("ComboFitP"))->activated(0);
  auto* editor = named<QLineEdit>(form8, QStringLiteral("mskinput"));
  const QStringList range{QStringLiteral("6.9"), QStringLiteral("7.1"), QStringLiteral("0.01")};
  for (int r = 0; r < 3; ++r) typeIntoCell(setup, editor, 2 + r, 1, range[r]);
  named<QPushButton>(form8, QStringLiteral("cmdcov"))->click();
  QVERIFY(runEnded(*runs_));
  // The status names the stop and the count of failed refits, here 1.
  QCOMPARE(named<QLineEdit>(form8, QStringLiteral("txtcalculating"))->text(),
           QStringLiteral("Scan stopped by Cancel; the points reached so far are shown. The refit failed at 1 scan "
                          "points, marked apart by grey crosses."));
  int grey = 0;
  // Grey primitives are counted by exact colour; the single failed point gives two of them.
  for (const PlotPrimitive& p : form8->picture()->items()) grey += p.colour == PaletteColour{128, 128, 128};
  QCOMPARE(grey, 2);
  // A stopped scan still shows the limits from its points.
  QVERIFY(named<QLabel>(form8, QStringLiteral("lblLimits"))->text().startsWith(QStringLiteral("Confidence limits")));
}

QTEST_MAIN(ResultsTabTest)
#include "results_tab_test.moc"
