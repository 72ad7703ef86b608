/*
 * Drives the "Import data..." dialog through a MainWindow built over a temporary program folder
 * with data, temp and "my project" subfolders. File pickers and yes/no questions are answered from
 * the paths and answers queued in RecordingDialogs, in order. One test compares the file the
 * dialog writes with the console's import of the same semicolon- and comma-formatted CSV. Another
 * covers an unsaved project, which must ask where to write and whether to replace. The third
 * checks that Ctrl+V opens the dialog only when focus is not on an editable field. init builds a
 * fresh window for each test and cleanup destroys it.
 */
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "core/widget_names.h"
#include "project/experiments_tab.h"
#include "shell/main_window.h"
#include "support/grid_text.h"
#include "support/recording_dialogs.h"

using namespace talvorgui;

// "Import data..." on the experiment page, driven through its controls, against the console's
// `talvor import` on the same file.
class ImportDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void writesTheSameFileAsTheConsole();
  void unsavedProjectAsksWhereAndBeforeReplacing();
  void pasteOnThePageOpensTheDialog();

 private:
  // Returns null until the dialog has been opened, which the paste test relies on.
  QDialog* importDialog() { return window_->findChild<QDialog*>(QStringLiteral("frmImport")); }
  // Chooses the first entry of the experiment count and the first experiment's button, so an
  // import fills txtfile_1.
  void chooseOneExperiment() {
    named<QComboBox>(window_.get(), QStringLiteral("ComboNexp"))->setCurrentIndex(0);
    QTest::mouseClick(named<QRadioButton>(window_.get(), QStringLiteral("optionexp_1")), Qt::LeftButton);
  }
  // A missing file reads as empty, so comparisons fail rather than abort.
  static QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  std::unique_ptr<QTemporaryDir> folder_;
  RecordingDialogs dialogs_;
  RecordingOpener opener_;
  std::unique_ptr<MainWindow> window_;
};

// Semicolon-delimited with comma decimal marks; the dialog and the console read the same file.
const QString kFixture = QStringLiteral(TALVOR_SOURCE_DIR "/examples/import/denaturation-de.csv");

void ImportDialogTest::init() {
  folder_ = std::make_unique<QTemporaryDir>();
  QDir(folder_->path()).mkpath(QStringLiteral("data"));
  QDir(folder_->path()).mkpath(QStringLiteral("temp"));
  QDir(folder_->path()).mkpath(QStringLiteral("my project"));
  dialogs_ = RecordingDialogs();
  window_ = std::make_unique<MainWindow>(folder_->path(), dialogs_, opener_);
  // Shown so the paste test can activate the window and send it keys.
  window_->show();
}

void ImportDialogTest::cleanup() { window_.reset(); }

void ImportDialogTest::writesTheSameFileAsTheConsole() {
  chooseOneExperiment();
  const QString answerFile = folder_->path() + QStringLiteral("/my project/urea.ans");
  // With a saved answer file in "my project", the import goes beside it without a picker, named
  // from the fixture's base name with ".dat".
  window_->session().setSavedAnswerFile(answerFile);
  // Answers the open-file picker that cmdImportData shows.
  dialogs_.paths << kFixture;
  named<QPushButton>(window_.get(), QStringLiteral("cmdImportData"))->click();
  QDialog* dialog = importDialog();
  QVERIFY(dialog);
  const QString layout = named<QLabel>(dialog, QStringLiteral("lblImportLayout"))->text();
  QVERIFY2(
      layout.contains(QStringLiteral("delimiter: semicolon")) && layout.contains(QStringLiteral("decimal mark: comma")),
      qPrintable(layout));
  auto* write = named<QPushButton>(dialog, QStringLiteral("cmdImportWrite"));
  QVERIFY(!write->isEnabled());                                                    // no standard deviation chosen yet
  // The percent choice matches the console's "--sd 1%".
  named<QComboBox>(dialog, QStringLiteral("cboImportSigma"))->setCurrentIndex(4);  // percent of |y|
  named<QLineEdit>(dialog, QStringLiteral("txtImportSigma"))->setText(QStringLiteral("1"));
  QVERIFY(write->isEnabled());
  write->click();

  const QString written = folder_->path() + QStringLiteral("/my project/denaturation-de.dat");
  QCOMPARE(named<QLineEdit>(window_.get(), QStringLiteral("txtfile_1"))->text(), written);
  QVERIFY(dialogs_.messages.isEmpty());

  QProcess console;
  console.setWorkingDirectory(folder_->path());
  // Run in the program folder, so console.dat is written there and not in "my project".
  console.start(QStringLiteral(TALVOR_PATH),
                {QStringLiteral("import"), kFixture, QStringLiteral("--sd"), QStringLiteral("1%"),
                 QStringLiteral("--out"), QStringLiteral("console.dat")});
  QVERIFY(console.waitForFinished(60000));
  QCOMPARE(console.exitCode(), 0);
  const QByteArray fromConsole = read(folder_->path() + QStringLiteral("/console.dat"));
  // Checking the line count keeps two empty files from comparing equal.
  QCOMPARE(fromConsole.count('\n'), 26);
  QCOMPARE(read(written), fromConsole);
}

void ImportDialogTest::unsavedProjectAsksWhereAndBeforeReplacing() {
  chooseOneExperiment();
  const QString target = folder_->path() + QStringLiteral("/my project/mine.dat");
  QFile existing(target);
  QVERIFY(existing.open(QIODevice::WriteOnly));
  existing.write("mine\n");
  existing.close();
  // The fixture goes to the open picker, then the target to the save picker of each of the two
  // Write clicks, because an unsaved project has no folder to write into.
  dialogs_.paths << kFixture << target << target;
  // The first replace question is answered no, the second yes.
  dialogs_.answers << false << true;
  named<QPushButton>(window_.get(), QStringLiteral("cmdImportData"))->click();
  QDialog* dialog = importDialog();
  QVERIFY(dialog);
  named<QComboBox>(dialog, QStringLiteral("cboImportSigma"))->setCurrentIndex(3);  // constant
  named<QLineEdit>(dialog, QStringLiteral("txtImportSigma"))->setText(QStringLiteral("0.05"));
  auto* write = named<QPushButton>(dialog, QStringLiteral("cmdImportWrite"));

  write->click();  // asked where, then whether to replace: No
  QCOMPARE(dialogs_.messages.size(), 1);
  // The single message says the project is not saved yet, before the picker asks where.
  QVERIFY(dialogs_.messages[0].contains(QStringLiteral("not saved yet")));
  QCOMPARE(dialogs_.questions.size(), 1);
  QVERIFY(dialogs_.questions[0].contains(target));
  QCOMPARE(read(target), QByteArray("mine\n"));
  // After a declined replace the dialog stays open, so the user can choose again.
  QVERIFY(dialog->isVisible());

  write->click();  // Yes
  // The constant standard deviation of 0.05 fills the third column of each line.
  QVERIFY(read(target).startsWith("0.0000000  9.9393000  0.050000000\n"));
  QCOMPARE(named<QLineEdit>(window_.get(), QStringLiteral("txtfile_1"))->text(), target);
}

void ImportDialogTest::pasteOnThePageOpensTheDialog() {
  named<QTabWidget>(window_.get(), QStringLiteral("SSTab1"))->setCurrentIndex(1);  // "Experiment-2"
  window_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  // Tab-delimited, with comma decimals in the y column.
  QApplication::clipboard()->setText(QStringLiteral("x\ty\n1\t2,5\n2\t3,5\n"));

  // An editable field keeps its own paste.
  auto* file = named<QLineEdit>(window_.get(), QStringLiteral("txtfile_1"));
  file->setFocus();
  QTest::keyClick(file, Qt::Key_V, Qt::ControlModifier);
  QVERIFY(!importDialog());

  auto* preview = named<QPushButton>(window_.get(), QStringLiteral("CmdNotepad"));
  preview->setFocus();
  // A button does not take the paste, so the page opens the dialog with the clipboard as its
  // source.
  QTest::keyClick(preview, Qt::Key_V, Qt::ControlModifier);
  QDialog* dialog = importDialog();
  QVERIFY(dialog);
  QCOMPARE(named<QLabel>(dialog, QStringLiteral("lblImportSource"))->text(), QStringLiteral("Pasted text"));
  QVERIFY(named<QLabel>(dialog, QStringLiteral("lblImportLayout"))->text().contains(QStringLiteral("delimiter: tab")));
}

QTEST_MAIN(ImportDialogTest)
#include "import_dialog_test.moc"
