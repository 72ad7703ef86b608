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
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "core/kernel_runner.h"
#include "project/session.h"
#include "results/refit_samples.h"
#include "support/recording_dialogs.h"

using namespace talvorgui;

namespace {

void writeFile(const QString& path, const std::string& text) {
  std::ofstream(path.toStdString(), std::ios::binary) << text;
}

bool save(QWidget* widget, const QString& name) {
  QDir().mkpath(QStringLiteral(TALVOR_SCREENSHOT_DIR));
  QCoreApplication::processEvents();
  return widget->grab().save(QStringLiteral(TALVOR_SCREENSHOT_DIR "/") + name, "PNG");
}

}  // namespace

class RefitWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void searchFindsTheLowerMinimumAndMonteCarloDrawsTheSamples() {
    QTemporaryDir folder;
    const QString path = folder.path();
    writeFile(path + "/modelm.ans", talvor::testing::bindingModelFile(2));
    writeFile(path + "/t.ans", talvor::testing::bindingAnswerFile(2, {7.0, 12.0, 1.0, 1.0}));
    writeFile(path + "/binding.dat", talvor::testing::bindingDataFile(7.0, 12.0, 11));
    QVERIFY(QFile::copy(QStringLiteral(TALVOR_SOURCE_DIR "/examples/settings/nosim.tbl"), path + "/nosim.tbl"));
    QVERIFY(QFile::copy(QStringLiteral(TALVORG_PATH), path + "/" + QString::fromLatin1(KernelLibrary::fileName())));

    Session session(path);
    RecordingDialogs dialogs;
    LibraryKernelRunner runner;
    RefitWindow window(session, dialogs, runner);
    window.show();
    auto* report = window.findChild<QLabel*>(QStringLiteral("lblRefitReport"));
    QVERIFY(report);

    window.runMultistart();
    QVERIFY2(report->text().contains(QStringLiteral("A lower minimum exists")), qPrintable(report->text()));
    std::ifstream result((path + "/t.res").toStdString());
    const std::string text((std::istreambuf_iterator<char>(result)), std::istreambuf_iterator<char>());
    const size_t at = text.find("Final chisquare =");
    QVERIFY(at != std::string::npos);
    QVERIFY(std::stod(text.substr(at + 17)) < 3.0);

    window.findChild<QSpinBox*>(QStringLiteral("txtSamples"))->setValue(400);
    window.runMonteCarlo();
    QVERIFY2(report->text().contains(QStringLiteral("samples refitted: 400 of 400")), qPrintable(report->text()));
    QCOMPARE(window.findChild<QComboBox*>(QStringLiteral("comboX"))->count(), 4);
    QCOMPARE(window.samples().logic, (std::vector<int>{1, 2, 3, 4}));
    QVERIFY(window.samples().values[0].size() >= 390);
    // The first energy's samples centre on the fitted 7.12 of the data (truth 7.0).
    QVERIFY(std::fabs(samplePercentile(window.samples().values[0], 0.5) - 7.12) < 0.05);
    window.findChild<QComboBox*>(QStringLiteral("comboY"))->setCurrentIndex(1);
    QVERIFY(!window.histogramFigure().items.empty());
    QVERIFY(save(&window, QStringLiteral("monte-carlo-window.png")));
  }

  void sampleFileReaderKeepsTheRefitsAtAMinimumAndNamesABadLine() {
    QTemporaryDir folder;
    const QString good = folder.path() + "/good.mc", bad = folder.path() + "/bad.mc";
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
    QCOMPARE(samplePercentile({1.0, 2.0, 4.0}, 0.75), 3.0);
  }
};

QTEST_MAIN(RefitWindowTest)
#include "refit_window_test.moc"
