// The kernel's headers come before Qt's, whose `slots` keyword would clash with theirs.
// clang-format off
#include "benchmarks/benchmark_project.h"
// clang-format on

#include "project/run_progress.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "core/kernel_runner.h"
#include "core/text_file.h"
#include "results/confidence_scan.h"

using namespace talvorgui;

namespace {

// The grid point a progress line names, 0 when it names none. The refits run on several cores,
// so the line may skip a point: a test waits for a point or any later one.
int pointOf(const QString& text) {
  const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("point (\\d+) of")).match(text);
  return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// The real library runner, with a record of every progress report and of the last report
// before Cancel reached the library.
class WatchedRunner : public KernelRunner {
 public:
  bool prepare(const KernelFolders& folders, bool simulation, const std::vector<std::string>& stale) override {
    return runner_.prepare(folders, simulation, stale);
  }
  KernelRunOutcome run(const KernelFolders& folders, KernelCall& call) override { return runner_.run(folders, call); }
  void setProgressHandler(ProgressHandler handler) override {
    if (!handler) {
      runner_.setProgressHandler({});
      return;
    }
    runner_.setProgressHandler([this, handler](const KernelProgress& p) {
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        reports.push_back(p);
      }
      handler(p);
      // However fast the machine, the kernel waits at this report until Cancel has reached the
      // runner, so that the test presses it while the run is surely under way.
      if (holdAt && holdAt(p)) {
        std::unique_lock<std::mutex> lock(mutex_);
        cancelled_.wait_for(lock, std::chrono::seconds(60), [this] { return reportsAtCancel > 0; });
      }
    });
  }
  bool cancel() override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      reportsAtCancel = reports.size();
    }
    cancelled_.notify_all();
    return runner_.cancel();
  }

  std::vector<KernelProgress> reports;
  size_t reportsAtCancel = 0;
  std::function<bool(const KernelProgress&)> holdAt;  // set before the run starts

 private:
  LibraryKernelRunner runner_;
  std::mutex mutex_;
  std::condition_variable cancelled_;
};

QLabel* progressLabel() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* label = w->findChild<QLabel*>(QStringLiteral("lblRunProgress")); label && w->isVisible()) return label;
  return nullptr;
}

QPushButton* cancelButton() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* button = w->findChild<QPushButton*>(QStringLiteral("cmdCancelRun")); button && w->isVisible())
      return button;
  return nullptr;
}

}  // namespace

// The kernel library on a worker thread, on the benchmark-sized project (sixteen titrations of
// fifty points): the program's event loop keeps running, the progress line moves, and Cancel
// stops the run within one evaluation pass leaving whole result files.
class RunProgressTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cancelledScanLeavesWholeBlocks();
  void cancelledAnalysisSavesItsResults();
  void endOfProgramCancelsAndWaits();

 private:
  // Runs `call`, pressing Cancel once `ready` holds for the progress line; returns the label
  // texts seen and the event-loop ticks counted while the run went on, and the call as the
  // kernel left it in `call`.
  ProgressRun runAndCancel(
      KernelCall& call, const std::function<bool(const QString&)>& ready, QStringList& seen, int& ticks,
      const std::function<void()>& act = [] { cancelButton()->click(); });
  // t.con and t.cov hold one whole block of the same points each: the point under way when
  // Cancel was pressed and the refits already running beside it on the other cores, no more.
  void checkWholeBlocks(int pointAtCancel);
  QString app(const QString& name) const { return folder_->filePath(name); }
  KernelFolders folders() const {
    return {app(QString()).toStdString(), app(QString()).toStdString(),
            app(QStringLiteral("libtalvorg.so")).toStdString()};
  }
  std::vector<std::string> lines(const QString& name) const {
    std::vector<std::string> text;
    readTextLines(app(name).toStdString(), text);
    return text;
  }

  std::unique_ptr<QTemporaryDir> folder_;
  std::unique_ptr<WatchedRunner> runner_;
};

void RunProgressTest::init() {
  folder_ = std::make_unique<QTemporaryDir>();
  QVERIFY(QFile::copy(QStringLiteral(TALVORG_PATH), app(QStringLiteral("libtalvorg.so"))));
  talvor::bench::writeBenchmarkProject(folder_->path().toStdString());
  runner_ = std::make_unique<WatchedRunner>();
}

ProgressRun RunProgressTest::runAndCancel(KernelCall& call, const std::function<bool(const QString&)>& ready,
                                          QStringList& seen, int& ticks, const std::function<void()>& act) {
  RunProgress runs(*runner_, nullptr);
  ProgressRun result;
  bool ended = false;
  connect(&runs, &RunProgress::finished, this, [&](const ProgressRun& run) {
    result = run;
    ended = true;
  });
  QTimer timer;
  bool pressed = false;
  connect(&timer, &QTimer::timeout, this, [&] {
    ++ticks;
    QLabel* label = progressLabel();
    if (!label) return;
    if (seen.isEmpty() || seen.back() != label->text()) seen << label->text();
    if (!pressed && ready(label->text())) {
      pressed = true;
      act();
    }
  });
  timer.start(5);
  // Start returns at once; the program's event loop runs on while the kernel works.
  if (!runs.start(folders(), call, QStringLiteral("Scan"))) return result;
  QDeadlineTimer deadline(300000);
  while (!ended && !deadline.hasExpired()) QTest::qWait(5);
  call = result.call;
  return result;
}

void RunProgressTest::cancelledScanLeavesWholeBlocks() {
  // A grid long enough that the scan is still going when the timer sees its third point, however
  // fast the machine.
  KernelCall call = scanCall({1}, {{6.8, 7.2, 0.002}});
  runner_->holdAt = [](const KernelProgress& p) { return p.scanPoint >= 3; };
  QStringList seen;
  int ticks = 0;
  const ProgressRun run = runAndCancel(
      call, [](const QString& text) { return pointOf(text) >= 3; }, seen, ticks);
  QVERIFY(run.outcome.done());
  QVERIFY(run.cancelled);
  qInfo() << ticks << "ticks," << seen.size() << "progress lines, last:" << seen.back();
  // Cancel was pressed from a timer of the program's event loop while the kernel worked: the loop
  // ran on. How often it ran depends on the machine's speed, so only that it ran is asserted.
  QVERIFY(ticks > 0);
  QVERIFY(!seen.isEmpty());
  // The progress moved through the grid before Cancel: reports of points 1, 2 and 3 in order.
  int highest = 0;
  for (size_t i = 0; i < runner_->reportsAtCancel; ++i) {
    QVERIFY(runner_->reports[i].scanPoint >= highest);
    highest = runner_->reports[i].scanPoint;
  }
  QVERIFY(highest >= 3);
  // The label names the parameter and the grid's size; which points the timer saw depends on the
  // machine's speed.
  QVERIFY(seen.filter(QRegularExpression(QStringLiteral("^Scan parameter 1: point \\d+ of 201"))).size() >= 1);

  // Within one pass: after Cancel no new grid value starts and at most the iteration under way
  // is reported again.
  QVERIFY(runner_->reportsAtCancel > 0);
  const KernelProgress atCancel = runner_->reports[runner_->reportsAtCancel - 1];
  for (size_t i = runner_->reportsAtCancel; i < runner_->reports.size(); ++i) {
    QCOMPARE(runner_->reports[i].scanPoint, atCancel.scanPoint);
    QVERIFY(runner_->reports[i].iteration <= atCancel.iteration + 1);
  }

  checkWholeBlocks(atCancel.scanPoint);
  QVERIFY(run.outcome.output.find("Confidence interval analysis stopped on request.") != std::string::npos);
  QCOMPARE(run.outcome.errors, std::string());
}

void RunProgressTest::checkWholeBlocks(int pointAtCancel) {
  // t.con: one block of points 1..k closed by its dashes; t.cov: the names, then that block up
  // to its "Confidence " line; the window's readers take exactly those points.
  const std::vector<std::string> con = lines(QStringLiteral("t.con"));
  QVERIFY(!con.empty());
  QVERIFY(con.back().find("---") != std::string::npos);
  int dashes = 0;
  for (const std::string& line : con) dashes += line.find("---") != std::string::npos;
  QCOMPARE(dashes, 1);
  ScanResult result;
  readConfidenceLines(con, 1, result);
  const int points = static_cast<int>(result.points[1].size());
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  QVERIFY2(points >= pointAtCancel - 1 && points <= pointAtCancel + cores,
           qPrintable(QStringLiteral("%1 points recorded, Cancel at point %2").arg(points).arg(pointAtCancel)));
  const std::vector<std::string> cov = lines(QStringLiteral("t.cov"));
  QVERIFY(cov.back().find("Confidence interval on parameter") != std::string::npos);
  readCovarianceLines(cov, 1, result);
  QCOMPARE(static_cast<int>(result.columns[1].size()), points);
}

// The program ends while a scan runs: the runner's end cancels the call and waits for it, so the
// kernel's files are whole when the program has gone.
void RunProgressTest::endOfProgramCancelsAndWaits() {
  auto runs = std::make_unique<RunProgress>(*runner_, nullptr);
  QVERIFY(runs->start(folders(), scanCall({1}, {{6.8, 7.2, 0.02}}), QStringLiteral("Scan")));
  QTRY_VERIFY_WITH_TIMEOUT(progressLabel() && pointOf(progressLabel()->text()) >= 2, 300000);
  runs.reset();
  QVERIFY(runner_->reportsAtCancel > 0);
  std::string output;
  for (const std::string& line : lines(QStringLiteral("output.txt"))) output += line + "\n";
  QVERIFY(output.find("Confidence interval analysis stopped on request.") != std::string::npos);
  checkWholeBlocks(runner_->reports[runner_->reportsAtCancel - 1].scanPoint);
}

void RunProgressTest::cancelledAnalysisSavesItsResults() {
  KernelCall call = ordinaryRunCall(0, 0.0);
  runner_->holdAt = [](const KernelProgress& p) { return p.iteration >= 2; };
  QStringList seen;
  int ticks = 0;
  const ProgressRun run = runAndCancel(
      call, [](const QString& text) { return text.startsWith(QStringLiteral("Iteration 2,")); }, seen, ticks);
  QVERIFY(run.cancelled);
  QVERIFY(run.outcome.done());
  QCOMPARE(run.outcome.errors, std::string());
  // Stopped as S does: the fit's values were written as results.
  QVERIFY(QFile::exists(app(QStringLiteral("t.res"))));
  QVERIFY(QFile::exists(app(QStringLiteral("t.tmp"))));
  for (size_t i = runner_->reportsAtCancel; i < runner_->reports.size(); ++i)
    QVERIFY(runner_->reports[i].iteration <= runner_->reports[runner_->reportsAtCancel - 1].iteration + 1);
}

QTEST_MAIN(RunProgressTest)
#include "run_progress_test.moc"
