/*
 * Builds the master table window from projects entered on the main window and checks how its grid
 * answers keys and mouse clicks. Values are typed through the mskInput editor, which the first key
 * opens over the current cell; the finishing key commits, cancels or moves. Tests read results
 * from the grid with gridText and from the main window's master table model and store, all in
 * coordinates where row 0 and column 0 are the headers. Closing with CmdClose and building again
 * lets a test change the project between two builds of the same window.
 */
#include "project/master_table_window.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "project/master_table.h"
#include "shell/main_window.h"
#include "support/grid_text.h"
#include "support/recording_dialogs.h"

using namespace talvorgui;

// Form5 and its grid MSHFlexGrid1, built from a project entered on the main window.
class MasterTableWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void buildRefusesMissingChoices();
  void countsAndHeadersForSites();
  void notApplicableCellsRefuseValues();
  void valueCellFormatsOnEnter();
  void linkCellIsRightAligned();
  void escapeLeavesCellUnchanged();
  void upAndDownCommitAndMove();
  void fixCellsToggleOnClick();
  void blockSelectionChangesNoValue();
  void editsAreUndoneWithCtrlZ();
  void typedTextOverFixCellIsDropped();
  void fewerExperimentsEmptyLinkPatterns();
  void closeStoresAndClearEmpties();

 private:
  // Titration of the first element and a folding experiment; M1D1 with two sites.
  void buildTitrationAndFolding();
  // Clicks the button with the mouse, then waits until the table window is on screen; it is called
  // again after CmdClose to rebuild the table from the current project.
  void build();
  void selectCell(int row, int col);
  void typeIntoCell(int row, int col, const QString& text, Qt::Key finish = Qt::Key_Return);

  std::unique_ptr<QTemporaryDir> folder_;
  RecordingDialogs dialogs_;
  RecordingOpener opener_;
  std::unique_ptr<MainWindow> window_;
  QTableWidget* grid_ = nullptr;
  QLineEdit* editor_ = nullptr;
};

void MasterTableWindowTest::init() {
  folder_ = std::make_unique<QTemporaryDir>();
  dialogs_ = RecordingDialogs();
  window_ = std::make_unique<MainWindow>(folder_->path(), dialogs_, opener_);
  window_->show();
  grid_ = named<QTableWidget>(window_.get(), QStringLiteral("MSHFlexGrid1"));
  editor_ = named<QLineEdit>(window_.get(), QStringLiteral("mskInput"));
  QVERIFY(grid_ && editor_);
}

void MasterTableWindowTest::cleanup() { window_.reset(); }

void MasterTableWindowTest::build() {
  QTest::mouseClick(named<QPushButton>(window_.get(), QStringLiteral("cmdmastert")), Qt::LeftButton);
  QVERIFY(QTest::qWaitForWindowExposed(window_->masterTableWindow()));
}

void MasterTableWindowTest::buildTitrationAndFolding() {
  // Experiment 1 is the titration and experiment 2 the folding experiment, as the column headers
  // in countsAndHeadersForSites show.
  enterProject(*window_, ProjectSetup{2, 4, {0, 3}, {0, 0}, {2}});
  build();
}

// Takes coordinates as gridText counts them, with row 0 and column 0 as headers, so selectCell(1,
// 1) makes item (0, 0) current.
void MasterTableWindowTest::selectCell(int row, int col) {
  grid_->setFocus();
  grid_->setCurrentCell(row - 1, col - 1);
}

// text must not be empty. Only its first character goes to the grid, as a Latin-1 key: for "2.5"
// the 2 opens the editor, then .5 and the finish key are typed into it.
void MasterTableWindowTest::typeIntoCell(int row, int col, const QString& text, Qt::Key finish) {
  selectCell(row, col);
  // The first key opens the editor over the cell; the rest is typed into the editor.
  QTest::keyClick(grid_, text.at(0).toLatin1());
  QVERIFY(editor_->isVisible());
  QTest::keyClicks(editor_, text.mid(1));
  QTest::keyClick(editor_, finish);
}

void MasterTableWindowTest::buildRefusesMissingChoices() {
  enterProject(*window_, ProjectSetup{2, 4, {0, 3}, {0, 0}, {}});
  // Index -1 leaves experiment 2 without an observable type, so building must stop with one
  // message naming that experiment and keep the window hidden.
  named<QComboBox>(window_.get(), QStringLiteral("Comboobs_2"))->setCurrentIndex(-1);
  named<QPushButton>(window_.get(), QStringLiteral("cmdmastert"))->click();
  QCOMPARE(dialogs_.messages,
           QStringList{QStringLiteral("There is an empty observable type for Expt #:2 Please fix before continuing.")});
  QVERIFY(!window_->masterTableWindow()->isVisible());
}

void MasterTableWindowTest::countsAndHeadersForSites() {
  buildTitrationAndFolding();
  // Counts include the header row and column: 11 data rows, and 5 data columns, a value and a Fix
  // column for each of the two experiments plus the link pattern.
  QCOMPARE(grid_->rowCount() + 1, 12);
  QCOMPARE(grid_->columnCount() + 1, 6);
  const QStringList rows{"M1D1  Site: 1",     "mslope:M1D1  Site: 1", "M1D1  Site: 2",     "mslope:M1D1  Site: 2",
                         "M1D1  Site: 1",     "mslope:M1D1  Site: 1", "OBS: M1D1 Site: 1", "OBS: M1D1 Site: 2",
                         "OBS: M1D1 Site: 1", "OBS: M1 Site: 1",      "OBS: D1 Site: 1"};
  // Species 2 keeps its designer coefficients (1, 1) as M1D1 too.
  for (int r = 1; r <= rows.size(); ++r) QCOMPARE(gridText(grid_, r, 0), rows[r - 1]);
  const QStringList cols{"Exp. # 1 Type: Titr", "Fix", "Exp. # 2 Type: Fold", "Fix", "Link Pattern:"};
  for (int c = 1; c <= cols.size(); ++c) QCOMPARE(gridText(grid_, 0, c), cols[c - 1]);
  // The title keeps its trailing space.
  QCOMPARE(window_->masterTableWindow()->windowTitle(), QStringLiteral("Observables "));
}

void MasterTableWindowTest::notApplicableCellsRefuseValues() {
  buildTitrationAndFolding();
  // Rows 2, 4 and 6 are mslope rows: N/A for the titration and for the link pattern, and their row
  // headers are shaded unlike the row above.
  for (int row : {2, 4, 6}) {
    QCOMPARE(gridText(grid_, row, 1), QStringLiteral("N/A (leave blank)"));
    QCOMPARE(gridText(grid_, row, 5), QStringLiteral("N/A (leave blank)"));
    QVERIFY(grid_->item(row - 1, 0)->background() != grid_->item(row - 2, 0)->background());
  }
  // A value typed over an N/A cell is dropped, while the same row under the folding experiment
  // takes it and formats it.
  typeIntoCell(2, 1, QStringLiteral("3"));
  QCOMPARE(gridText(grid_, 2, 1), QStringLiteral("N/A (leave blank)"));
  typeIntoCell(2, 3, QStringLiteral("3"));
  QCOMPARE(gridText(grid_, 2, 3), QStringLiteral("3.0000000E+00"));
}

void MasterTableWindowTest::valueCellFormatsOnEnter() {
  buildTitrationAndFolding();
  typeIntoCell(1, 1, QStringLiteral("2.5"));
  // Values are stored in scientific notation with seven decimals: 2.5 becomes 2.5000000E+00 and
  // -1e-3 becomes -1.0000000E-03.
  QCOMPARE(gridText(grid_, 1, 1), QStringLiteral("2.5000000E+00"));
  QVERIFY(!editor_->isVisible());
  typeIntoCell(7, 3, QStringLiteral("-1e-3"));
  QCOMPARE(gridText(grid_, 7, 3), QStringLiteral("-1.0000000E-03"));
  // Enter on a filled cell opens the editor with its text, all of it selected.
  selectCell(1, 1);
  QTest::keyClick(grid_, Qt::Key_Return);
  QCOMPARE(editor_->text(), QStringLiteral("2.5000000E+00"));
  // The whole text is selected, so typing replaces the old value; Escape then closes the editor
  // without committing.
  QCOMPARE(editor_->selectedText(), editor_->text());
  QTest::keyClick(editor_, Qt::Key_Escape);
}

void MasterTableWindowTest::linkCellIsRightAligned() {
  buildTitrationAndFolding();
  typeIntoCell(1, 5, QStringLiteral("1,2"));
  // Link patterns are padded with leading spaces to ten characters, so 1,2 gets seven.
  QCOMPARE(gridText(grid_, 1, 5), QStringLiteral("       1,2"));
  QCOMPARE(gridText(grid_, 1, 5).size(), 10);
}

void MasterTableWindowTest::escapeLeavesCellUnchanged() {
  buildTitrationAndFolding();
  typeIntoCell(1, 1, QStringLiteral("4"), Qt::Key_Escape);
  // Escape discards the typed 4, so the cell keeps its empty text.
  QCOMPARE(gridText(grid_, 1, 1), QString());
  QVERIFY(!editor_->isVisible());
}

void MasterTableWindowTest::upAndDownCommitAndMove() {
  buildTitrationAndFolding();
  typeIntoCell(3, 3, QStringLiteral("1"), Qt::Key_Down);
  QCOMPARE(gridText(grid_, 3, 3), QStringLiteral("1.0000000E+00"));
  // Down commits the value and moves one row down.
  QCOMPARE(grid_->currentRow() + 1, 4);
  typeIntoCell(1, 3, QStringLiteral("2"), Qt::Key_Up);
  QCOMPARE(gridText(grid_, 1, 3), QStringLiteral("2.0000000E+00"));
  // Up on the first row commits without moving.
  QCOMPARE(grid_->currentRow() + 1, 1);
  typeIntoCell(11, 3, QStringLiteral("5"), Qt::Key_Down);
  // Down on row 11, the last data row, commits and stays there.
  QCOMPARE(grid_->currentRow() + 1, 11);
}

void MasterTableWindowTest::fixCellsToggleOnClick() {
  buildTitrationAndFolding();
  // gridCellRect takes the same header-counted coordinates; clicks go to the viewport at the
  // cell's centre.
  const QPoint cell = gridCellRect(grid_, 1, 2).center();
  QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, cell);
  QCOMPARE(gridText(grid_, 1, 2), QStringLiteral("F"));
  QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, cell);
  QCOMPARE(gridText(grid_, 1, 2), QString());
  // A key on a single fix cell toggles it as well.
  selectCell(1, 4);
  QTest::keyClick(grid_, Qt::Key_Space);
  QCOMPARE(gridText(grid_, 1, 4), QStringLiteral("F"));
  // The titration's fix cell of a second row cannot be fixed.
  QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, gridCellRect(grid_, 2, 2).center());
  QCOMPARE(gridText(grid_, 2, 2), QString());
  QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, gridCellRect(grid_, 2, 4).center());
  QCOMPARE(gridText(grid_, 2, 4), QStringLiteral("F"));
}

// Selecting a block to copy it, by Shift+click or by dragging, marks nothing and empties nothing,
// whichever cell the selection ends on.
void MasterTableWindowTest::blockSelectionChangesNoValue() {
  buildTitrationAndFolding();
  // Rows 1 and 3 are the free energies of the two sites; row 2 is N/A for the titration.
  for (int r : {1, 3}) {
    typeIntoCell(r, 1, QStringLiteral("1.5"));
    typeIntoCell(r, 3, QStringLiteral("2.5"));
  }
  QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, gridCellRect(grid_, 1, 4).center());
  QCOMPARE(gridText(grid_, 1, 4), QStringLiteral("F"));
  // A snapshot of the model's cell texts; every selection below must leave it equal.
  const std::vector<std::string> before = window_->masterTable().table.texts;
  const auto cellAt = [this](int row, int col) { return gridCellRect(grid_, row, col).center(); };

  // Shift+click from a value cell to a fix cell, and from a fix cell to another fix cell.
  for (const auto& [from, to] : {std::pair{QPoint(1, 1), QPoint(3, 4)}, std::pair{QPoint(1, 2), QPoint(3, 2)}}) {
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, cellAt(from.x(), 1));
    grid_->setCurrentCell(from.x() - 1, from.y() - 1);
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, Qt::ShiftModifier, cellAt(to.x(), to.y()));
    // The Shift+click must extend to one block spanning several rows.
    QVERIFY(grid_->selectedRanges().size() == 1 && grid_->selectedRanges().front().rowCount() > 1);
    QCOMPARE(window_->masterTable().table.texts, before);
  }
  // A drag from a fix cell over the block.
  QTest::mousePress(grid_->viewport(), Qt::LeftButton, {}, cellAt(1, 2));
  QTest::mouseMove(grid_->viewport(), cellAt(2, 3));
  QTest::mouseMove(grid_->viewport(), cellAt(3, 4));
  QTest::mouseRelease(grid_->viewport(), Qt::LeftButton, {}, cellAt(3, 4));
  QCOMPARE(window_->masterTable().table.texts, before);
  QVERIFY(!editor_->isVisible());
}

// Values and marks go on the session's one undo stack: Ctrl+Z takes them back in turn.
void MasterTableWindowTest::editsAreUndoneWithCtrlZ() {
  buildTitrationAndFolding();
  typeIntoCell(1, 1, QStringLiteral("1.5"));
  QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, gridCellRect(grid_, 1, 4).center());
  QCOMPARE(gridText(grid_, 1, 4), QStringLiteral("F"));
  QCOMPARE(gridText(grid_, 1, 1), QStringLiteral("1.5000000E+00"));
  // The undo key is sent only once the table window is active; the latest change, the F mark, is
  // undone first, then the typed value.
  window_->masterTableWindow()->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window_->masterTableWindow()));
  QTest::keyClick(grid_, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(gridText(grid_, 1, 4), QString());
  QCOMPARE(gridText(grid_, 1, 1), QStringLiteral("1.5000000E+00"));
  QTest::keyClick(grid_, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(gridText(grid_, 1, 1), QString());
  QVERIFY(!editor_->isVisible());
  // The model is undone too, not only the grid.
  QCOMPARE(window_->masterTable().table.text(1, 1), std::string());
}

void MasterTableWindowTest::typedTextOverFixCellIsDropped() {
  buildTitrationAndFolding();
  grid_->setFocus();
  grid_->setCurrentCell(0, 0);
  grid_->clearSelection();
  // The selection spans the value cell and the fix cell of row 1; the typed X opens the editor and
  // Return commits it.
  grid_->setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 1), true);
  QTest::keyClick(grid_, 'X');
  QTest::keyClick(editor_, Qt::Key_Return);
  QCOMPARE(gridText(grid_, 1, 1), QStringLiteral("X"));
  // The text lands only in the value cell, as typed, and the fix cell keeps its empty text.
  QCOMPARE(gridText(grid_, 1, 2), QString());
}

void MasterTableWindowTest::fewerExperimentsEmptyLinkPatterns() {
  // Four experiments give 4×2+1 = 9 data columns, so the link pattern is column 9.
  enterProject(*window_, ProjectSetup{2, 4, {3, 3, 3, 3}, {0, 0, 0, 0}, {}});
  build();
  typeIntoCell(1, 9, QStringLiteral("1,2,3,4"));
  typeIntoCell(3, 1, QStringLiteral("1.5"));
  named<QPushButton>(window_.get(), QStringLiteral("CmdClose"))->click();

  // Index 2 leaves three experiments here: 3×2+1 = 7 data columns, 8 with the header.
  named<QComboBox>(window_.get(), QStringLiteral("ComboNexp"))->setCurrentIndex(2);
  build();
  QCOMPARE(grid_->columnCount() + 1, 8);
  // The pattern 1,2,3,4 typed with four experiments does not appear in the new link column 7,
  // while the value at row 3, column 1 is kept.
  for (int r = 1; r <= grid_->rowCount(); ++r) QCOMPARE(gridText(grid_, r, 7), QString());
  QCOMPARE(gridText(grid_, 3, 1), QStringLiteral("1.5000000E+00"));

  typeIntoCell(1, 7, QStringLiteral("1,2"));
  named<QPushButton>(window_.get(), QStringLiteral("CmdClose"))->click();
  named<QComboBox>(window_.get(), QStringLiteral("ComboNexp"))->setCurrentIndex(3);
  build();
  // Going back to four experiments keeps the pattern typed with three and shows it, padded, in the
  // new link column 9.
  QCOMPARE(gridText(grid_, 1, 9), QStringLiteral("       1,2"));
}

void MasterTableWindowTest::closeStoresAndClearEmpties() {
  buildTitrationAndFolding();
  typeIntoCell(1, 1, QStringLiteral("2"));
  named<QPushButton>(window_.get(), QStringLiteral("CmdClose"))->click();
  QVERIFY(!window_->masterTableWindow()->isVisible());
  const MasterTableStore& store = window_->masterTable().store;
  // Closing copies the grid into the store with headers counted, 12 rows by 6 columns, and the
  // text keeps the grid's coordinates.
  QCOMPARE(store.rows, 12);
  QCOMPARE(store.cols, 6);
  QCOMPARE(QString::fromStdString(store.text(1, 1)), QStringLiteral("2.0000000E+00"));

  build();
  // Clearing keeps the window open and empties typed values in both grid and store, while headers
  // and N/A markers stay.
  named<QPushButton>(window_.get(), QStringLiteral("cmdcleartables"))->click();
  QVERIFY(window_->masterTableWindow()->isVisible());
  QCOMPARE(gridText(grid_, 1, 1), QString());
  QCOMPARE(gridText(grid_, 1, 0), QStringLiteral("M1D1  Site: 1"));
  QCOMPARE(gridText(grid_, 2, 1), QStringLiteral("N/A (leave blank)"));
  QCOMPARE(QString::fromStdString(window_->masterTable().store.text(1, 1)), QString());
}

QTEST_MAIN(MasterTableWindowTest)
#include "master_table_window_test.moc"
