// The desktop program used as a scientist uses it, on real folders with the kernel library
// built here: projects outside the program's folder, folders with a dot in their names, a
// project loaded after another was saved, examples run straight from the command line, and
// the console kernel as the independent reference.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <map>
#include <memory>

#include "core/text_file.h"
#include "project/answer_file_loader.h"
#include "results/covariance_window.h"
#include "results/fit_graph_window.h"
#include "results/fit_plot.h"
#include "results/results_summary.h"
#include "results/results_tab.h"
#include "shell/main_window.h"
#include "support/grid_text.h"
#include "support/recording_dialogs.h"

using namespace talvorgui;

namespace {

QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every file below `folder` with its bytes.
std::map<QString, QByteArray> snapshot(const QString& folder) {
  std::map<QString, QByteArray> files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    files[path] = contents(path);
  }
  return files;
}

}  // namespace

class ProjectSafetyTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void saveALoadBCalculateLeavesAWhole();
  void examplesRunAfterLoadFromADottedFolder_data();
  void examplesRunAfterLoadFromADottedFolder();
  void desktopFitEqualsTheConsoleKernels();
  void failedSaveLeavesNoTrace();
  void covarianceWindowKeepsResultsAndSetUp();
  void simulationGraphShowsTheSimulatedValues();
  void transferKeepsElementNamesAndABackup();
  void runAfterLoadLeavesAFileWhoseLinksCannotBeShown();
  void newProjectEmptiesResultsAndStaleScanColumns();

 private:
  QString copyExample(const QString& name, const QString& folder);
  QString user(const QString& name) const { return userFolder_->filePath(name); }
  QString app(const QString& name) const { return appFolder_->filePath(name); }
  QString messages() const { return dialogs_.messages.join(u'|'); }
  template <typename T>
  T* widget(const char* name) {
    return named<T>(window_.get(), QString::fromLatin1(name));
  }

  std::unique_ptr<QTemporaryDir> appFolder_;
  std::unique_ptr<QTemporaryDir> userFolder_;
  RecordingDialogs dialogs_;
  RecordingOpener opener_;
  std::unique_ptr<MainWindow> window_;
};

void ProjectSafetyTest::init() {
  appFolder_ = std::make_unique<QTemporaryDir>();
  userFolder_ = std::make_unique<QTemporaryDir>();
  QVERIFY(QFile::copy(QStringLiteral(TALVOR_KERNEL_LIBRARY), app(QStringLiteral("libtalvorg.so"))));
  for (const char* table : {"global.tbl", "sim.tbl", "nosim.tbl"})
    QVERIFY(QFile::copy(QStringLiteral(TALVOR_EXAMPLES_DIR "/settings/") + table, app(QString::fromLatin1(table))));
  QVERIFY(QDir(appFolder_->path()).mkpath(QStringLiteral("temp")));
  // The program's own bundled data: a project must never be fitted to these.
  QVERIFY(QDir(appFolder_->path()).mkpath(QStringLiteral("data")));
  QDir::setCurrent(appFolder_->path());
  dialogs_ = RecordingDialogs();
  window_ = std::make_unique<MainWindow>(appFolder_->path(), dialogs_, opener_);
  window_->setKernelLibraryText(app(QStringLiteral("libtalvorg.so")));
}

void ProjectSafetyTest::cleanup() {
  window_.reset();
  QDir::setCurrent(QDir::tempPath());
}

QString ProjectSafetyTest::copyExample(const QString& name, const QString& folder) {
  const QDir example(QStringLiteral(TALVOR_EXAMPLES_DIR "/") + name);
  QDir().mkpath(folder);
  for (const QString& file : example.entryList(QDir::Files))
    if (!QFile::copy(example.filePath(file), folder + u'/' + file)) return {};
  return folder + QStringLiteral("/t.ans");
}

// Save and calculate project A, load project B, press Calculate: the program asks where B goes
// and A's folder stays byte for byte as it was.
void ProjectSafetyTest::saveALoadBCalculateLeavesAWhole() {
  const QString a = copyExample(QStringLiteral("dimer-titration"), user(QStringLiteral("a")));
  const QString b = copyExample(QStringLiteral("two-titrations"), user(QStringLiteral("b")));
  window_->loadAnswerFile(a);
  dialogs_.paths = QStringList{user(QStringLiteral("a/A.ans"))};
  widget<QPushButton>("CmdSave")->click();
  widget<QPushButton>("CmdTalvor")->click();
  QVERIFY(runEnded(window_->runs()));
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(messages()));
  QCOMPARE(widget<QLabel>("lblcalculate")->text(), QStringLiteral("Analysis done."));
  const auto before = snapshot(user(QStringLiteral("a")));

  window_->loadAnswerFile(b);
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(messages()));
  QCOMPARE(widget<QLineEdit>("txtansfile")->text(), QStringLiteral("Saved answer file"));
  // Cancelled: nothing runs, nothing is written.
  dialogs_.paths = QStringList{};
  widget<QPushButton>("CmdTalvor")->click();
  QVERIFY(runEnded(window_->runs()));
  QCOMPARE(dialogs_.messages.takeLast(), QStringLiteral("Save was canceled or problem writing file(s)"));
  QVERIFY(widget<QLabel>("lblcalculate")->text().isEmpty());
  QVERIFY(snapshot(user(QStringLiteral("a"))) == before);

  dialogs_.paths = QStringList{user(QStringLiteral("b/B.ans"))};
  widget<QPushButton>("CmdTalvor")->click();
  QVERIFY(runEnded(window_->runs()));
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(messages()));
  QCOMPARE(widget<QLabel>("lblcalculate")->text(), QStringLiteral("Analysis done."));
  QVERIFY(QFile::exists(user(QStringLiteral("b/bindm.ans"))));
  QVERIFY(snapshot(user(QStringLiteral("a"))) == before);
}

void ProjectSafetyTest::examplesRunAfterLoadFromADottedFolder_data() {
  QTest::addColumn<QString>("example");
  for (const char* name : {"dimer-titration", "two-titrations", "denaturation"})
    QTest::newRow(name) << QString::fromLatin1(name);
}

// As `talvorgui <path>` with "Run after load" ticked: the example loads, runs, its results land
// beside it, the graph opens, and the example still loads afterwards.
void ProjectSafetyTest::examplesRunAfterLoadFromADottedFolder() {
  QFETCH(QString, example);
  const QString folder = user(QStringLiteral("first.last/") + example);
  const QString answer = copyExample(example, folder);
  QVERIFY(!answer.isEmpty());
  const QByteArray original = contents(answer);
  window_->findChild<QAction*>(QStringLiteral("RAL"))->setChecked(true);
  window_->loadAnswerFile(answer);
  QVERIFY(runEnded(window_->runs()));
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(messages()));
  QCOMPARE(widget<QLabel>("lblcalculate")->text(), QStringLiteral("Analysis done."));
  QCOMPARE(widget<QTextEdit>("txterrors")->toPlainText(), QStringLiteral("No errors in calculation"));
  QVERIFY(QFile::exists(folder + QStringLiteral("/t.res")));
  QVERIFY(QFile::exists(folder + QStringLiteral("/t.tmp")));
  QVERIFY(!QFile::exists(user(QStringLiteral("first.res"))));
  QCOMPARE(contents(answer + QStringLiteral(".bak")), original);
  QVERIFY(!widget<QLineEdit>("txtTotalChi")->text().isEmpty());

  widget<QPushButton>("cmdOKGraph")->click();
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(messages()));
  auto* graph = window_->findChild<FitGraphWindow*>();
  QVERIFY(graph && graph->isVisible());
  graph->close();

  // The rewritten file is still the user's project, not a kernel copy naming tm.ans.
  QVERIFY(!contents(answer).contains("      tm.ans "));
  QVERIFY(!contents(answer).contains("/temp/"));
  window_->findChild<QAction*>(QStringLiteral("RAL"))->setChecked(false);
  window_->loadAnswerFile(answer);
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(messages()));
  QCOMPARE(widget<QLineEdit>("txtloadedfile")->text(), answer);
}

// The two-titrations example with its data in a subfolder, named relative to the answer file:
// the desktop shows the counts, chi-squares and values the console kernel writes when run in
// that folder. The program's folder holds decoys of the same names.
void ProjectSafetyTest::desktopFitEqualsTheConsoleKernels() {
  const QString desk = user(QStringLiteral("desk.v1"));
  const QString console = user(QStringLiteral("console.v1"));
  for (const QString& folder : {desk, console}) {
    const QString answer = copyExample(QStringLiteral("two-titrations"), folder);
    QDir(folder).mkpath(QStringLiteral("data"));
    for (const char* name : {"binding1.dat", "binding2.dat"})
      QVERIFY(QFile::rename(folder + u'/' + QString::fromLatin1(name), folder + QStringLiteral("/data/") + name));
    QByteArray text = contents(answer);
    text.replace("Filename:binding", "Filename:data/binding");
    QFile out(answer);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(text);
  }
  for (const char* name : {"binding1.dat", "binding2.dat"}) {
    QFile decoy(app(QStringLiteral("data/")) + QString::fromLatin1(name));
    QVERIFY(decoy.open(QIODevice::WriteOnly));
    decoy.write("1 99 1\n2 99 1\n");
  }

  QVERIFY(QFile::copy(app(QStringLiteral("nosim.tbl")), console + QStringLiteral("/global.tbl")));
  QProcess kernel;
  kernel.setWorkingDirectory(console);
  kernel.setStandardInputFile(QProcess::nullDevice());
  kernel.start(QStringLiteral(TALVOR_CONSOLE), {});
  QVERIFY(kernel.waitForFinished(120000));
  std::vector<std::string> consoleResult;
  QVERIFY(readTextLines((console + QStringLiteral("/t.res")).toStdString(), consoleResult));

  window_->findChild<QAction*>(QStringLiteral("RAL"))->setChecked(true);
  window_->loadAnswerFile(desk + QStringLiteral("/t.ans"));
  QVERIFY(runEnded(window_->runs()));
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(messages()));
  QCOMPARE(widget<QLabel>("lblcalculate")->text(), QStringLiteral("Analysis done."));

  ResultsSummary expected;
  QCOMPARE(readResultsSummary(consoleResult, window_->project(), expected), ResultsStatus::kRead);
  QCOMPARE(widget<QLineEdit>("txtTotalChi")->text(), QString::fromStdString(expected.totalChi));
  QCOMPARE(widget<QLineEdit>("txtfittedparm")->text(), QString::fromStdString(expected.fittedCount));
  QCOMPARE(widget<QLineEdit>("txtfixedparm")->text(), QString::fromStdString(expected.fixedCount));
  QCOMPARE(widget<QLineEdit>("txtdegfreed")->text(), QString::fromStdString(expected.degreesOfFreedom));
  for (int e = 1; e <= 2; ++e)
    QCOMPARE(named<QLineEdit>(window_.get(), QStringLiteral("mskchivalues_%1").arg(e))->text(),
             QString::fromStdString(expected.experiments[e - 1].chi));
  auto* grid = widget<QTableWidget>("MSHFlexGrid2");
  for (int e = 1; e <= 2; ++e)
    QCOMPARE(grid->item(0, 2 * e - 2)->text(), QString::fromStdString(expected.experiments[e - 1].first[0].value));
}

// A save that fails keeps the boxes as they were; a typed name gets ".ans"; an existing file
// is asked about once, by the program.
void ProjectSafetyTest::failedSaveLeavesNoTrace() {
  const QString a = copyExample(QStringLiteral("dimer-titration"), user(QStringLiteral("p")));
  window_->loadAnswerFile(a);
  dialogs_.paths = QStringList{user(QStringLiteral("p/first"))};
  widget<QPushButton>("CmdSave")->click();
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(messages()));
  QCOMPARE(widget<QLineEdit>("txtansfile")->text(), user(QStringLiteral("p/first.ans")));
  QCOMPARE(widget<QLineEdit>("txtmodelfilename")->text(), QStringLiteral("firstm.ans"));

  dialogs_.paths = QStringList{user(QStringLiteral("p/missing/second.ans"))};
  widget<QPushButton>("CmdSave")->click();
  QCOMPARE(dialogs_.messages.size(), 1);
  QVERIFY2(dialogs_.messages.takeFirst().contains(user(QStringLiteral("p/missing"))), "names the folder");
  QCOMPARE(widget<QLineEdit>("txtansfile")->text(), user(QStringLiteral("p/first.ans")));
  QCOMPARE(widget<QLineEdit>("txtmodelfilename")->text(), QStringLiteral("firstm.ans"));

  dialogs_.paths = QStringList{user(QStringLiteral("p/first.ans"))};
  dialogs_.answers = QList<bool>{true, true};
  widget<QPushButton>("CmdSave")->click();
  QCOMPARE(dialogs_.questions, (QStringList{QStringLiteral("Experiment File exists! Replace file?"),
                                            QStringLiteral("Model file exist! Replace file?")}));

  // A data file gone missing is named before the library is called.
  QVERIFY(QFile::remove(user(QStringLiteral("p/dimer.dat"))));
  widget<QPushButton>("CmdTalvor")->click();
  QVERIFY(runEnded(window_->runs()));
  QCOMPARE(dialogs_.messages.size(), 1);
  QVERIFY2(dialogs_.messages.first().startsWith(QStringLiteral("File: ") + user(QStringLiteral("p/dimer.dat"))),
           qPrintable(messages()));
  QVERIFY(widget<QLabel>("lblcalculate")->text().isEmpty());
}

// The covariance window never removes the last Calculate's results, and its title bar's close
// keeps the set-up as Close does.
void ProjectSafetyTest::covarianceWindowKeepsResultsAndSetUp() {
  const QString a = copyExample(QStringLiteral("dimer-titration"), user(QStringLiteral("c")));
  window_->loadAnswerFile(a);
  dialogs_.paths = QStringList{user(QStringLiteral("c/cov.ans"))};
  widget<QPushButton>("CmdSave")->click();
  widget<QPushButton>("CmdTalvor")->click();
  QVERIFY(runEnded(window_->runs()));
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(messages()));
  widget<QPushButton>("cmdcovariance")->click();
  QVERIFY(QFile::exists(app(QStringLiteral("t.res"))));
  QVERIFY(QFile::exists(app(QStringLiteral("t.tmp"))));
  CovarianceWindow* form8 = window_->resultsTab()->covarianceWindow();
  QVERIFY(form8 && form8->isVisible());
  auto* setup = named<QTableWidget>(form8, QStringLiteral("mshflexgrid3"));
  typeIntoCell(setup, named<QLineEdit>(form8, QStringLiteral("mskinput")), 2, 1, QStringLiteral("1.5"));
  form8->close();
  QVERIFY(!form8->isVisible());
  widget<QPushButton>("cmdcovariance")->click();
  QCOMPARE(setup->item(2, 1)->text(), QStringLiteral("1.5"));

  widget<QPushButton>("cmrescopy")->click();
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(messages()));
  QVERIFY(QFile::exists(user(QStringLiteral("c/cov.res"))));
}

// A simulation writes its values back into the data file in free format; the graph shows
// those values, and a screenshot of it goes into the build tree.
void ProjectSafetyTest::simulationGraphShowsTheSimulatedValues() {
  const QString a = copyExample(QStringLiteral("denaturation"), user(QStringLiteral("s")));
  window_->loadAnswerFile(a);
  dialogs_.paths = QStringList{user(QStringLiteral("s/sim.ans"))};
  widget<QPushButton>("CmdSave")->click();
  widget<QCheckBox>("chsim")->click();
  widget<QLineEdit>("txtseed")->setText(QStringLiteral("0"));
  widget<QPushButton>("CmdTalvor")->click();
  QVERIFY(runEnded(window_->runs()));
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(messages()));
  QCOMPARE(widget<QLabel>("lblcalculate")->text(), QStringLiteral("Simulation done."));
  widget<QPushButton>("cmrescopy")->click();
  // The simulation replaced the measured data file: its points are kept, and the user is told.
  QCOMPARE(dialogs_.messages.size(), 1);
  QVERIFY2(dialogs_.messages.takeFirst().contains(user(QStringLiteral("s/denat.dat.bak"))), "names the backup");
  QCOMPARE(contents(user(QStringLiteral("s/denat.dat.bak"))),
           contents(QStringLiteral(TALVOR_EXAMPLES_DIR "/denaturation/denat.dat")));
  widget<QPushButton>("cmdOKGraph")->click();
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(messages()));
  auto* graph = window_->findChild<FitGraphWindow*>();
  QVERIFY(graph && graph->isVisible());

  std::vector<std::string> simulated;
  QVERIFY(readTextLines(user(QStringLiteral("s/denat.dat")).toStdString(), simulated));
  QVERIFY(!simulated.empty());
  FitPlotData data;
  QVERIFY(readSimulationPoints(simulated, 1, data));
  // Simulated signals of this unfolding lie between its baselines, never in the hundreds of
  // thousands that fixed columns made of them.
  for (const PlotPoint& p : data.points[0]) QVERIFY2(p.y > 0.0 && p.y < 100.0, qPrintable(QString::number(p.y)));
  const QString shots = QStringLiteral(TALVOR_SCREENSHOT_DIR);
  QDir().mkpath(shots);
  graph->resize(900, 700);
  QCoreApplication::processEvents();
  QVERIFY(graph->grab().save(shots + QStringLiteral("/fit-graph-simulation.png"), "PNG"));
}

// Transfer rewrites the user's answer file: the old version stays as .bak, the element names
// come back with the fitted values, and the project keeps its own path.
void ProjectSafetyTest::transferKeepsElementNamesAndABackup() {
  copyExample(QStringLiteral("two-titrations"), user(QStringLiteral("t")));
  window_->loadAnswerFile(user(QStringLiteral("t/t.ans")));
  dialogs_.paths = QStringList{user(QStringLiteral("t/fit.ans"))};
  widget<QPushButton>("CmdSave")->click();
  widget<QPushButton>("CmdTalvor")->click();
  QVERIFY(runEnded(window_->runs()));
  widget<QPushButton>("cmrescopy")->click();
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(messages()));
  const QByteArray saved = contents(user(QStringLiteral("t/fit.ans")));
  widget<QPushButton>("cmdtransfer")->click();
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(messages()));
  QCOMPARE(contents(user(QStringLiteral("t/fit.ans.bak"))), saved);
  QVERIFY(contents(user(QStringLiteral("t/fit.ans"))) != saved);
  QCOMPARE(QString::fromStdString(window_->project().elementNames[0].text), QStringLiteral("P"));
  QCOMPARE(QString::fromStdString(window_->project().elementNames[1].text), QStringLiteral("L"));
  QCOMPARE(widget<QLineEdit>("txtansfile")->text(), user(QStringLiteral("t/fit.ans")));
}

// A file that shares one number between two rows cannot be shown by link patterns: the load
// says so, and Run after load leaves the file as it is.
void ProjectSafetyTest::runAfterLoadLeavesAFileWhoseLinksCannotBeShown() {
  const QString answer = copyExample(QStringLiteral("two-titrations"), user(QStringLiteral("l")));
  QByteArray text = contents(answer);
  const int second = text.indexOf("Filename:binding2.dat");
  const int fixed = text.indexOf("fix             03  03", second);
  QVERIFY(second > 0 && fixed > second);
  text.replace(fixed, 22, "fix             01  01");
  {
    QFile out(answer);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(text);
  }
  window_->findChild<QAction*>(QStringLiteral("RAL"))->setChecked(true);
  window_->loadAnswerFile(answer);
  QVERIFY(runEnded(window_->runs()));
  QVERIFY(!dialogs_.messages.isEmpty());
  QVERIFY2(dialogs_.messages.first().startsWith(QStringLiteral("Row 1 (")), qPrintable(messages()));
  QCOMPARE(contents(answer), text);
  QVERIFY(!QFile::exists(answer + QStringLiteral(".bak")));
  QVERIFY(widget<QLabel>("lblcalculate")->text().isEmpty());
}

// After a load of a smaller project, the results table holds no value of the old one, and a
// scan column whose parameter is gone is reset.
void ProjectSafetyTest::newProjectEmptiesResultsAndStaleScanColumns() {
  copyExample(QStringLiteral("two-titrations"), user(QStringLiteral("n2")));
  copyExample(QStringLiteral("dimer-titration"), user(QStringLiteral("n1")));
  window_->findChild<QAction*>(QStringLiteral("RAL"))->setChecked(true);
  window_->loadAnswerFile(user(QStringLiteral("n2/t.ans")));
  QVERIFY(runEnded(window_->runs()));
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(messages()));
  auto* grid = widget<QTableWidget>("MSHFlexGrid2");
  QVERIFY(!grid->item(0, 2)->text().isEmpty());

  widget<QPushButton>("cmdcovariance")->click();
  CovarianceWindow* form8 = window_->resultsTab()->covarianceWindow();
  auto* setup = named<QTableWidget>(form8, QStringLiteral("mshflexgrid3"));
  auto* choices = named<QComboBox>(form8, QStringLiteral("ComboFitP"));
  emit setup->cellClicked(1, 1);
  emit choices->activated(choices->count() - 1);  // a parameter of experiment 2
  QVERIFY(setup->item(1, 1)->text().endsWith(QStringLiteral(" for Expt: 2")));
  QVERIFY(!setup->item(0, 1)->text().isEmpty());
  named<QPushButton>(form8, QStringLiteral("cmdexit"))->click();

  window_->findChild<QAction*>(QStringLiteral("RAL"))->setChecked(false);
  window_->loadAnswerFile(user(QStringLiteral("n1/t.ans")));
  widget<QPushButton>("cmdDisplayRes")->click();
  QCOMPARE(dialogs_.messages.takeLast(), QStringLiteral("No .RES file found!"));
  for (int r = 0; r < grid->rowCount(); ++r)
    for (int c = 0; c + 1 < grid->columnCount(); c += 2)
      QVERIFY2(!grid->item(r, c) || grid->item(r, c)->text().isEmpty() ||
                   grid->item(r, c)->text() == QStringLiteral("N/A (leave blank)") ||
                   grid->item(r, c)->text() == QStringLiteral("Leave Blank"),
               qPrintable(grid->item(r, c)->text()));
  // The new project has not run: there is nothing to scan yet. Opened all the same, the window
  // holds no column of the old project's parameters.
  QVERIFY(!widget<QPushButton>("cmdcovariance")->isEnabled());
  widget<QPushButton>("cmdcovariance")->setEnabled(true);
  widget<QPushButton>("cmdcovariance")->click();
  QVERIFY(!setup->item(1, 1) || setup->item(1, 1)->text().isEmpty());
  QVERIFY(!setup->item(0, 1) || setup->item(0, 1)->text().isEmpty());
}

QTEST_MAIN(ProjectSafetyTest)
#include "project_safety_test.moc"
