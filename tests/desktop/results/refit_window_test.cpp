// The Monte Carlo and multistart window on a two-site titration simulated in the test whose fit
// from the start values ends in a local minimum, with the real kernel library: the search says
// so and leaves the lower minimum in the result files, the Monte Carlo samples fill the
// histogram and the scatter. Also the sample file's reader on its own.

// clang-format off
#include "support/simulated_binding.h"
// clang-format on

#include "results/refit_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "core/kernel_runner.h"
#include "project/run_progress.h"
#include "project/session.h"
#include "results/compare_window.h"
#include "results/refit_samples.h"
#include "support/recording_dialogs.h"

using namespace talvorgui;

namespace {

// Binary mode writes the text byte for byte, so the carriage returns of the sample-file test reach
// the reader unchanged.
void writeFile(const QString& path, const std::string& text) {
  std::ofstream(path.toStdString(), std::ios::binary) << text;
}

// Creates the screenshot folder if needed and processes pending events so the widget is laid out
// and painted before the grab; false when the PNG cannot be written.
bool save(QWidget* widget, const QString& name) {
  QDir().mkpath(QStringLiteral(TALVOR_SCREENSHOT_DIR));
  QCoreApplication::processEvents();
  return widget->grab().save(QStringLiteral(TALVOR_SCREENSHOT_DIR "/") + name, "PNG");
}

// Fits `complexes` complexes to the two-site data of `seed` in path/name with the real library.
bool fitInFolder(LibraryKernelRunner& runner, const QString& path, const QString& name, int complexes, unsigned seed) {
  // Each fit gets its own subfolder, while the library copy sits once in path itself and is shared
  // by every fit.
  const QString folder = path + u'/' + name;
  QDir().mkpath(folder);
  writeFile(folder + "/modelm.ans", talvor::testing::bindingModelFile(complexes));
  writeFile(folder + "/t.ans", talvor::testing::bindingAnswerFile(complexes));
  writeFile(folder + "/binding.dat", talvor::testing::bindingDataFile(7.0, 12.0, seed));
  QFile::copy(QStringLiteral(TALVOR_SOURCE_DIR "/examples/settings/nosim.tbl"), folder + "/global.tbl");
  const std::string library = (path + u'/' + QString::fromLatin1(KernelLibrary::fileName())).toStdString();
  KernelCall call = ordinaryRunCall(0, 0.0);
  const KernelRunOutcome outcome = runner.run({folder.toStdString(), folder.toStdString(), library}, call);
  // A fit counts only if the run finished and the library left no error text.
  return outcome.done() && outcome.errors.empty();
}

// The run started by the window has ended and its end has been shown.
bool ended(RunProgress& runs) {
  // Waits at most 120000 ms, two minutes; qWait keeps the event loop turning so the run's end can
  // be delivered and shown.
  QDeadlineTimer deadline(120000);
  while (runs.running() && !deadline.hasExpired()) QTest::qWait(10);
  return !runs.running();
}

}  // namespace

class RefitWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void searchFindsTheLowerMinimumAndMonteCarloDrawsTheSamples() {
    QTemporaryDir folder;
    const QString path = folder.path();
    writeFile(path + "/modelm.ans", talvor::testing::bindingModelFile(2));
    // The answer file gets start values 7.0, 12.0, 1.0 and 1.0, while the data are built from 7.0,
    // 12.0 and seed 11.
    writeFile(path + "/t.ans", talvor::testing::bindingAnswerFile(2, {7.0, 12.0, 1.0, 1.0}));
    writeFile(path + "/binding.dat", talvor::testing::bindingDataFile(7.0, 12.0, 11));
    QVERIFY(QFile::copy(QStringLiteral(TALVOR_SOURCE_DIR "/examples/settings/nosim.tbl"), path + "/nosim.tbl"));
    // The library is copied into the project folder under the file name KernelLibrary gives for
    // the platform.
    QVERIFY(QFile::copy(QStringLiteral(TALVORG_PATH), path + "/" + QString::fromLatin1(KernelLibrary::fileName())));

    Session session(path);
    RecordingDialogs dialogs;
    LibraryKernelRunner runner;
    RunProgress runs(runner, nullptr);
    RefitWindow window(session, dialogs, runs);
    window.show();
    auto* report = window.findChild<QLabel*>(QStringLiteral("lblRefitReport"));
    QVERIFY(report);

    // The search runs through RunProgress, so the test waits for its end before reading the report
    // and t.res.
    window.runMultistart();
    QVERIFY(ended(runs));
    QVERIFY2(report->text().contains(QStringLiteral("A lower minimum exists")), qPrintable(report->text()));
    std::ifstream result((path + "/t.res").toStdString());
    const std::string text((std::istreambuf_iterator<char>(result)), std::istreambuf_iterator<char>());
    const size_t at = text.find("Final chisquare =");
    QVERIFY(at != std::string::npos);
    // 17 is the length of "Final chisquare =", so substr starts at the number; stod skips its
    // leading blanks, and a value below 3.0 shows the lower minimum was kept.
    QVERIFY(std::stod(text.substr(at + 17)) < 3.0);

    window.findChild<QSpinBox*>(QStringLiteral("txtSamples"))->setValue(400);
    window.runMonteCarlo();
    QVERIFY(ended(runs));
    QVERIFY2(report->text().contains(QStringLiteral("samples refitted: 400 of 400")), qPrintable(report->text()));
    // Four fitted parameters give four axis choices, numbered by logic 1 to 4.
    QCOMPARE(window.findChild<QComboBox*>(QStringLiteral("comboX"))->count(), 4);
    QCOMPARE(window.samples().logic, (std::vector<int>{1, 2, 3, 4}));
    // At least 390 of the 400 samples must have values, leaving room for up to 10 refits the
    // reader drops as not at a minimum.
    QVERIFY(window.samples().values[0].size() >= 390);
    // The first energy's samples centre on the fitted 7.12 of the data (truth 7.0).
    QVERIFY(std::fabs(samplePercentile(window.samples().values[0], 0.5) - 7.12) < 0.05);
    // Choosing the second parameter for y must still leave a histogram to draw.
    window.findChild<QComboBox*>(QStringLiteral("comboY"))->setCurrentIndex(1);
    QVERIFY(!window.histogramFigure().items.empty());
    QVERIFY(save(&window, QStringLiteral("monte-carlo-window.png")));
  }

  void compareWindowShowsTheTableAndRefusesOtherData() {
    QTemporaryDir folder;
    const QString path = folder.path();
    QVERIFY(QFile::copy(QStringLiteral(TALVORG_PATH), path + "/" + QString::fromLatin1(KernelLibrary::fileName())));
    LibraryKernelRunner runner;
    // The one-site and two-site fits share seed 11 and so the same data; seed 12 makes different
    // data for the third.
    QVERIFY(fitInFolder(runner, path, "one site", 1, 11));
    QVERIFY(fitInFolder(runner, path, "two sites", 2, 11));
    QVERIFY(fitInFolder(runner, path, "other data", 2, 12));
    Session session(path);
    RecordingDialogs dialogs;
    CompareWindow window(session, dialogs, runner);
    window.show();
    // A summary is added either by its t.json file or by the folder holding it.
    window.addSummary(path + "/one site/t.json");
    window.addSummary(path + "/two sites");
    window.compare();
    QVERIFY2(window.tableText().contains(QStringLiteral("1 in 2: F = ")), qPrintable(window.tableText()));
    QVERIFY(window.tableText().contains(QStringLiteral("the extra parameters are supported at 95 %")));
    QVERIFY(save(&window, QStringLiteral("compare-window.png")));
    // The third fit is of other data, so the whole comparison is refused.
    window.addSummary(path + "/other data/t.json");
    window.compare();
    QVERIFY2(window.tableText().startsWith(
                 QStringLiteral("These fits cannot be compared: the fits are not of the same data")),
             qPrintable(window.tableText()));
  }

  void sampleFileReaderKeepsTheRefitsAtAMinimumAndNamesABadLine() {
    QTemporaryDir folder;
    const QString good = folder.path() + "/good.mc", bad = folder.path() + "/bad.mc";
    // The row with 0 in the second field is left out: logic keeps the header's 1 and 3, refits
    // counts all three rows, and values[0] keeps 7.0 and 7.2, the fourth field of rows 1 and 3.
    writeFile(good, "# sample at_minimum chisquare 1 3\r\n1 1 1.02 7.0 1.5\r\n2 0 9.9 70 1\r\n3 1 0.98 7.2 1.6\r\n");
    writeFile(bad, "# sample at_minimum chisquare 1 3\n1 1 1.02 7.0 1.5\n2 1 0.9 seven 1.5\n");
    RefitSamples samples;
    std::string error;
    QVERIFY2(readRefitSamples(good.toStdString(), samples, error), error.c_str());
    QCOMPARE(samples.logic, (std::vector<int>{1, 3}));
    QCOMPARE(samples.refits, 3);
    QCOMPARE(samples.values[0], (std::vector<double>{7.0, 7.2}));
    QVERIFY(!readRefitSamples(bad.toStdString(), samples, error));
    QVERIFY2(error.find("line 3") != std::string::npos, error.c_str());
    // With three values the 0.75 point falls at index 0.75 x 2 = 1.5, halfway between 2 and 4,
    // giving 3.
    QCOMPARE(samplePercentile({1.0, 2.0, 4.0}, 0.75), 3.0);
  }
};

// QTEST_MAIN builds the QApplication the widgets need and runs each private slot as a test.
QTEST_MAIN(RefitWindowTest)
#include "refit_window_test.moc"
