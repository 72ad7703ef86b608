// What the program shows stays true: a run's end is the kernel's own account of it, EXIT waits
// for a run to stop, and a project loaded after another shows nothing of the first. The main
// window runs on a fake kernel runner that leaves fixture result files and answers Cancel as it
// is told.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "core/kernel_runner.h"
#include "project/run_progress.h"
#include "results/covariance_window.h"
#include "results/plot_view.h"
#include "results/results_tab.h"
#include "shell/main_window.h"
#include "support/grid_text.h"
#include "support/recording_dialogs.h"

using namespace talvorgui;

namespace {

// Leaves the fixture result files of the two-titrations project, as the kernel leaves its own.
// A held run waits until the test lets it go or Cancel reaches it; it then ends as the kernel
// would: stopped when it took the Cancel, run to its end when it did not.
class FakeRunner : public KernelRunner {
 public:
  bool prepare(const KernelFolders&, bool, const std::vector<std::string>&) override { return true; }

  KernelRunOutcome run(const KernelFolders& folders, KernelCall& call) override {
    const std::string fixtures = TALVOR_RESULT_FIXTURES;
    const auto leave = [&](const std::string& fixture, const char* name) {
      const QString target = QString::fromStdString((folders.application / name).string());
      QFile::remove(target);
      QFile::copy(QString::fromStdString(fixtures + "/" + fixture), target);
    };
    if (call.mode == 0) {
      leave("two-titrations.res", "t.res");
      leave("two-titrations.res", "t.tmp");
      leave("two-titrations.json", "t.json");
    } else {
      for (const char* name : {"t.con", "t.cov", "t.lim"})
        leave(std::string("two-titrations-scan.") + (name + 2), name);
    }
    KernelRunOutcome outcome;
    outcome.output = "Run of the fake kernel.";
    std::unique_lock<std::mutex> lock(mutex_);
    running_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::seconds(20), [this] { return !hold || (cancelled_ && takesCancel); });
    running_ = false;
    if (cancelled_ && takesCancel) outcome.kernelStatus = TALVORG_STATUS_STOPPED;
    return outcome;
  }

  bool cancel() override {
    const std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
    changed_.notify_all();
    return true;
  }

  // Lets a held run end.
  void release() {
    const std::lock_guard<std::mutex> lock(mutex_);
    hold = false;
    changed_.notify_all();
  }
  void setTakesCancel(bool takes) {
    const std::lock_guard<std::mutex> lock(mutex_);
    takesCancel = takes;
  }
  bool waitUntilRunning() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [this] { return running_; });
  }
  bool cancelled() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return cancelled_;
  }

  bool hold = false;        // a run waits for release() or a Cancel it takes
  bool takesCancel = true;  // false: the kernel had passed its last check when Cancel came

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool running_ = false;
  bool cancelled_ = false;
};

}  // namespace

class ShownStateTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void loadingAnotherProjectShowsNothingOfTheFirst();
  void exitDuringARunEndsOnceTheKernelHasStopped_data();
  void exitDuringARunEndsOnceTheKernelHasStopped();
  void projectLoadedDuringARunGetsNoneOfItsResults();
  void cancelReportsTheKernelsEnd_data();
  void cancelReportsTheKernelsEnd();
  void endingAfterAnEditAsksToSave_data();
  void endingAfterAnEditAsksToSave();
  void loadingOverAnEditAsksToSave();
  void aRunFillsTheResultsTab();
  void aSavedProjectEntersTheRecentList();
  void freeEnergiesCarryTheSignNote();

 private:
  // Copies example `name` into its own folder of the user's and returns its answer file.
  QString copyExample(const QString& name);
  // Loads `answer`, saves it as run.ans beside it and presses Calculate.
  void loadSaveAndCalculate(const QString& answer);
  template <typename T>
  T* widget(const char* name) {
    T* found = named<T>(window_.get(), QString::fromLatin1(name));
    if (!found && window_->resultsTab()->covarianceWindow())
      found = named<T>(window_->resultsTab()->covarianceWindow(), QString::fromLatin1(name));
    return found;
  }

  std::unique_ptr<QTemporaryDir> appFolder_;
  std::unique_ptr<QTemporaryDir> userFolder_;
  RecordingDialogs dialogs_;
  RecordingOpener opener_;
  FakeRunner* runner_ = nullptr;
  std::unique_ptr<MainWindow> window_;
};

void ShownStateTest::init() {
  appFolder_ = std::make_unique<QTemporaryDir>();
  userFolder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/shown state-XXXXXX"));
  for (const char* table : {"global.tbl", "sim.tbl", "nosim.tbl"})
    QVERIFY(QFile::copy(QStringLiteral(TALVOR_EXAMPLES_DIR "/settings/") + table,
                        appFolder_->filePath(QString::fromLatin1(table))));
  QVERIFY(QDir(appFolder_->path()).mkpath(QStringLiteral("temp")));
  dialogs_ = RecordingDialogs();
  auto runner = std::make_unique<FakeRunner>();
  runner_ = runner.get();
  window_ =
      std::make_unique<MainWindow>(std::make_unique<Session>(appFolder_->path()), dialogs_, opener_, std::move(runner));
}

void ShownStateTest::cleanup() {
  runner_->release();
  window_.reset();
}

QString ShownStateTest::copyExample(const QString& name) {
  const QDir example(QStringLiteral(TALVOR_EXAMPLES_DIR "/") + name);
  const QDir target(userFolder_->filePath(name));
  QDir().mkpath(target.path());
  for (const QString& file : example.entryList(QDir::Files)) QFile::copy(example.filePath(file), target.filePath(file));
  return target.filePath(QStringLiteral("t.ans"));
}

void ShownStateTest::loadSaveAndCalculate(const QString& answer) {
  window_->loadAnswerFile(answer);
  dialogs_.paths = QStringList{QFileInfo(answer).absolutePath() + QStringLiteral("/run.ans")};
  widget<QPushButton>("CmdSave")->click();
  widget<QPushButton>("CmdTalvor")->click();
}

void ShownStateTest::loadingAnotherProjectShowsNothingOfTheFirst() {
  // Project A: two titrations, run, its results copied and shown, a confidence scan of deltaG.
  loadSaveAndCalculate(copyExample(QStringLiteral("two-titrations")));
  QVERIFY(runEnded(window_->runs()));
  widget<QPushButton>("cmrescopy")->click();
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(dialogs_.messages.join(u'|')));
  QVERIFY(!widget<QLineEdit>("txtTotalChi")->text().isEmpty());
  QVERIFY(!widget<QLineEdit>("mskchivalues_2")->text().isEmpty());
  QVERIFY(named<QTableWidget>(window_.get(), QStringLiteral("gridUncertainty"))->rowCount() > 0);
  widget<QPushButton>("cmdcovariance")->click();
  auto* setup = widget<QTableWidget>("mshflexgrid3");
  emit setup->cellClicked(1, 1);
  emit widget<QComboBox>("ComboFitP")->activated(0);
  auto* editor = widget<QLineEdit>("mskinput");
  const QStringList range{QStringLiteral("6.9"), QStringLiteral("7.1"), QStringLiteral("0.01")};
  for (int r = 0; r < 3; ++r) typeIntoCell(setup, editor, 2 + r, 1, range[r]);
  QVERIFY(!setup->item(0, 1)->text().isEmpty());
  widget<QPushButton>("cmdcov")->click();
  QVERIFY(runEnded(window_->runs()));
  QVERIFY(!widget<QLabel>("lblLimits")->text().isEmpty());
  QVERIFY(!widget<PlotView>("picgraph1")->items().empty());

  // Project B: one titration. Nothing of A's numbers, labels, plot or limits is shown.
  window_->loadAnswerFile(copyExample(QStringLiteral("dimer-titration")));
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(dialogs_.messages.join(u'|')));
  for (const char* name : {"txtTotalChi", "txtdate", "txttime", "txtdegfreed", "txtfittedparm", "txtfixedparm",
                           "mskchivalues_1", "mskchivalues_2", "txtcalculating"})
    QVERIFY2(widget<QLineEdit>(name)->text().isEmpty(), name);
  QCOMPARE(widget<QLabel>("lblcalcexp_2")->text(), QStringLiteral(" 2:"));
  QCOMPARE(widget<QLabel>("lblansused")->text(), QString());
  QCOMPARE(widget<QTableWidget>("MSHFlexGrid2")->rowCount(), 0);
  QCOMPARE(named<QTableWidget>(window_.get(), QStringLiteral("gridUncertainty"))->rowCount(), 0);
  QCOMPARE(named<QTableWidget>(window_.get(), QStringLiteral("gridConstants"))->rowCount(), 0);
  QVERIFY(widget<PlotView>("picgraph1")->items().empty());
  QCOMPARE(widget<QLabel>("lblLimits")->text(), QString());
  QCOMPARE(widget<QLabel>("lbl67val")->text(), QString());
  QCOMPARE(widget<QTableWidget>("MSHFlexGrid4")->rowCount(), 0);
  QCOMPARE(setup->item(0, 1)->text(), QString());
  QVERIFY(!widget<QPushButton>("cmrescopy")->isEnabled());
  QVERIFY(!widget<QPushButton>("cmdcovariance")->isEnabled());
  // Transfer has no answer file of B's results to write to.
  widget<QPushButton>("cmdtransfer")->click();
  QCOMPARE(dialogs_.messages, QStringList{QStringLiteral("Unknown error. Please check if files exist!")});
}

void ShownStateTest::exitDuringARunEndsOnceTheKernelHasStopped_data() {
  QTest::addColumn<bool>("byMenu");
  QTest::newRow("EXIT") << false;
  QTest::newRow("File > Exit (Ctrl+Q)") << true;
}

// EXIT while the kernel works asks it to stop and leaves the program running until it has.
void ShownStateTest::exitDuringARunEndsOnceTheKernelHasStopped() {
  QFETCH(bool, byMenu);
  runner_->hold = true;
  QSignalSpy ended(window_.get(), &MainWindow::programEnded);
  loadSaveAndCalculate(copyExample(QStringLiteral("two-titrations")));
  QVERIFY(runner_->waitUntilRunning());
  QVERIFY(window_->runs().running());

  runner_->setTakesCancel(false);  // the kernel finishes its step before it looks at the request
  if (byMenu)
    named<QAction>(window_.get(), QStringLiteral("quit"))->trigger();
  else
    widget<QPushButton>("CmdExit_2")->click();
  QVERIFY(runner_->cancelled());
  QTest::qWait(50);
  QCOMPARE(ended.count(), 0);
  QVERIFY(window_->runs().running());
  QVERIFY(!QFile::exists(appFolder_->filePath(QStringLiteral("config.txt"))));

  runner_->release();
  QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
  QVERIFY(!window_->runs().running());
  QVERIFY(QFile::exists(appFolder_->filePath(QStringLiteral("config.txt"))));
}

// A load stays possible while the kernel works; the run's results then belong to nobody on show.
void ShownStateTest::projectLoadedDuringARunGetsNoneOfItsResults() {
  runner_->hold = true;
  loadSaveAndCalculate(copyExample(QStringLiteral("two-titrations")));
  QVERIFY(runner_->waitUntilRunning());
  // Nothing rewrites the kernel's copies while it reads them.
  QVERIFY(!widget<QPushButton>("CmdTalvor")->isEnabled());
  QVERIFY(!widget<QPushButton>("CmdSave")->isEnabled());
  window_->loadAnswerFile(copyExample(QStringLiteral("dimer-titration")));
  runner_->release();
  QVERIFY(runEnded(window_->runs()));
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(dialogs_.messages.join(u'|')));
  QVERIFY(!widget<QPushButton>("cmrescopy")->isEnabled());
  QVERIFY(!widget<QPushButton>("cmdcovariance")->isEnabled());
  QVERIFY(widget<QPushButton>("CmdTalvor")->isEnabled());
  QVERIFY(widget<QPushButton>("CmdSave")->isEnabled());
}

void ShownStateTest::cancelReportsTheKernelsEnd_data() {
  QTest::addColumn<bool>("takesCancel");
  QTest::addColumn<QString>("caption");
  QTest::newRow("the kernel stopped") << true
                                      << QStringLiteral(
                                             "Analysis stopped by Cancel; the results reached so far were saved.");
  QTest::newRow("the run had ended") << false << QStringLiteral("Analysis done.");
}

// Cancel pressed during a run: the caption says what the kernel did, not what was pressed.
void ShownStateTest::cancelReportsTheKernelsEnd() {
  QFETCH(bool, takesCancel);
  QFETCH(QString, caption);
  runner_->hold = true;
  runner_->takesCancel = takesCancel;
  loadSaveAndCalculate(copyExample(QStringLiteral("two-titrations")));
  QVERIFY(runner_->waitUntilRunning());
  QPushButton* cancel = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* b = named<QPushButton>(top, QStringLiteral("cmdCancelRun")); b && top->isVisible()) cancel = b;
  QVERIFY(cancel);
  QTest::mouseClick(cancel, Qt::LeftButton);
  QVERIFY(runner_->cancelled());
  if (!takesCancel) runner_->release();
  QVERIFY(runEnded(window_->runs()));
  QCOMPARE(widget<QLabel>("lblcalculate")->text(), caption);
  QCOMPARE(widget<QTextEdit>("txterrors")->toPlainText(), QStringLiteral("No errors in calculation"));
  QVERIFY(widget<QPushButton>("cmrescopy")->isEnabled());
}

void ShownStateTest::endingAfterAnEditAsksToSave_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("EXIT") << QStringLiteral("EXIT");
  QTest::newRow("File > Exit (Ctrl+Q)") << QStringLiteral("quit");
  QTest::newRow("closing the window") << QStringLiteral("close");
}

// An edit is never lost without a question: Cancel keeps the program open, Save writes the
// project before the program ends. config.txt is still written by EXIT only.
void ShownStateTest::endingAfterAnEditAsksToSave() {
  QFETCH(QString, how);
  const auto end = [&] {
    if (how == QLatin1String("EXIT")) widget<QPushButton>("CmdExit_0")->click();
    if (how == QLatin1String("quit")) named<QAction>(window_.get(), QStringLiteral("quit"))->trigger();
    if (how == QLatin1String("close")) window_->close();
  };
  QSignalSpy ended(window_.get(), &MainWindow::programEnded);
  const QString answer = copyExample(QStringLiteral("two-titrations"));
  window_->loadAnswerFile(answer);
  typeInto(widget<QLineEdit>("txtname_1"), QStringLiteral("Q"));

  dialogs_.saveChoices = {UserDialogs::SaveChoice::kCancel};
  end();
  QCOMPARE(dialogs_.saveQuestions,
           QStringList{QStringLiteral("The project has changed since it was last saved. Save the changes?")});
  QCOMPARE(ended.count(), 0);
  QVERIFY(!QFile::exists(appFolder_->filePath(QStringLiteral("config.txt"))));

  const QString saved = QFileInfo(answer).absolutePath() + QStringLiteral("/edited.ans");
  dialogs_.saveChoices = {UserDialogs::SaveChoice::kSave};
  dialogs_.paths = QStringList{saved};
  end();
  QCOMPARE(dialogs_.saveQuestions.size(), 2);
  QCOMPARE(ended.count(), 1);
  QVERIFY(QFile::exists(saved));
  QCOMPARE(QFile::exists(appFolder_->filePath(QStringLiteral("config.txt"))), how != QLatin1String("close"));
}

// A project just loaded or saved has nothing to lose; an edit made since is asked about before
// another load replaces it, and Cancel keeps it.
void ShownStateTest::loadingOverAnEditAsksToSave() {
  const QString first = copyExample(QStringLiteral("two-titrations"));
  window_->loadAnswerFile(first);
  const QString second = copyExample(QStringLiteral("dimer-titration"));
  dialogs_.paths = QStringList{second};
  widget<QPushButton>("CmdLoad")->click();
  QVERIFY(dialogs_.saveQuestions.isEmpty());
  QCOMPARE(window_->session().loadedFile(), second);

  typeInto(widget<QLineEdit>("txtname_1"), QStringLiteral("Q"));
  dialogs_.saveChoices = {UserDialogs::SaveChoice::kCancel};
  dialogs_.paths = QStringList{first};
  widget<QPushButton>("CmdLoad")->click();
  QCOMPARE(dialogs_.saveQuestions.size(), 1);
  QCOMPARE(window_->session().loadedFile(), second);
  QCOMPARE(widget<QLineEdit>("txtname_1")->text(), QStringLiteral("Q"));
}

// The results tab shows a run's results when it ends; "View and copy" then copies the files
// beside the answer file and shows the same numbers from there.
void ShownStateTest::aRunFillsTheResultsTab() {
  const QString answer = copyExample(QStringLiteral("two-titrations"));
  loadSaveAndCalculate(answer);
  QVERIFY(runEnded(window_->runs()));
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(dialogs_.messages.join(u'|')));
  auto* table = widget<QTableWidget>("MSHFlexGrid2");
  const auto shown = [&] {
    QStringList cells{widget<QLineEdit>("txtTotalChi")->text(), widget<QLineEdit>("mskchivalues_2")->text()};
    for (int r = 0; r < table->rowCount(); ++r)
      for (int c = 0; c < table->columnCount(); ++c)
        cells << (table->item(r, c) ? table->item(r, c)->text() : QString());
    return cells;
  };
  const QStringList afterRun = shown();
  QVERIFY(!widget<QLineEdit>("txtTotalChi")->text().isEmpty());
  QVERIFY(table->rowCount() > 0);
  QVERIFY(named<QTableWidget>(window_.get(), QStringLiteral("gridUncertainty"))->rowCount() > 0);
  const QString copied = QFileInfo(answer).absolutePath() + QStringLiteral("/run.res");
  QVERIFY(!QFile::exists(copied));

  widget<QPushButton>("cmrescopy")->click();
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(dialogs_.messages.join(u'|')));
  QVERIFY(QFile::exists(copied));
  QCOMPARE(shown(), afterRun);
}

// Saving as a new file lists it first among the recent files, and the file dialogs open in its
// folder; entries that hold no file are not shown.
void ShownStateTest::aSavedProjectEntersTheRecentList() {
  const auto entry = [&](int i) { return named<QAction>(window_.get(), QStringLiteral("mnurecentfile_%1").arg(i)); };
  QVERIFY(!entry(0)->isVisible());
  const QString answer = copyExample(QStringLiteral("two-titrations"));
  window_->loadAnswerFile(answer);
  QCOMPARE(dialogs_.startFolder, QFileInfo(answer).absolutePath());

  QDir(userFolder_->path()).mkpath(QStringLiteral("saved here"));
  const QString saved = userFolder_->filePath(QStringLiteral("saved here/my project.ans"));
  dialogs_.paths = QStringList{saved};
  widget<QPushButton>("CmdSave")->click();
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(dialogs_.messages.join(u'|')));
  QCOMPARE(entry(0)->text(), QStringLiteral("&1 ") + saved);
  QCOMPARE(entry(1)->text(), QStringLiteral("&2 ") + answer);
  QVERIFY(entry(0)->isVisible() && entry(1)->isVisible());
  QVERIFY(!entry(2)->isVisible());
  QCOMPARE(dialogs_.startFolder, QFileInfo(saved).absolutePath());
}

// A free energy of the results says how its sign relates to the textbook's, on the screen and in
// the cells copied from it; a signal row says nothing of the kind.
void ShownStateTest::freeEnergiesCarryTheSignNote() {
  loadSaveAndCalculate(copyExample(QStringLiteral("two-titrations")));
  QVERIFY(runEnded(window_->runs()));
  auto* table = widget<QTableWidget>("MSHFlexGrid2");
  int energy = -1;
  int signal = -1;
  for (int r = 0; r < table->rowCount(); ++r) {
    const QString label = table->verticalHeaderItem(r)->text();
    if (energy < 0 && label.contains(QStringLiteral("Site:")) && !label.startsWith(QStringLiteral("OBS:"))) energy = r;
    if (signal < 0 && label.startsWith(QStringLiteral("OBS:"))) signal = r;
  }
  QVERIFY(energy >= 0 && signal >= 0);
  const QString tip = table->verticalHeaderItem(energy)->toolTip();
  QVERIFY2(tip.contains(QStringLiteral("textbook")) && tip.contains(QStringLiteral("negative")), qPrintable(tip));
  QCOMPARE(table->item(energy, 0)->toolTip(), tip);
  QCOMPARE(table->verticalHeaderItem(signal)->toolTip(), QString());

  table->clearSelection();
  table->setRangeSelected(QTableWidgetSelectionRange(energy, 0, energy, 0), true);
  QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
  const QStringList lines = QApplication::clipboard()->text().split(u'\n');
  QCOMPARE(lines.value(0), tip);
  QVERIFY(lines.value(2).startsWith(table->verticalHeaderItem(energy)->text() + u'\t'));
}

QTEST_MAIN(ShownStateTest)
#include "shown_state_test.moc"
