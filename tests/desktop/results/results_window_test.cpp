/*
 * Drives MainWindow through its named controls to test the results tab, the fit graph and the
 * covariance window against a real kernel run. init builds fresh temporary app and user folders
 * for each test, and RecordingDialogs stands in for message boxes and file choosers by recording
 * messages and handing out queued paths. Most tests need a fixed order of calls: load and save an
 * answer file, run the kernel (runExample), copy the results into the user folder (copyResults),
 * then open the graph or covariance windows. The kernel writes t.res, t.con and output.txt in the
 * app folder, and the copies in the user folder take the saved answer file's name. The
 * anonymous-namespace helpers count plot dots, read numbers out of kernel files, write a
 * sixteen-experiment answer file and check window and column geometry.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "results/fit_to_screen.h"
#include "results/plot_view.h"
#include "results/sign_note.h"
#include "shell/main_window.h"
#include "support/grid_text.h"
#include "support/recording_dialogs.h"

using namespace talvorgui;

// The results tab, the fit graph and the covariance window after a real run of the kernel
// library on the two-titrations example, driven through the windows' named controls.
class ResultsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void copyShowsTheRunsResults();
  void copyNeedsASavedAnswerFile();
  void transferMakesFittedValuesTheStartingValues();
  void fitGraphDrawsSelectedExperiments();
  void covarianceScanOfTwoParameters();
  void scanWithoutSavedProjectDoesNothing();
  void scanRefusesAHundredPoints();
  void sixteenExperimentsFitTheScreen();

 private:
  // app() holds the kernel library, settings tables and kernel outputs; user() holds the answer
  // and data files and the copied results.
  QString app(const QString& name) const { return appFolder_->filePath(name); }
  QString user(const QString& name) const { return userFolder_->filePath(name); }
  template <typename T>
  T* widget(const char* name) const {
    return window_->findChild<T*>(QString::fromLatin1(name));
  }
  // Loads the example, saves it as run.ans and runs the analysis.
  void runExample();
  void copyResults();
  void openCovariance();
  void typeIntoSetup(int row, int col, const QString& text);
  void chooseParameter(int col, const QString& entry);

  // Held by unique_ptr so that init can replace them for each test; a destroyed QTemporaryDir
  // removes its folder with everything in it.
  std::unique_ptr<QTemporaryDir> appFolder_;
  std::unique_ptr<QTemporaryDir> userFolder_;
  // Reassigned in init so that messages and queued paths from one test never reach the next.
  RecordingDialogs dialogs_;
  RecordingOpener opener_;
  // Declared last so it is destroyed before the dialogs and opener it was given.
  std::unique_ptr<MainWindow> window_;
};

namespace {

// Counts only dot primitives whose RGB matches, ignoring alpha because the QColor is rebuilt from
// three components; for example the fit graph's 15 data points of experiment 1 count as 15 black
// dots.
int dotsOf(const PlotView* view, QColor colour) {
  int n = 0;
  for (const PlotPrimitive& p : view->items())
    n += p.kind == PrimitiveKind::kDot && QColor(p.colour.red, p.colour.green, p.colour.blue) == colour;
  return n;
}

// The first number after a label in a kernel file, found by text rather than by column.
double numberAfter(const QString& path, const QString& label) {
  QFile file(path);
  // A file that cannot be opened yields -1, so a comparison against a shown value fails instead of
  // matching a default.
  if (!file.open(QIODevice::ReadOnly)) return -1;
  // Escaping keeps '=' and other characters in the label literal; the capture is the first run of
  // non-space characters after it.
  const QRegularExpression pattern(QRegularExpression::escape(label) + QStringLiteral("\\s*(\\S+)"));
  return pattern.match(QString::fromLatin1(file.readAll())).captured(1).toDouble();
}

// The two-titrations example sixteen times over, its two data files alternating: one free
// energy and one bound signal shared by all sixteen experiments, the free signals fixed.
void writeSixteenTitrations(const QString& path) {
  QString text = QStringLiteral(" Total number of experiments = 16\r\n");
  // 2 - k % 2 is 1 for odd k and 2 for even k, so the blocks name binding1.dat, binding2.dat,
  // binding1.dat and so on.
  for (int k = 1; k <= 16; ++k)
    text += QStringLiteral(
                " Data type:TIMEGS\r\n Filename:binding%1.dat\r\n"
                " -------parameter type-  P  L   ---logic #---  ---initial value---\r\n"
                "   bindm.ans deltaG                 01  01       6.0\r\n"
                "   bindm.ans Xval                   02  02       1.4\r\n"
                "   bindm.ans Xval   fix             03  03       1.0\r\n"
                "   bindm.ans Xval   fix             04  04       1.0\r\n"
                " -----------------------------------------------------------------\r\n")
                .arg(2 - k % 2);
  text += QStringLiteral(" grstate parameters follow:\r\n");
  // One ground-state entry per experiment, its value alternating with the same parity as the data
  // file names above.
  for (int k = 1; k <= 16; ++k)
    text += QStringLiteral(" obspr 00 00 lig1  %1 0000.000000 0000.000000 0000.000000 0000.000000\r\n 291.00\r\n")
                .arg(k % 2 == 1 ? QStringLiteral("0002.000000") : QStringLiteral("0010.000000"));
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  // Written as Latin-1 with CRLF line ends, the form numberAfter and the other reads here also
  // use.
  file.write(text.toLatin1());
}

// Whether a window and the frame a window manager adds (title bar and borders) lie within the
// free area of its screen.
bool fitsTheScreen(const QWidget* window) {
  const QRect free = window->screen()->availableGeometry();
  // Building the rectangle from the frame's top-left and the client size plus
  // kWindowFrameAllowance still counts the title bar and borders when the frame geometry does not
  // yet include them.
  const QRect framed(window->frameGeometry().topLeft(), window->size() + kWindowFrameAllowance);
  // Logged so that a failure shows how far the window reaches past the free area.
  qInfo() << window->objectName() << window->frameGeometry() << "within" << free;
  // contains() needs the whole framed rectangle inside, so one pixel over fails.
  return free.contains(framed);
}

// Whether every column of a table lies whole within its viewport as it stands.
bool everyColumnInView(const QTableView* table) {
  const QHeaderView* header = table->horizontalHeader();
  for (int c = 0; c < header->count(); ++c) {
    // A negative position means the column is scrolled off to the left.
    const int left = header->sectionViewportPosition(c);
    if (left < 0 || left + header->sectionSize(c) > table->viewport()->width()) return false;
  }
  // A table with no columns passes.
  return true;
}

// Whether the last column comes whole into view when the table scrolls to it.
bool lastColumnReachable(QTableView* table) {
  const int last = table->model()->columnCount() - 1;
  // No columns means nothing to reach, and this counts as failure rather than success.
  if (last < 0) return false;
  table->scrollTo(table->model()->index(0, last));
  const QHeaderView* header = table->horizontalHeader();
  const int left = header->sectionViewportPosition(last);
  const bool reachable = left >= 0 && left + header->sectionSize(last) <= table->viewport()->width();
  // Scrolling back to the left leaves the table as later checks and screenshots expect.
  table->horizontalScrollBar()->setValue(0);
  return reachable;
}

}  // namespace

// Runs before each test, so every test starts without result files from the ones before it.
void ResultsWindowTest::init() {
  appFolder_ = std::make_unique<QTemporaryDir>();
  userFolder_ = std::make_unique<QTemporaryDir>();
  QVERIFY(QFile::copy(QStringLiteral(TALVORG_PATH), app(QStringLiteral("libtalvorg.so"))));
  for (const char* table : {"global.tbl", "sim.tbl", "nosim.tbl"})
    QVERIFY(
        QFile::copy(QStringLiteral(TALVOR_SOURCE_DIR "/examples/settings/") + table, app(QString::fromLatin1(table))));
  QVERIFY(QDir(appFolder_->path()).mkpath(QStringLiteral("temp")));
  // The working directory is the app folder, where the checks for t.res, t.con and output.txt
  // look.
  QDir::setCurrent(appFolder_->path());
  const QDir example(QStringLiteral(TALVOR_SOURCE_DIR "/examples/two-titrations"));
  for (const QString& file : example.entryList(QDir::Files)) QVERIFY(QFile::copy(example.filePath(file), user(file)));
  dialogs_ = RecordingDialogs();
  window_ = std::make_unique<MainWindow>(appFolder_->path(), dialogs_, opener_);
  window_->setKernelLibraryText(app(QStringLiteral("libtalvorg.so")));
  window_->show();
}

// Runs after each test.
void ResultsWindowTest::cleanup() {
  // The window goes first; the working directory then moves out of the app folder before init
  // replaces that folder.
  window_.reset();
  QDir::setCurrent(QDir::tempPath());
}

// Loads t.ans, saves it as run.ans, runs the kernel and waits for the run to end.
void ResultsWindowTest::runExample() {
  window_->loadAnswerFile(user(QStringLiteral("t.ans")));
  // The queued path answers the save dialog that CmdSave opens, so the project lands in the user
  // folder as run.ans.
  dialogs_.paths = QStringList{user(QStringLiteral("run.ans"))};
  widget<QPushButton>("CmdSave")->click();
  widget<QPushButton>("CmdTalvor")->click();
  QVERIFY(runEnded(window_->runs()));
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(dialogs_.messages.join(u'|')));
  // The kernel output keeps the name t.res in the app folder, whatever the saved answer file is
  // called.
  QVERIFY(QFile::exists(app(QStringLiteral("t.res"))));
}

// The copy button must already be enabled by the finished run; a click with no messages recorded
// means the copy succeeded.
void ResultsWindowTest::copyResults() {
  QVERIFY(widget<QPushButton>("cmrescopy")->isEnabled());
  widget<QPushButton>("cmrescopy")->click();
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(dialogs_.messages.join(u'|')));
}

void ResultsWindowTest::copyShowsTheRunsResults() {
  runExample();
  copyResults();
  QVERIFY(QFile::exists(user(QStringLiteral("run.res"))));
  QVERIFY(QFile::exists(user(QStringLiteral("run.tmp"))));
  // No covariance scan ran, so there is no run.con to copy.
  QVERIFY(!QFile::exists(user(QStringLiteral("run.con"))));
  // Index 3 is the results tab, which the copy brings to the front.
  QCOMPARE(widget<QTabWidget>("SSTab1")->currentIndex(), 3);
  QVERIFY(widget<QPushButton>("cmdOKGraph")->isEnabled());

  const QString res = user(QStringLiteral("run.res"));
  QCOMPARE(widget<QLineEdit>("txtTotalChi")->text().toDouble(), numberAfter(res, QStringLiteral("Final chisquare =")));
  QCOMPARE(widget<QLineEdit>("mskchivalues_1")->text().toDouble(),
           numberAfter(res, QStringLiteral("Local chisquare =")));
  QVERIFY(!widget<QLineEdit>("mskchivalues_2")->text().isEmpty());
  // The example has only two experiments, so the third chi-square field stays empty and its
  // background differs from a used field.
  QVERIFY(widget<QLineEdit>("mskchivalues_3")->text().isEmpty());
  QVERIFY(widget<QLineEdit>("mskchivalues_3")->palette().color(QPalette::Base) !=
          widget<QLineEdit>("mskchivalues_2")->palette().color(QPalette::Base));
  QCOMPARE(widget<QLineEdit>("txtfixedparm")->text(), QStringLiteral("2"));
  QCOMPARE(widget<QLabel>("lblcalcexp_2")->text(), QStringLiteral(" 2: binding2.dat"));
  QCOMPARE(widget<QLabel>("lblansused")->text(), QStringLiteral("run.ans"));

  // The example's true values: deltaG 7.0 and bound signal 1.6; the free signals fixed at 1.0.
  auto* grid = widget<QTableWidget>("MSHFlexGrid2");
  // Experiment e has its values in column 2e-1 and its flags in column 2e: e=1 uses columns 1 and
  // 2, e=2 columns 3 and 4.
  for (int e = 1; e <= 2; ++e) {
    QVERIFY(qAbs(gridText(grid, 1, 2 * e - 1).toDouble() - 7.0) < 0.05);
    QVERIFY(qAbs(gridText(grid, 3, 2 * e - 1).toDouble() - 1.6) < 0.01);
    QCOMPARE(gridText(grid, 1, 2 * e), QString());
    // Rows 4 and 5, the free signals, are flagged F, matching the two fixed parameters in
    // txtfixedparm.
    QCOMPARE(gridText(grid, 4, 2 * e), QStringLiteral("F"));
    QCOMPARE(gridText(grid, 5, 2 * e), QStringLiteral("F"));
  }
  QCOMPARE(gridText(grid, 0, 5), QStringLiteral("Link Pattern:"));

  // Ctrl+C in the correlation view copies with the parameters' names (the grid keys that every
  // table of the program shares leave it alone), and a copy of the standard errors starts with
  // the sign note.
  auto* correlation = widget<QTableView>("correlationView");
  correlation->selectAll();
  QTest::keyClick(correlation, Qt::Key_C, Qt::ControlModifier);
  QVERIFY2(QApplication::clipboard()->text().startsWith(QStringLiteral("Correlation\tdeltaG P1L1, exp 1, 2\t")),
           qPrintable(QApplication::clipboard()->text()));
  auto* errors = widget<QTableWidget>("gridUncertainty");
  // Copying a single current cell gives the header row and that one row, after the sign note.
  errors->setCurrentCell(0, 1);
  QTest::keyClick(errors, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QApplication::clipboard()->text(),
           QString::fromStdString(signNote()) + QStringLiteral("\nLogic #\tParameter\n1\tdeltaG P1L1\n"));

  widget<QPushButton>("cmdcleartable2")->click();
  QCOMPARE(gridText(grid, 1, 1), QString());
}

// With no run, no answer file was saved; the button is forced on only so that the click reaches
// the check.
void ResultsWindowTest::copyNeedsASavedAnswerFile() {
  auto* copy = widget<QPushButton>("cmrescopy");
  copy->setEnabled(true);
  copy->click();
  QCOMPARE(
      dialogs_.messages,
      QStringList{QStringLiteral("No answer file was saved. Please first save an answer file and then run talvor.")});
}

void ResultsWindowTest::transferMakesFittedValuesTheStartingValues() {
  runExample();
  copyResults();
  // Read before the transfer, since the transfer reloads the project and the starting values
  // change.
  const double fitted = gridText(widget<QTableWidget>("MSHFlexGrid2"), 1, 1).toDouble();
  widget<QPushButton>("cmdtransfer")->click();
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(dialogs_.messages.join(u'|')));
  // The caption stays blank a moment, so that the user sees the transfer ran.
  QTRY_COMPARE(widget<QPushButton>("cmdtransfer")->text(), QStringLiteral("Transfer results to answerfile"));

  QFile answer(user(QStringLiteral("run.ans")));
  QVERIFY(answer.open(QIODevice::ReadOnly));
  // The answer file uses CRLF line ends, so splitting on CRLF gives one entry per line.
  const QStringList lines = QString::fromLatin1(answer.readAll()).split(QStringLiteral("\r\n"));
  // The kernel's copies are named again after the user's files.
  QVERIFY(lines.filter(QStringLiteral("tm.ans")).isEmpty());
  QVERIFY(!lines.filter(QStringLiteral("   runm.ans deltaG")).isEmpty());
  // One Filename line for each of the two experiments.
  QCOMPARE(lines.filter(QStringLiteral(" Filename:")).size(), 2);
  QVERIFY(lines.filter(QStringLiteral(" Filename:")).at(0).endsWith(QStringLiteral("binding1.dat")));
  // The reloaded project starts from the fitted values.
  const MasterTable& master = window_->masterTable().table;
  QVERIFY(qAbs(QString::fromStdString(master.text(1, 1)).toDouble() - fitted) < 1e-5);
  // The fixed flag survives the transfer along with the new starting values.
  QCOMPARE(QString::fromStdString(master.text(4, 2)), QStringLiteral("F"));
}

void ResultsWindowTest::fitGraphDrawsSelectedExperiments() {
  runExample();
  copyResults();
  const QString shots = QStringLiteral(TALVOR_SCREENSHOT_DIR);
  QDir().mkpath(shots);
  // A fixed size keeps the screenshots comparable between runs.
  window_->resize(1280, 760);
  window_->findChild<QTabWidget*>(QStringLiteral("SSTab1"))->setCurrentIndex(3);
  // The fit summary went along with the result files and stands beside the results table.
  QCOMPARE(widget<QTableWidget>("gridUncertainty")->rowCount(), 4);
  QVERIFY(window_->grab().save(shots + QStringLiteral("/results-tab.png")));
  widget<QPushButton>("cmdOKGraph")->click();
  auto* form2 = window_->findChild<QWidget*>(QStringLiteral("form2"));
  QVERIFY(form2 && form2->isVisible());
  auto* picture = form2->findChild<PlotView*>(QStringLiteral("PicGraph"));
  // Experiment 1's points are drawn in black and experiment 2's in navy (0, 0, 128), 15 of each.
  QCOMPARE(dotsOf(picture, Qt::black), 15);
  QCOMPARE(dotsOf(picture, QColor(0, 0, 128)), 15);
  auto* third = form2->findChild<QCheckBox*>(QStringLiteral("chGraphE_3"));
  // The third checkbox has no experiment in a two-experiment project, so it is partly checked and
  // disabled.
  QCOMPARE(third->checkState(), Qt::PartiallyChecked);
  QVERIFY(!third->isEnabled());
  QVERIFY(!form2->findChild<QLabel*>(QStringLiteral("lblwarning"))->isVisible());

  form2->resize(900, 620);
  QVERIFY(QTest::qWaitForWindowExposed(form2));
  QVERIFY(form2->grab().save(shots + QStringLiteral("/fit-graph.png")));

  auto* first = form2->findChild<QCheckBox*>(QStringLiteral("chGraphE_1"));
  auto* second = form2->findChild<QCheckBox*>(QStringLiteral("chGraphE_2"));
  // Clicking five pixels from the left edge hits the check indicator rather than the label.
  QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(5, first->height() / 2));
  QCOMPARE(first->checkState(), Qt::Unchecked);
  QCOMPARE(dotsOf(picture, Qt::black), 0);
  QCOMPARE(dotsOf(picture, QColor(0, 0, 128)), 15);
  // Unselecting the last selected experiment selects all again.
  QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(5, second->height() / 2));
  QCOMPARE(first->checkState(), Qt::Checked);
  QCOMPARE(dotsOf(picture, Qt::black), 15);

  form2->findChild<QPushButton*>(QStringLiteral("cmdclose"))->click();
  // QTRY_VERIFY polls, since form2 leaves the widget tree only after the event loop has run.
  QTRY_VERIFY(!window_->findChild<QWidget*>(QStringLiteral("form2")));
}

void ResultsWindowTest::openCovariance() {
  QVERIFY(widget<QPushButton>("cmdcovariance")->isEnabled());
  widget<QPushButton>("cmdcovariance")->click();
  QVERIFY(window_->findChild<QWidget*>(QStringLiteral("Form8"))->isVisible());
}

// Takes text of at least one character: the first one, typed onto the grid, opens the mskinput
// editor, the rest go into that editor, and Return commits and hides it; for "6.8" the grid gets
// "6" and the editor ".8".
void ResultsWindowTest::typeIntoSetup(int row, int col, const QString& text) {
  auto* setup = widget<QTableWidget>("mshflexgrid3");
  setup->setFocus();
  setup->setCurrentCell(row, col);
  QTest::keyClicks(setup, text.left(1));
  auto* editor = widget<QLineEdit>("mskinput");
  QVERIFY(editor->isVisible());
  QTest::keyClicks(editor, text.mid(1));
  QTest::keyClick(editor, Qt::Key_Return);
  QVERIFY(!editor->isVisible());
}

void ResultsWindowTest::chooseParameter(int col, const QString& entry) {
  auto* setup = widget<QTableWidget>("mshflexgrid3");
  // A click on row 1 of the column shows the ComboFitP chooser over that cell.
  QTest::mouseClick(setup->viewport(), Qt::LeftButton, {}, setup->visualRect(setup->model()->index(1, col)).center());
  auto* combo = widget<QComboBox>("ComboFitP");
  QVERIFY(combo->isVisible());
  const int index = combo->findText(entry);
  QVERIFY2(index >= 0, qPrintable(entry));
  combo->setCurrentIndex(index);
  // setCurrentIndex does not emit activated, so the signal is emitted by hand to make the grid
  // take the choice.
  emit combo->activated(index);
  QCOMPARE(setup->item(1, col)->text(), entry);
}

void ResultsWindowTest::covarianceScanOfTwoParameters() {
  runExample();
  copyResults();
  openCovariance();
  // The first opening clears earlier scans, never the results "View and copy" still needs.
  QVERIFY(!QFile::exists(app(QStringLiteral("t.con"))));
  QVERIFY(QFile::exists(app(QStringLiteral("t.res"))));
  QVERIFY(QFile::exists(app(QStringLiteral("output.txt"))));

  typeInto(widget<QLineEdit>("txtfitparm"), QStringLiteral("2"));
  auto* setup = widget<QTableWidget>("mshflexgrid3");
  // Two parameters to scan give one label column plus one column each.
  QCOMPARE(setup->columnCount(), 3);
  const QString energy = window_->findChild<QComboBox*>(QStringLiteral("ComboFitP"))->itemText(0);
  QVERIFY(energy.endsWith(QStringLiteral("  Site: 1 for Expt: 1")));
  chooseParameter(1, energy);
  // Choosing a parameter puts its fitted value from the results grid into row 0.
  QCOMPARE(setup->item(0, 1)->text(), gridText(widget<QTableWidget>("MSHFlexGrid2"), 1, 1));
  chooseParameter(2, QStringLiteral("OBS: ") + QString::fromStdString(window_->project().species[0].formula) +
                         QStringLiteral(" Site: 1 for Expt: 2"));
  // Rows 2, 3 and 4 take the low end, high end and step: deltaG 6.8 to 7.2 by 0.1, the bound
  // signal 1.55 to 1.65 by 0.025.
  const QString ranges[2][3] = {{"6.8", "7.2", "0.1"}, {"1.55", "1.65", "0.025"}};
  for (int c = 1; c <= 2; ++c)
    for (int r = 2; r <= 4; ++r) typeIntoSetup(r, c, ranges[c - 1][r - 2]);
  QCOMPARE(setup->item(4, 2)->text(), QStringLiteral("0.025"));

  widget<QPushButton>("cmdcov")->click();
  QVERIFY(runEnded(window_->runs()));
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(dialogs_.messages.join(u'|')));
  QCOMPARE(widget<QLineEdit>("txtcalculating")->text(), QStringLiteral("Analysis is complete."));
  QVERIFY(QFile::exists(app(QStringLiteral("t.con"))));
  // Parameter 1 is shown: one red dot per grid value of deltaG, and both levels either drawn
  // as lines or reported as out of bounds.
  auto* picture = window_->findChild<PlotView*>(QStringLiteral("picgraph1"));
  QCOMPARE(dotsOf(picture, Qt::red), 4);
  int levelItems = 0;
  for (const PlotPrimitive& p : picture->items())
    levelItems += p.colour == PaletteColour{0, 0, 255} || p.colour == PaletteColour{0, 255, 0};
  QCOMPARE(levelItems, 2);
  QVERIFY(widget<QLabel>("lbl67val")->text().contains(u'E'));
  auto* table = widget<QTableWidget>("MSHFlexGrid4");
  QCOMPARE(table->columnCount(), 5);
  QVERIFY(table->item(0, 1)->text().startsWith(QStringLiteral("chisq: ")));
  // Row 1 of the table begins at 6.8, the low end of deltaG's range.
  QCOMPARE(table->item(1, 1)->text().toDouble(), 6.8);
  QCOMPARE(table->item(1, 2)->background().color(), QColor(192, 192, 255));
  // The kernel's limits of deltaG stand under the plot; a grid of step 0.1 is too coarse for
  // an interval a few hundredths wide, and the label says so.
  const QString limitsText = widget<QLabel>("lblLimits")->text();
  QVERIFY2(limitsText.startsWith(QStringLiteral("Confidence limits, logic # 1:\np = 0.67: lower ")),
           qPrintable(limitsText));
  QVERIFY2(limitsText.contains(QStringLiteral("(coarse)")), qPrintable(limitsText));
  QVERIFY(window_->findChild<QWidget*>(QStringLiteral("Form8"))
              ->grab()
              .save(QStringLiteral(TALVOR_SCREENSHOT_DIR "/covariance.png")));

  // The second scanned parameter, the bound signal of experiment 2, shares logic number 2.
  auto* choice = widget<QComboBox>("comboNfitplot");
  choice->setCurrentIndex(1);
  emit choice->activated(1);
  // After switching to the second parameter, row 2 begins at 1.55, the low end of its range.
  QCOMPARE(table->item(2, 1)->text().toDouble(), 1.55);
  QCOMPARE(table->item(2, 1)->background().color(), QColor(192, 192, 255));

  // Closing keeps the set-up for the next opening.
  widget<QPushButton>("cmdexit")->click();
  QVERIFY(!window_->findChild<QWidget*>(QStringLiteral("Form8"))->isVisible());
  openCovariance();
  // The second opening keeps both columns and the typed ranges, and no longer clears t.con.
  QCOMPARE(setup->columnCount(), 3);
  QCOMPARE(setup->item(3, 2)->text(), QStringLiteral("1.65"));
  QVERIFY(QFile::exists(app(QStringLiteral("t.con"))));
}

// Without a saved project the scan ends at once, writes no files and shows no message.
void ResultsWindowTest::scanWithoutSavedProjectDoesNothing() {
  auto* open = widget<QPushButton>("cmdcovariance");
  open->setEnabled(true);
  open->click();
  widget<QPushButton>("cmdcov")->click();
  QVERIFY(runEnded(window_->runs()));
  QVERIFY(dialogs_.messages.isEmpty());
  QVERIFY(!QFile::exists(app(QStringLiteral("t.con"))));
  QVERIFY(!QFile::exists(app(QStringLiteral("output.txt"))));
}

void ResultsWindowTest::scanRefusesAHundredPoints() {
  auto* open = widget<QPushButton>("cmdcovariance");
  open->setEnabled(true);
  open->click();
  // From 0 to 10 by 0.1 is 100 steps, and the kernel refuses it with a message naming parameter 1;
  // by 0.11 is about 91 steps, and it runs without one.
  const std::pair<QString, QStringList> cases[] = {
      {QStringLiteral("0.1"), {QStringLiteral("Max. number of plottable points exceeded for fitting param. #:  1")}},
      {QStringLiteral("0.11"), {}}};
  for (const auto& [delta, messages] : cases) {
    // Cleared each round so that each case's messages are compared on their own.
    dialogs_.messages.clear();
    typeIntoSetup(2, 1, QStringLiteral("0"));
    typeIntoSetup(3, 1, QStringLiteral("10"));
    typeIntoSetup(4, 1, delta);
    widget<QPushButton>("cmdcov")->click();
    QVERIFY(runEnded(window_->runs()));
    QCOMPARE(dialogs_.messages, messages);
  }
}

// Builds the QApplication and runs the private slots in order of declaration, each wrapped in init
// and cleanup.
QTEST_MAIN(ResultsWindowTest)
// A sixteen-experiment project run for real at a scale of 1.5 on a 1920x1080 screen: the windows
// fit the screen, and the columns of the results tables can all be seen.
void ResultsWindowTest::sixteenExperimentsFitTheScreen() {
  const double scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
  // The screen size in device-independent pixels times 1.5 must give 1920x1080, as 1280x720 does;
  // any other setup skips the test.
  if (scale != 1.5 || window_->screen()->geometry().size() * scale != QSize(1920, 1080))
    QSKIP("run at QT_SCALE_FACTOR=1.5 on a 1920x1080 screen");
  writeSixteenTitrations(user(QStringLiteral("sixteen.ans")));
  window_->loadAnswerFile(user(QStringLiteral("sixteen.ans")));
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(dialogs_.messages.join(u'|')));
  // The same save-then-run order as runExample, with the sixteen-experiment project saved as
  // run16.ans.
  dialogs_.paths = QStringList{user(QStringLiteral("run16.ans"))};
  widget<QPushButton>("CmdSave")->click();
  widget<QPushButton>("CmdTalvor")->click();
  QVERIFY(runEnded(window_->runs()));
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(dialogs_.messages.join(u'|')));
  widget<QTabWidget>("SSTab1")->setCurrentIndex(3);

  // As the program's start places it.
  fitToScreen(*window_);
  QVERIFY(fitsTheScreen(window_.get()));

  // Filled by the run's end alone: experiment 16's free energy near the example's true 7.0.
  QVERIFY(qAbs(gridText(widget<QTableWidget>("MSHFlexGrid2"), 1, 31).toDouble() - 7.0) < 0.05);
  auto* errors = widget<QTableWidget>("gridUncertainty");
  auto* constants = widget<QTableWidget>("gridConstants");
  QCOMPARE(errors->rowCount(), 4);
  QCOMPARE(errors->item(0, 1)->text(), QStringLiteral("deltaG P1L1"));
  // The shared free energy is listed once, for experiments 1 to 16.
  QCOMPARE(errors->item(0, 2)->text(), QStringLiteral("1-16"));
  QCOMPARE(constants->rowCount(), 16);
  auto* correlation = widget<QTableView>("correlationView");
  // Two rows, for the shared deltaG and the shared bound signal; the fixed free signals are left
  // out.
  QCOMPARE(correlation->model()->rowCount(), 2);
  QCOMPARE(correlation->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("1: deltaG P1L1, exp 1-16"));

  const QString shots = QStringLiteral(TALVOR_SCREENSHOT_DIR);
  QDir().mkpath(shots);
  QVERIFY(window_->grab().save(shots + QStringLiteral("/results-tab-16-experiments.png")));
  auto* pages = widget<QTabWidget>("tabSummaryTables");
  for (const QTableView* table : {static_cast<QTableView*>(errors), static_cast<QTableView*>(constants)}) {
    // Each table's page is made current first, so its viewport has the width it has when shown.
    pages->setCurrentIndex(pages->indexOf(table->parentWidget()));
    QVERIFY2(everyColumnInView(table), qPrintable(table->objectName()));
  }
  // The results grid has over thirty columns, so the check is only that scrolling brings the last
  // one whole into view.
  QVERIFY(lastColumnReachable(widget<QTableWidget>("MSHFlexGrid2")));
  pages->setCurrentWidget(pages->findChild<QWidget*>(QStringLiteral("correlationView"))->parentWidget());
  QVERIFY(lastColumnReachable(correlation));
  pages->setCurrentIndex(0);

  // The other result windows open within the screen as well.
  widget<QPushButton>("cmdcovariance")->click();
  QVERIFY(fitsTheScreen(window_->findChild<QWidget*>(QStringLiteral("Form8"))));
  widget<QPushButton>("cmdRefits")->click();
  QVERIFY(fitsTheScreen(window_->findChild<QWidget*>(QStringLiteral("frmRefits"))));
  widget<QPushButton>("cmdCompareFits")->click();
  QVERIFY(fitsTheScreen(window_->findChild<QWidget*>(QStringLiteral("frmCompare"))));
  // The fit graph needs the copied results, as in the other tests, so the copy comes before
  // cmdOKGraph.
  copyResults();
  widget<QPushButton>("cmdOKGraph")->click();
  QVERIFY(fitsTheScreen(window_->findChild<QWidget*>(QStringLiteral("form2"))));
  widget<QPushButton>("cmdfigure")->click();
  QVERIFY(fitsTheScreen(window_->findChild<QWidget*>(QStringLiteral("frmfigure"))));
}

#include "results_window_test.moc"
