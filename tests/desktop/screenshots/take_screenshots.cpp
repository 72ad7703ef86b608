// Takes PNG screenshots of the four tabs of the main window and of the master table window for
// a three-experiment project entered through the windows' controls.
//
//   desktop_screenshots <output folder>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "core/widget_names.h"
#include "project/experiments_tab.h"
#include "project/master_table.h"
#include "project/master_table_window.h"
#include "shell/desktop_locale.h"
#include "shell/main_window.h"
#include "support/grid_text.h"
#include "support/recording_dialogs.h"

using namespace talvorgui;

namespace {

// Lets pending events run first so the widget is painted in its latest state, then grabs it as a
// PNG; prints "wrote" or "FAILED" with the path and returns the result, which main folds into its
// exit code.
bool save(QWidget* widget, const QString& path) {
  QCoreApplication::processEvents();
  const bool saved = widget->grab().save(path, "PNG");
  std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
  return saved;
}

// Commits the text to one cell through the session's master-table edit, labelled "fill", as a
// one-cell range (row, col, row, col), so each value goes through the same commit path as an edit
// from the window.
void fill(MainWindow& window, int row, int col, const char* text) {
  window.session().editMasterTable(QStringLiteral("fill"), [&](MasterTableState& state) {
    commitMasterCells(state.table, window.project(), CellRange{row, col, row, col}, text);
  });
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: desktop_screenshots <output folder>\n");
    return 2;
  }
  const QString output = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(output);
  forceProgramSeparators();

  // A scratch application folder with data and temp subfolders; it and everything in it are
  // removed when main returns.
  QTemporaryDir folder;
  QDir(folder.path()).mkpath(QStringLiteral("data"));
  QDir(folder.path()).mkpath(QStringLiteral("temp"));
  const QStringList dataFiles{"lig-titration.dat", "urea-unfolding.dat", "thermal-melt.dat"};
  // Each data file is only created empty: the QFile closes it when it leaves scope. A file that
  // cannot be created ends the program with 1.
  for (const QString& name : dataFiles) {
    QFile file(folder.path() + QStringLiteral("/data/") + name);
    if (!file.open(QIODevice::WriteOnly)) return 1;
  }
  RecordingDialogs dialogs;
  RecordingOpener opener;
  MainWindow window(folder.path(), dialogs, opener);
  window.resize(1280, 760);
  window.show();
  window.experimentsTab()->setDataLocation();

  // A protein M binding a ligand D at two sites (M1D1 with two isomers, M1D2), measured by a
  // titration with the ligand, a denaturant unfolding and a thermal melt.
  enterProject(window, ProjectSetup{2, 4, {1, 3, 5}, {0, 0, 0}, {2}});
  typeInto(named<QLineEdit>(&window, QStringLiteral("txtname_1")), QStringLiteral("P"));
  typeInto(named<QLineEdit>(&window, QStringLiteral("txtname_2")), QStringLiteral("L"));
  typeInto(named<QLineEdit>(&window, QStringLiteral("txtmodelc2_2")), QStringLiteral("2"));
  typeInto(named<QLineEdit>(&window, QStringLiteral("txtyield_1")), QStringLiteral("0.60"));
  typeInto(named<QLineEdit>(&window, QStringLiteral("txtyield_2")), QStringLiteral("0.35"));
  named<QComboBox>(&window, QStringLiteral("ComboConcScaler"))->setCurrentIndex(1);
  typeInto(named<QLineEdit>(&window, QStringLiteral("txtmodelfilename")), QStringLiteral("bindm.ans"));
  // Entry k - 1 of each array belongs to experiment k, for example experiment 3 reads
  // thermal-melt.dat at 1.500 and 310.
  const char* concentrations[] = {"2.000", "1.500", "1.500"};
  const char* temperatures[] = {"298", "298", "310"};
  for (int k = 1; k <= 3; ++k) {
    typeInto(named<QLineEdit>(&window, arrayName("txtfile", k)),
             folder.path() + QStringLiteral("/data/") + dataFiles[k - 1]);
    typeInto(named<QLineEdit>(&window, arrayName("txtfixedconc1", k)), QString::fromLatin1(concentrations[k - 1]));
    typeInto(named<QLineEdit>(&window, arrayName("txttemp", k)), QString::fromLatin1(temperatures[k - 1]));
  }
  // Only experiments 2 and 3 get a second concentration.
  typeInto(named<QLineEdit>(&window, QStringLiteral("txtfixedconc2_2")), QStringLiteral("0.500"));
  typeInto(named<QLineEdit>(&window, QStringLiteral("txtfixedconc2_3")), QStringLiteral("0.500"));

  named<QPushButton>(&window, QStringLiteral("cmdmastert"))->click();
  // For experiment k the values go to column 2k - 1 and the marks to column 2k, for example
  // columns 3 and 4 for k = 2. Rows 1, 3 and 5 take energies[(r - 1) / 2], so row 3 gets -7.9;
  // rows 7 to 11 get 0.5 except row 10, which gets 1.0 and an F in the mark column.
  const char* energies[] = {"-8.2", "-7.9", "-14.5"};
  for (int k = 1; k <= 3; ++k) {
    for (int r : {1, 3, 5}) fill(window, r, 2 * k - 1, energies[(r - 1) / 2]);
    for (int r : {7, 8, 9, 10, 11}) fill(window, r, 2 * k - 1, r == 10 ? "1.0" : "0.5");
    fill(window, 10, 2 * k, "F");
  }
  // The even rows, which the loop above leaves empty, get 1.2 in column 3 and 45 in column 5.
  for (int r : {2, 4, 6}) {
    fill(window, r, 3, "1.2");
    fill(window, r, 5, "45");
  }
  // Column 7 lies past the six columns of the three experiments.
  for (int r : {1, 3, 5}) fill(window, r, 7, "1,2,3");
  // The cells were committed to the session's state directly, not typed into the window, so the
  // window is refreshed before it is pictured.
  window.masterTableWindow()->refresh();

  auto* tabs = named<QTabWidget>(&window, QStringLiteral("SSTab1"));
  const QStringList names{"tab1-model.png", "tab2-experiments.png", "tab3-parameters.png", "tab4-results.png"};
  bool ok = true;
  // Tab i is saved under names[i]; `save(...) && ok` calls save first, so every picture is still
  // taken after a failed one.
  for (int i = 0; i < tabs->count(); ++i) {
    tabs->setCurrentIndex(i);
    ok = save(&window, output + u'/' + names[i]) && ok;
  }
  MasterTableWindow* form5 = window.masterTableWindow();
  form5->resize(1180, 420);
  ok = save(form5, output + QStringLiteral("/form5-master-table.png")) && ok;
  return ok ? 0 : 1;
}
