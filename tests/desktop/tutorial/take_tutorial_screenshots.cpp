// Follows the manual's tutorial (docs/manual/tutorial.md) on the real program and takes its
// eight screenshots: the two-titrations example entered from an empty project through the
// windows' named controls, saved into a project folder of its own, fitted and scanned by the
// real kernel library. Each step checks what the tutorial says the user will see, so a change
// of the windows that breaks the tutorial fails here rather than in a reader's hands.
//
//   desktop_tutorial_screenshots <output folder>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLockFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <cstdio>
#include <cstdlib>

#include "../modeltool/tool_driver.h"
#include "core/kernel_library.h"
#include "core/widget_names.h"
#include "modeltool/model_tool_window.h"
#include "project/master_table_window.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "support/grid_text.h"
#include "support/recording_dialogs.h"

using namespace talvorgui;

namespace {

// The output folder, set in main before the first save.
QString gOutput;
// Failed checks so far; a nonzero count makes the program exit with 1.
int gFailures = 0;

// A failed check does not stop the program: it is counted and printed, so one run reports every
// step that no longer matches.
void check(bool condition, const QString& what) {
  if (condition) return;
  ++gFailures;
  std::fprintf(stderr, "FAILED: %s\n", qPrintable(what));
}

// A picture that cannot be written counts as a failed check, like any other.
void save(QWidget* widget, const char* name) {
  QCoreApplication::processEvents();
  const QString path = gOutput + u'/' + QString::fromLatin1(name);
  const bool saved = widget->grab().save(path, "PNG");
  check(saved, QStringLiteral("writing ") + path);
  if (saved) std::printf("wrote %s\n", qPrintable(path));
}

// Unlike check, a missing control ends the program at once with 1, since the steps after it could
// not go on without it.
template <typename T>
T* control(QWidget* parent, const QString& name) {
  T* found = parent->findChild<T*>(name);
  if (!found) {
    std::fprintf(stderr, "FAILED: no control %s\n", qPrintable(name));
    std::exit(1);
  }
  return found;
}

template <typename T>
T* control(QWidget* parent, const char* name) {
  return control<T>(parent, QString::fromLatin1(name));
}

template <typename T>
T* control(QWidget* parent, const char* base, int index) {
  return control<T>(parent, arrayName(base, index));
}

// Fails when the field ends up holding anything other than exactly `text`, for example when the
// edit refuses or changes some of the characters typed.
void type(QWidget* parent, const QString& name, const QString& text) {
  QLineEdit* edit = control<QLineEdit>(parent, name);
  typeInto(edit, text);
  check(edit->text() == text, name + QStringLiteral(" takes \"") + text + u'"');
}

// Chooses an entry by its visible text. setCurrentIndex does not emit activated, which Qt sends
// only on user interaction, so it is emitted here by hand. An entry that is not offered gives
// index -1, which clears the selection and is still emitted after the failed check.
void choose(QWidget* parent, const QString& name, const QString& entry) {
  auto* combo = control<QComboBox>(parent, name);
  const int index = combo->findText(entry);
  check(index >= 0, name + QStringLiteral(" offers \"") + entry + u'"');
  combo->setCurrentIndex(index);
  emit combo->activated(index);
}

// A real mouse click through QTest, so a disabled button does nothing, as it would for a user.
void click(QWidget* parent, const char* name) { QTest::mouseClick(control<QPushButton>(parent, name), Qt::LeftButton); }

// Takes the table's 0-based indices, and clicks the centre of the cell after scrolling it into
// view.
void clickCell(QTableWidget* grid, int row, int col) {
  grid->scrollTo(grid->model()->index(row, col));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, col)).center());
}

// Surrounding blanks are ignored: near(" 7.03 ", 7.0, 0.05) is true, and text that is not a number
// is never near.
bool near(const QString& text, double expected, double tolerance) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  return ok && qAbs(value - expected) <= tolerance;
}

// The recorded messages are never cleared, so one message fails this step and every later one as
// well.
void noMessages(const RecordingDialogs& dialogs, const char* step) {
  check(dialogs.messages.isEmpty(), QString::fromLatin1(step) + QStringLiteral(" shows no message: ") +
                                        dialogs.messages.join(QStringLiteral(" | ")));
}

// An application folder as the build lays it out: the kernel library, the settings tables and
// every example's data in data/.
bool makeApplicationFolder(const QString& folder) {
  // TALVOR_SOURCE_DIR is pasted into the literal by the preprocessor.
  const QString source = QStringLiteral(TALVOR_SOURCE_DIR "/examples");
  bool ok = QDir(folder).mkpath(QStringLiteral("data")) && QDir(folder).mkpath(QStringLiteral("temp"));
  // Because of `ok &&`, nothing more is copied after the first failure.
  ok = ok && QFile::copy(QStringLiteral(TALVORG_PATH), folder + u'/' + QString::fromLatin1(KernelLibrary::fileName()));
  for (const QString& table : QDir(source + QStringLiteral("/settings")).entryList({QStringLiteral("*.tbl")}))
    ok = ok && QFile::copy(source + QStringLiteral("/settings/") + table, folder + u'/' + table);
  // The .dat files of every example go into the one data folder; QFile::copy does not overwrite,
  // so two examples with a data file of the same name make this return false.
  for (const QString& example : QDir(source).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    for (const QString& data : QDir(source + u'/' + example).entryList({QStringLiteral("*.dat")}))
      ok = ok && QFile::copy(source + u'/' + example + u'/' + data, folder + QStringLiteral("/data/") + data);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: desktop_tutorial_screenshots <output folder>\n");
    return 2;
  }
  gOutput = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(gOutput);

  // The folders' paths show in the pictures, so they are the same at every run; a lock keeps
  // two runs on one machine apart.
  const QString scratch = QDir::tempPath() + QStringLiteral("/talvor-tutorial");
  // QLockFile::lock waits while another process holds the lock, so false here means the lock file
  // could not be made.
  QLockFile lock(scratch + QStringLiteral(".lock"));
  if (!lock.lock()) {
    std::fprintf(stderr, "cannot lock %s.lock\n", qPrintable(scratch));
    return 1;
  }
  // Leftovers of an earlier run are removed first, since the copies below fail on files that
  // already exist.
  QDir(scratch).removeRecursively();
  const QString applicationFolder = scratch + QStringLiteral("/talvorgui");
  // A user's own folder, with a blank in its name.
  const QString projectFolder = scratch + QStringLiteral("/My titrations");
  if (!makeApplicationFolder(applicationFolder) || !QDir().mkpath(projectFolder)) {
    std::fprintf(stderr, "cannot lay out the application folder in %s\n", qPrintable(scratch));
    return 1;
  }

  RecordingDialogs dialogs;
  RecordingOpener opener;
  // The settings' data home lies inside scratch too, so it is removed with the rest at the end.
  StartupOptions options;
  options.applicationFolder = applicationFolder;
  options.dataHome = scratch + QStringLiteral("/xdg-data");
  options.splashTime = std::chrono::milliseconds(0);
  options.refreshDesktopCaches = false;
  std::unique_ptr<MainWindow> started = startUp(options, dialogs, opener);
  noMessages(dialogs, "Start-up");
  MainWindow& window = *started;
  window.resize(1280, 760);
  auto* tabs = control<QTabWidget>(&window, "SSTab1");
  // A fresh start must open on the first tab, titled Model-1.
  check(tabs->currentIndex() == 0 && tabs->tabText(0) == QStringLiteral("Model-1"), "the program opens on Model-1");

  // Step 1: the model P + L = PL.
  type(&window, QStringLiteral("txtNele"), QStringLiteral("2"));
  type(&window, QStringLiteral("txtNsp"), QStringLiteral("3"));
  choose(&window, QStringLiteral("ComboNexp"), QStringLiteral("2"));
  choose(&window, QStringLiteral("ComboSolverused"), QStringLiteral("EQS"));
  choose(&window, QStringLiteral("ComboConcScaler"), QStringLiteral("micro Molar (uM)"));
  type(&window, QStringLiteral("txtmodelfilename"), QStringLiteral("bindm.ans"));
  click(&window, "cmdok");
  noMessages(dialogs, "Activate Stoichiometry Model");
  type(&window, QStringLiteral("txtname_1"), QStringLiteral("P"));
  type(&window, QStringLiteral("txtname_2"), QStringLiteral("L"));
  type(&window, QStringLiteral("txtmodelc1_1"), QStringLiteral("1"));
  type(&window, QStringLiteral("txtmodelc2_1"), QStringLiteral("1"));
  type(&window, QStringLiteral("txtisomer_1"), QStringLiteral("1"));
  type(&window, QStringLiteral("txtyield_1"), QStringLiteral("1.00"));
  // The species labels are checked in the order P1L1, P1, L1, as typed into the model above.
  const char* formulas[] = {"P1L1", "P1", "L1"};
  for (int s = 1; s <= 3; ++s)
    check(control<QLabel>(&window, "lblDeltaG", s)->text() == QString::fromLatin1(formulas[s - 1]),
          QStringLiteral("species %1 is %2").arg(s).arg(QString::fromLatin1(formulas[s - 1])));
  save(&window, "tutorial-01-model-tab.png");

  // Step 2: the two titrations, their data files picked from the list of the folder data.
  tabs->setCurrentIndex(1);
  // The list of data files starts in the application folder's data.
  check(control<QLabel>(&window, "lblDir1path")->text() == applicationFolder + QStringLiteral("/data"),
        "the file list starts in the folder data");
  auto* files = control<QListWidget>(&window, "File1");
  const char* concentrations[] = {"2", "10"};
  for (int k = 1; k <= 2; ++k) {
    // The experiment's radio button is pressed first, so the file clicked next goes to experiment
    // k, which the check below confirms through txtfile k.
    QTest::mouseClick(control<QRadioButton>(&window, "optionexp", k), Qt::LeftButton);
    const QString data = QStringLiteral("binding%1.dat").arg(k);
    const QList<QListWidgetItem*> found = files->findItems(data, Qt::MatchExactly);
    check(found.size() == 1, QStringLiteral("the file list shows ") + data);
    // When the file is not listed, the failed check has been counted and the click is left out.
    if (found.size() == 1) {
      files->scrollToItem(found[0]);
      QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(found[0]).center());
    }
    check(control<QLineEdit>(&window, "txtfile", k)->text().endsWith(QStringLiteral("/data/") + data),
          QStringLiteral("experiment %1 reads %2").arg(k).arg(data));
    choose(&window, arrayName("Comboexptype", k), QStringLiteral("2nd element"));
    choose(&window, arrayName("Comboobs", k), QStringLiteral("obspr"));
    type(&window, arrayName("txtfixedconc1", k), QString::fromLatin1(concentrations[k - 1]));
    type(&window, arrayName("txttemp", k), QStringLiteral("291"));
    check(control<QLineEdit>(&window, "txtfixedconc2", k)->isHidden(), "a titration of L hides the 2nd Conc");
  }
  save(&window, "tutorial-02-experiments-tab.png");

  // Step 3: start values, fix marks and link patterns in the master table.
  tabs->setCurrentIndex(2);
  click(&window, "cmdmastert");
  noMessages(dialogs, "Master Table for All Variables");
  MasterTableWindow* form5 = window.masterTableWindow();
  form5->resize(900, 260);
  check(QTest::qWaitForWindowExposed(form5), "the master table opens");
  auto* master = control<QTableWidget>(form5, "MSHFlexGrid1");
  auto* masterEditor = control<QLineEdit>(form5, "mskInput");
  // One label per row, 1-based in gridText; the second row has no label to check.
  const QStringList rows{"P1L1  Site: 1", "", "OBS: P1L1 Site: 1", "OBS: P1 Site: 1", "OBS: L1 Site: 1"};
  check(master->rowCount() == rows.size() && master->columnCount() == 5, "five rows and five columns");
  for (int r = 0; r < rows.size(); ++r)
    if (!rows[r].isEmpty())
      check(gridText(master, r + 1, 0) == rows[r], QStringLiteral("row %1 is %2").arg(r + 1).arg(rows[r]));
  check(gridText(master, 0, 5) == QStringLiteral("Link Pattern:"), "the last column holds the link pattern");
  check(gridText(master, 2, 1) == QStringLiteral("N/A (leave blank)"), "the second row of P1L1 is not used");
  // starts[r] belongs to table row r, 0-based; the null entry skips the N/A row. Columns 0 and 2
  // take the start values of experiments 1 and 2 and column 4 the link pattern, which gridText
  // calls column 5.
  const char* starts[] = {"6.0", nullptr, "1.4", "1.0", "1.0"};
  for (int r = 0; r < rows.size(); ++r) {
    if (!starts[r]) continue;
    for (int col : {0, 2}) typeIntoCell(master, masterEditor, r, col, QString::fromLatin1(starts[r]));
    typeIntoCell(master, masterEditor, r, 4, QStringLiteral("1,2"));
  }
  // Clicking a mark column, 1 or 3, on the rows of the P and L signals puts the F there that the
  // check below expects, while the signal of PL, table row 2, stays free.
  for (int r : {3, 4})
    for (int col : {1, 3}) clickCell(master, r, col);
  // The 6.0 typed is shown in the grid's own number format.
  check(gridText(master, 1, 1) == QStringLiteral("6.0000000E+00"), "a start value shows as 6.0000000E+00");
  check(gridText(master, 4, 2) == QStringLiteral("F") && gridText(master, 5, 4) == QStringLiteral("F") &&
            gridText(master, 3, 2).isEmpty(),
        "the free signals of P and L are fixed in both experiments");
  check(gridText(master, 1, 5).trimmed() == QStringLiteral("1,2"), "the link pattern 1,2 stays");
  save(form5, "tutorial-03-master-table.png");
  click(form5, "CmdClose");
  check(!form5->isVisible(), "Close Window hides the master table");

  // Step 4: save into the user's folder and calculate with the kernel library.
  const QString answer = projectFolder + QStringLiteral("/binding.ans");
  // The save dialog's answer is queued, so Save writes to the user's folder without asking.
  dialogs.paths = QStringList{answer};
  click(&window, "CmdSave");
  noMessages(dialogs, "Save Files As:");
  // Saving writes the named answer file, a second file beside it, the kernel's working files t.ans
  // and tm.ans in the application folder and a copy of the first data file in temp.
  for (const QString& written :
       {answer, projectFolder + QStringLiteral("/bindinm.ans"), applicationFolder + QStringLiteral("/t.ans"),
        applicationFolder + QStringLiteral("/tm.ans"), applicationFolder + QStringLiteral("/temp/binding1.dat")})
    check(QFile::exists(written), QStringLiteral("saving writes ") + written);
  // Calculate starts the kernel library; runEnded keeps the event loop running until the run's end
  // has been shown.
  click(&window, "CmdTalvor");
  check(runEnded(window.runs()), "the run ends");
  noMessages(dialogs, "Calculate");
  check(control<QLabel>(&window, "lblcalculate")->text() == QStringLiteral("Analysis done."), "Analysis done.");
  check(control<QTextEdit>(&window, "txterrors")->toPlainText() == QStringLiteral("No errors in calculation"),
        "No errors in calculation");
  check(!control<QTextEdit>(&window, "rtbprogress")->toPlainText().isEmpty(), "the kernel's log is shown");
  save(&window, "tutorial-04-calculate.png");

  // Step 5: the results beside the answer file and on the results tab.
  click(&window, "cmrescopy");
  noMessages(dialogs, "View and copy RESULTS to ANS file location");
  check(tabs->currentIndex() == 3, "the results tab comes to the front");
  for (const char* copied : {"binding.res", "binding.tmp", "binding.json"})
    check(QFile::exists(projectFolder + u'/' + QString::fromLatin1(copied)),
          QStringLiteral("the results are copied as ") + QString::fromLatin1(copied));
  const QString chi = control<QLineEdit>(&window, "txtTotalChi")->text();
  check(near(chi, 1.0, 0.5), QStringLiteral("a global chi-square near 1: ") + chi);
  auto* results = control<QTableWidget>(&window, "MSHFlexGrid2");
  // In the results grid experiment e's values are in column 2e - 1 and its marks in column 2e; row
  // 1 holds the free energy, row 3 the signal of PL and row 4 the fixed signal of P.
  for (int e = 1; e <= 2; ++e) {
    check(near(gridText(results, 1, 2 * e - 1), 7.0, 0.05),
          QStringLiteral("a free energy near 7.0: ") + gridText(results, 1, 2 * e - 1));
    check(near(gridText(results, 3, 2 * e - 1), 1.6, 0.02),
          QStringLiteral("a signal of PL near 1.6: ") + gridText(results, 3, 2 * e - 1));
    check(gridText(results, 4, 2 * e) == QStringLiteral("F"), "F marks the fixed signals");
  }
  // The fitted numbers are printed so a run's output shows what the pictures show.
  std::printf("global chi-square %s, deltaG %s, signal of PL %s\n", qPrintable(chi),
              qPrintable(gridText(results, 1, 1)), qPrintable(gridText(results, 3, 1)));
  save(&window, "tutorial-05-results-tab.png");

  // Step 6: the fit graph.
  click(&window, "cmdOKGraph");
  // The fit graph is found by name among the main window's children.
  auto* form2 = control<QWidget>(&window, "form2");
  form2->resize(900, 620);
  check(QTest::qWaitForWindowExposed(form2), "the fit graph opens");
  for (int e = 1; e <= 2; ++e)
    check(control<QWidget>(form2, "chGraphE", e)->isEnabled(),
          QStringLiteral("experiment %1 has a legend entry").arg(e));
  save(form2, "tutorial-06-fit-graph.png");
  click(form2, "cmdclose");

  // Step 7: a scan of the free energy from 6.8 to 7.2.
  click(&window, "cmdcovariance");
  auto* form8 = control<QWidget>(&window, "Form8");
  check(QTest::qWaitForWindowExposed(form8), "the covariance window opens");
  // Cell (1, 1) of the setup grid, 0-based, is chosen before the parameter; its row 0 then shows
  // the recovered fitted value.
  type(form8, QStringLiteral("txtfitparm"), QStringLiteral("1"));
  auto* setup = control<QTableWidget>(form8, "mshflexgrid3");
  clickCell(setup, 1, 1);
  choose(form8, QStringLiteral("ComboFitP"), QStringLiteral("P1L1  Site: 1 for Expt: 1"));
  check(near(setup->item(0, 1) ? setup->item(0, 1)->text() : QString(), 7.0, 0.05),
        "the recovered value is the fitted free energy");
  auto* scanEditor = control<QLineEdit>(form8, "mskinput");
  const char* range[] = {"6.8", "7.2", "0.02"};
  // Rows 2, 3 and 4 of column 1 take the scan's low end, high end and step.
  for (int r = 0; r < 3; ++r) typeIntoCell(setup, scanEditor, 2 + r, 1, QString::fromLatin1(range[r]));
  click(form8, "cmdcov");
  check(runEnded(window.runs()), "the scan ends");
  noMessages(dialogs, "Analyze");
  check(control<QLineEdit>(form8, "txtcalculating")->text() == QStringLiteral("Analysis is complete."),
        "Analysis is complete.");
  check(QFile::exists(applicationFolder + QStringLiteral("/t.con")), "the scan leaves t.con");
  // One column per grid value besides the parameter names.
  const int values = control<QTableWidget>(form8, "MSHFlexGrid4")->columnCount() - 1;
  check(values == 20, QStringLiteral("20 grid values from 6.8 to 7.2: %1").arg(values));
  save(form8, "tutorial-07-covariance.png");
  click(form8, "cmdexit");

  // Step 8: the fitted values become the start values, written into the user's answer file.
  click(&window, "cmdtransfer");
  noMessages(dialogs, "Transfer results to answerfile");
  // Transfer puts the fitted free energy into cell (1, 1) of the master table's state.
  check(near(QString::fromStdString(window.masterTable().table.text(1, 1)), 7.0, 0.05),
        "the master table starts from the fitted free energy");

  // The Model Making Tool, with P + L = PL drawn: one box for PL on a 0..16 kcal/mol scale, where
  // a box's top edge sits 480 twips lower per kcal/mol, holding one P and one L.
  tabs->setCurrentIndex(0);
  click(&window, "cmdteach");
  ModelToolWindow* tool = window.modelToolWindow();
  check(QTest::qWaitForWindowExposed(tool), "the Model Making Tool opens");
  typeInto(control<QLineEdit>(tool, "txtdeltaGmax"), QStringLiteral("16"));
  clickCommand(tool, "cmdspecies");
  // With the free energy 7.0 the box's top is 2520 + 480 * 7.0 = 5880 twips; the marks of P and L
  // sit 345 twips below it, left and right of the box at 4200.
  const double top = 2520 + 480 * 7.0;
  placeSpecies(tool, 1, 4200, top);
  clickCommand(tool, "cmdele1");
  placeMark(tool, 1, 1, 3780, top + 345);
  clickCommand(tool, "cmdele2");
  placeMark(tool, 2, 1, 4620, top + 345);
  save(tool, "tutorial-08-model-tool.png");
  noMessages(dialogs, "The Model Making Tool");

  // The main window is destroyed before scratch is removed.
  started.reset();
  // The working directory is moved to the temporary folder before scratch is removed, so the
  // process is not left in a removed folder.
  QDir::setCurrent(QDir::tempPath());
  QDir(scratch).removeRecursively();

  // The exit code is 0 only when every check passed.
  if (gFailures > 0)
    std::fprintf(stderr, "%d check(s) failed: the tutorial no longer matches the program\n", gFailures);
  return gFailures == 0 ? 0 : 1;
}
