/*
 * Drives the desktop MainWindow end to end for saving, loading, reloading and running Calculate.
 * Dialogs and the file opener are replaced by recorders that the window is handed at construction.
 * The test feeds them paths and answers, clicks widgets found by their object names, and then
 * checks the recorded messages, the widget texts and the files left on disk. Each slot builds its
 * project either by copying an example into the user folder and loading its t.ans, or by editing
 * the session directly. The app folder holds the kernel library copy, the settings tables and the
 * temp and data folders, and it is the working directory while the slot runs.
 */
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <memory>

#include "shell/main_window.h"
#include "support/grid_text.h"
#include "support/recording_dialogs.h"

using namespace talvorgui;

// Save, load and Calculate in a fresh application folder that holds the kernel library and the
// settings tables, with the example projects copied into a user folder.
class ProjectFilesTest : public QObject {
  Q_OBJECT

 private slots:
  // QtTest calls init before and cleanup after every private slot, so each test gets new folders
  // and a new window.
  void init();
  void cleanup();
  void runBeforeSaveDoesNothing();
  void saveChecksComeFirst();
  void loadSaveAndCalculate();
  void simulationWithSeedZero();
  void runAfterLoadAnalysesTheLoadedFile();
  void wrongFileTypeIsRefused();
  void reloadStartsFromACleanRun();
  void simulationGridCreatesAbscissaFiles();
  void enterInFileBoxCreatesOneFile();

 private:
  void copyExample(const QString& name);
  // Both helpers join a bare file name onto the current temporary folder, so paths change with
  // every init.
  QString user(const QString& name) const { return userFolder_->filePath(name); }
  QString app(const QString& name) const { return appFolder_->filePath(name); }
  template <typename T>
  T* widget(const char* name) {
    // Lookup is by object name, so these tests depend on the names the window gives its controls,
    // such as CmdSave or txtloadedfile.
    return named<T>(window_.get(), QString::fromLatin1(name));
  }

  // Held by unique_ptr so init can replace them per slot; window_ is declared after the recorders
  // it is given, so it is destroyed before them.
  std::unique_ptr<QTemporaryDir> appFolder_;
  std::unique_ptr<QTemporaryDir> userFolder_;
  RecordingDialogs dialogs_;
  RecordingOpener opener_;
  std::unique_ptr<MainWindow> window_;
};

void ProjectFilesTest::init() {
  appFolder_ = std::make_unique<QTemporaryDir>();
  userFolder_ = std::make_unique<QTemporaryDir>();
  QVERIFY(QFile::copy(QStringLiteral(TALVOR_KERNEL_LIBRARY), app(QStringLiteral("libtalvorg.so"))));
  for (const char* table : {"global.tbl", "sim.tbl", "nosim.tbl"})
    QVERIFY(QFile::copy(QStringLiteral(TALVOR_EXAMPLES_DIR "/settings/") + table, app(QString::fromLatin1(table))));
  QVERIFY(QDir(appFolder_->path()).mkpath(QStringLiteral("temp")));
  QVERIFY(QDir(appFolder_->path()).mkpath(QStringLiteral("data")));
  // Set before the window is built; loadSaveAndCalculate checks at its end that a run leaves the
  // working directory here.
  QDir::setCurrent(appFolder_->path());
  // Clears paths, answers, questions and messages left over from the previous slot.
  dialogs_ = RecordingDialogs();
  window_ = std::make_unique<MainWindow>(appFolder_->path(), dialogs_, opener_);
  window_->setKernelLibraryText(app(QStringLiteral("libtalvorg.so")));
}

void ProjectFilesTest::cleanup() {
  // The window goes first, then the working directory leaves the app folder so that folder is not
  // current when the next init replaces the QTemporaryDir and deletes it.
  window_.reset();
  QDir::setCurrent(QDir::tempPath());
}

void ProjectFilesTest::copyExample(const QString& name) {
  const QDir example(QStringLiteral(TALVOR_EXAMPLES_DIR "/") + name);
  // Copies the example's files flat into the user folder; a failing QVERIFY returns only from this
  // helper, so the caller carries on but the test is marked failed.
  for (const QString& file : example.entryList(QDir::Files)) QVERIFY(QFile::copy(example.filePath(file), user(file)));
}

// Calculate with nothing saved must leave no message, no progress text, no result files and both
// result buttons disabled.
void ProjectFilesTest::runBeforeSaveDoesNothing() {
  widget<QPushButton>("CmdTalvor")->click();
  QVERIFY(runEnded(window_->runs()));
  QVERIFY(dialogs_.messages.isEmpty());
  QVERIFY(widget<QLabel>("lblcalculate")->text().isEmpty());
  QVERIFY(widget<QTextEdit>("rtbprogress")->toPlainText().isEmpty());
  QVERIFY(!QFile::exists(app(QStringLiteral("t.res"))));
  QVERIFY(!QFile::exists(app(QStringLiteral("output.txt"))));
  QVERIFY(!widget<QPushButton>("cmrescopy")->isEnabled());
  QVERIFY(!widget<QPushButton>("cmdcovariance")->isEnabled());
}

// Each check stops the save with its message and writes nothing.
void ProjectFilesTest::saveChecksComeFirst() {
  copyExample(QStringLiteral("dimer-titration"));
  window_->loadAnswerFile(user(QStringLiteral("t.ans")));
  QVERIFY(dialogs_.messages.isEmpty());

  // An empty list of paths gives the save dialog no file, which the window reports as a canceled
  // save.
  dialogs_.paths = QStringList{};
  widget<QPushButton>("CmdSave")->click();
  QCOMPARE(dialogs_.messages.takeLast(), QStringLiteral("Save was canceled or problem writing file(s)"));

  dialogs_.paths = QStringList{user(QStringLiteral("t.ans"))};
  // Declining the replace question must leave the bytes of t.ans exactly as they were read before
  // the click.
  dialogs_.answers = QList<bool>{false};
  const QByteArray before = [&] {
    QFile f(user(QStringLiteral("t.ans")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  widget<QPushButton>("CmdSave")->click();
  QCOMPARE(dialogs_.questions.takeLast(), QStringLiteral("Experiment File exists! Replace file?"));
  QFile after(user(QStringLiteral("t.ans")));
  QVERIFY(after.open(QIODevice::ReadOnly));
  QCOMPARE(after.readAll(), before);

  // A temperature of zero trips the zero-value check, so zero.ans must not be created.
  window_->session().edit(Session::Experiments, [](ProjectModel& project, MasterTableState&) {
    project.experiments[0].conditions[kTemperatureCondition].text = "0";
  });
  dialogs_.paths = QStringList{user(QStringLiteral("zero.ans"))};
  widget<QPushButton>("CmdSave")->click();
  QCOMPARE(dialogs_.messages.takeLast(),
           QStringLiteral(
               "Check Experiment page. There is AT LEAST a value of zero in the Experiment-2 page for Expt. #:1"));
  QVERIFY(!QFile::exists(user(QStringLiteral("zero.ans"))));

  // The zero temperature is still set, yet the message names sim.tbl, so the settings-table check
  // runs before the experiment-value check.
  QVERIFY(QFile::remove(app(QStringLiteral("sim.tbl"))));
  widget<QPushButton>("CmdSave")->click();
  QCOMPARE(dialogs_.messages.takeLast(), QStringLiteral("File:  sim.tbl does not exist! Reinstall program."));
}

void ProjectFilesTest::loadSaveAndCalculate() {
  copyExample(QStringLiteral("dimer-titration"));
  const QString loaded = user(QStringLiteral("t.ans"));
  window_->loadAnswerFile(loaded);
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(dialogs_.messages.join(u'|')));
  QCOMPARE(widget<QLineEdit>("txtloadedfile")->text(), loaded);
  QCOMPARE(window_->project().nexp, 1);
  QCOMPARE(widget<QLineEdit>("txtmodelfilename")->text(), QStringLiteral("dimerm.ans"));
  // The first recent-file action shows the loaded path behind the accelerator prefix "&1 ".
  QCOMPARE(window_->findChild<QAction*>(QStringLiteral("mnurecentfile_0"))->text(), QStringLiteral("&1 ") + loaded);

  dialogs_.paths = QStringList{user(QStringLiteral("titration.ans"))};
  widget<QPushButton>("CmdSave")->click();
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(dialogs_.messages.join(u'|')));
  QCOMPARE(widget<QLineEdit>("txtansfile")->text(), user(QStringLiteral("titration.ans")));
  // Saving under a new answer name gives a new model file name, and that model file is written
  // beside the answer file in the user folder.
  QCOMPARE(widget<QLineEdit>("txtmodelfilename")->text(), QStringLiteral("titratm.ans"));
  QVERIFY(QFile::exists(user(QStringLiteral("titratm.ans"))));
  // The data file is copied into the app folder's temp folder for the kernel.
  QVERIFY(QFile::exists(app(QStringLiteral("temp/dimer.dat"))));
  QCOMPARE(window_->project().logicNumbers.at(1, 3), 3);

  widget<QPushButton>("CmdTalvor")->click();
  QVERIFY(runEnded(window_->runs()));
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(dialogs_.messages.join(u'|')));
  QCOMPARE(widget<QLabel>("lblcalculate")->text(), QStringLiteral("Analysis done."));
  QCOMPARE(widget<QTextEdit>("txterrors")->toPlainText(), QStringLiteral("No errors in calculation"));
  QVERIFY(!widget<QTextEdit>("rtbprogress")->toPlainText().isEmpty());
  // Run results go to the app folder, not to the user's folder.
  QVERIFY(QFile::exists(app(QStringLiteral("t.res"))));
  QVERIFY(QFile::exists(app(QStringLiteral("t.tmp"))));
  QVERIFY(widget<QPushButton>("cmrescopy")->isEnabled());
  QVERIFY(widget<QPushButton>("cmdcovariance")->isEnabled());
  QCOMPARE(QDir::currentPath(), QDir(appFolder_->path()).canonicalPath());
}

// Seed 0 simulates without noise: the kernel reports no error and writes its results.
void ProjectFilesTest::simulationWithSeedZero() {
  copyExample(QStringLiteral("dimer-titration"));
  window_->loadAnswerFile(user(QStringLiteral("t.ans")));
  dialogs_.paths = QStringList{user(QStringLiteral("dimer.ans"))};
  widget<QPushButton>("CmdSave")->click();
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(dialogs_.messages.join(u'|')));
  // The checkbox drives project.simulation directly, with no save in between.
  widget<QCheckBox>("chsim")->click();
  QVERIFY(window_->project().simulation);
  widget<QLineEdit>("txtseed")->setText(QStringLiteral("0"));
  widget<QPushButton>("CmdTalvor")->click();
  QVERIFY(runEnded(window_->runs()));
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(dialogs_.messages.join(u'|')));
  QCOMPARE(widget<QLabel>("lblcalculate")->text(), QStringLiteral("Simulation done."));
  QCOMPARE(widget<QTextEdit>("txterrors")->toPlainText(), QStringLiteral("No errors in calculation"));
  QFile global(app(QStringLiteral("global.tbl")));
  QFile sim(app(QStringLiteral("sim.tbl")));
  QVERIFY(global.open(QIODevice::ReadOnly) && sim.open(QIODevice::ReadOnly));
  // After a simulation run, global.tbl must hold the same bytes as sim.tbl.
  QCOMPARE(global.readAll(), sim.readAll());
}

void ProjectFilesTest::runAfterLoadAnalysesTheLoadedFile() {
  copyExample(QStringLiteral("two-titrations"));
  // With the RAL action checked, loading a file starts a run by itself, so the test waits on
  // runEnded before checking.
  window_->findChild<QAction*>(QStringLiteral("RAL"))->setChecked(true);
  window_->loadAnswerFile(user(QStringLiteral("t.ans")));
  QVERIFY(runEnded(window_->runs()));
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(dialogs_.messages.join(u'|')));
  QCOMPARE(widget<QLineEdit>("txtansfile")->text(), user(QStringLiteral("t.ans")));
  QCOMPARE(widget<QLabel>("lblcalculate")->text(), QStringLiteral("Analysis done."));
  QVERIFY(QFile::exists(app(QStringLiteral("t.res"))));
  // The loaded file was rewritten with CR LF line ends before the run.
  QFile rewritten(user(QStringLiteral("t.ans")));
  QVERIFY(rewritten.open(QIODevice::ReadOnly));
  QVERIFY(rewritten.readAll().contains("\r\n"));
}

void ProjectFilesTest::reloadStartsFromACleanRun() {
  copyExample(QStringLiteral("dimer-titration"));
  window_->loadAnswerFile(user(QStringLiteral("t.ans")));
  widget<QCheckBox>("chsim")->click();
  widget<QTextEdit>("txterrors")->setPlainText(QStringLiteral("an old error"));
  // Reload clears the simulation flag and the error box but keeps the loaded file's path.
  widget<QPushButton>("cmdreload")->click();
  QVERIFY(!widget<QCheckBox>("chsim")->isChecked());
  QVERIFY(!window_->project().simulation);
  QVERIFY(widget<QTextEdit>("txterrors")->toPlainText().isEmpty());
  QCOMPARE(widget<QLineEdit>("txtloadedfile")->text(), user(QStringLiteral("t.ans")));
}

void ProjectFilesTest::wrongFileTypeIsRefused() {
  copyExample(QStringLiteral("dimer-titration"));
  // Loading a model file instead of an answer file is refused, and the loaded-file box records
  // why.
  dialogs_.paths = QStringList{user(QStringLiteral("dimerm.ans"))};
  widget<QPushButton>("CmdLoad")->click();
  QCOMPARE(dialogs_.messages, QStringList{QStringLiteral("Attempted to read a model file or wrong file type!?")});
  QCOMPARE(widget<QLineEdit>("txtloadedfile")->text(),
           QStringLiteral("Last attempt failed because possible wrong file type"));
}

// Two folding experiments laid out in the grid; the files go to the location box and become
// the experiments' data files.
void ProjectFilesTest::simulationGridCreatesAbscissaFiles() {
  // Both flags are passed because the lambda changes the experiment count and the experiment
  // types.
  window_->session().edit(Session::Model | Session::Experiments, [](ProjectModel& project, MasterTableState&) {
    setNumberOfExperiments(project, 2);
    setExperimentType(project, 1, kFolding);
    setExperimentType(project, 2, kTitrationFirst);
  });
  const ProjectModel& project = window_->project();
  widget<QCheckBox>("chsim")->click();
  widget<QLineEdit>("txtlocation")->setText(userFolder_->path());
  window_->findChild<QTabWidget*>(QStringLiteral("SSTab1"))->setCurrentIndex(1);
  auto* grid = widget<QTableWidget>("MSHFlexGrid5");
  QVERIFY(grid->isVisibleTo(window_.get()));
  QVERIFY(!widget<QWidget>("File1")->isVisibleTo(window_.get()));
  // One header row plus one row per experiment gives 3 rows.
  QCOMPARE(grid->rowCount(), 3);
  QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("Filename:"));
  QCOMPARE(grid->item(2, 0)->text(), QStringLiteral("Expt. #: 2"));
  QCOMPARE(grid->item(2, 4)->text(), QStringLiteral("N/A"));
  grid->item(1, 1)->setText(QStringLiteral("unfold"));
  // The typed name is shown right-aligned in 13 characters: 7 spaces plus the 6 letters of
  // "unfold".
  QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("       unfold"));
  grid->item(2, 1)->setText(QStringLiteral("bind"));
  grid->item(2, 2)->setText(QStringLiteral("1"));
  grid->item(2, 3)->setText(QStringLiteral("100"));
  widget<QPushButton>("cmdcreatefiles")->click();
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(dialogs_.messages.join(u'|')));
  QCOMPARE(widget<QLineEdit>("txtfile_1")->text(), user(QStringLiteral("unfold.dat")));
  QCOMPARE(QString::fromStdString(project.experiments[1].file.text), user(QStringLiteral("bind.dat")));
  QFile unfold(user(QStringLiteral("unfold.dat")));
  QVERIFY(unfold.open(QIODevice::ReadOnly));
  // The folding file has 51 CR LF lines, one per abscissa value from 0 to 10 in steps of 0.2 (50
  // steps plus the start).
  QCOMPARE(unfold.readAll().count("\r\n"), 51);
  QFile bind(user(QStringLiteral("bind.dat")));
  QVERIFY(bind.open(QIODevice::ReadOnly));
  // The titration file, spanning 1 to 100 as typed into columns 2 and 3, has 21 lines.
  QCOMPARE(bind.readAll().count("\r\n"), 21);

  widget<QCheckBox>("chsim")->click();
  QVERIFY(!grid->isVisibleTo(window_.get()));
  QVERIFY(widget<QWidget>("File1")->isVisibleTo(window_.get()));
}

// Enter in the selected experiment's file box writes that experiment's file alone; the hidden
// Makeone command does the same.
void ProjectFilesTest::enterInFileBoxCreatesOneFile() {
  window_->session().edit(Session::Model | Session::Experiments, [](ProjectModel& project, MasterTableState&) {
    setNumberOfExperiments(project, 1);
    setExperimentType(project, 1, kFolding);
  });
  const ProjectModel& project = window_->project();
  widget<QCheckBox>("chsim")->click();
  widget<QLineEdit>("txtlocation")->setText(userFolder_->path());
  window_->findChild<QTabWidget*>(QStringLiteral("SSTab1"))->setCurrentIndex(1);
  auto* file = widget<QLineEdit>("txtfile_1");
  file->setText(QStringLiteral("run1"));
  // Return writes this experiment's file alone; the box gets the folder and the .dat suffix, while
  // the grid cell keeps the bare name.
  QTest::keyClick(file, Qt::Key_Return);
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(dialogs_.messages.join(u'|')));
  QCOMPARE(file->text(), user(QStringLiteral("run1.dat")));
  QCOMPARE(widget<QTableWidget>("MSHFlexGrid5")->item(1, 1)->text(), QStringLiteral("run1"));
  QFile run1(user(QStringLiteral("run1.dat")));
  QVERIFY(run1.open(QIODevice::ReadOnly));
  // Folding from 0 to 10 in steps of 0.2.
  QCOMPARE(run1.readAll().count("\r\n"), 51);

  auto* makeOne = widget<QPushButton>("cmdmakeone");
  // The button is hidden yet still responds to click().
  QVERIFY(makeOne->isHidden());
  QCOMPARE(makeOne->text(), QStringLiteral("Makeone"));
  // A name that already ends in .dat gets no second suffix.
  file->setText(QStringLiteral("run2.dat"));
  makeOne->click();
  QCOMPARE(file->text(), user(QStringLiteral("run2.dat")));
  QVERIFY(QFile::exists(user(QStringLiteral("run2.dat"))));
}

// QTEST_MAIN supplies main and the application object; the moc include is needed because a
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ProjectFilesTest)
#include "project_files_test.moc"
