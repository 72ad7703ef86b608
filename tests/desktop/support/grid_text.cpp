/*
 * Drives the test windows through their widgets. Grid cells are read and located with a scheme
 * where row 0 and column 0 are the headers and data starts at 1. Line-edit and grid-cell text is
 * entered by simulated keystrokes. A kernel run is awaited with the event loop running, and a
 * project's counts, experiment types, observables and sites are entered through the main window's
 * named controls.
 */
#include "support/grid_text.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QTest>

#include "core/widget_names.h"
#include "project/run_progress.h"
#include "shell/main_window.h"

namespace talvorgui {

// For example (0, 3) gives the header of table column 2 and (2, 3) the item at table (1, 2); (0,
// 0) and a missing header or item give an empty string.
QString gridText(QTableWidget* grid, int row, int col) {
  if (row == 0 && col == 0) return QString();
  if (row == 0) return grid->horizontalHeaderItem(col - 1) ? grid->horizontalHeaderItem(col - 1)->text() : QString();
  if (col == 0) return grid->verticalHeaderItem(row - 1) ? grid->verticalHeaderItem(row - 1)->text() : QString();
  QTableWidgetItem* item = grid->item(row - 1, col - 1);
  return item ? item->text() : QString();
}

// Scrolls first so that the rectangle returned is that of a visible cell.
QRect gridCellRect(QTableWidget* grid, int row, int col) {
  grid->scrollTo(grid->model()->index(row - 1, col - 1));
  return grid->visualRect(grid->model()->index(row - 1, col - 1));
}

// Selecting all and pressing Delete clears the field, so the keys that follow replace the text
// instead of adding to it.
void typeInto(QLineEdit* edit, const QString& text) {
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

// Here row and col are the table's own 0-based indices, not gridText's header-based ones.
void typeIntoCell(QTableWidget* grid, QLineEdit* editor, int row, int col, const QString& text) {
  grid->setFocus();
  grid->setCurrentCell(row, col);
  QTest::keyClicks(grid, text.left(1));
  QTest::keyClicks(editor, text.mid(1));
  QTest::keyClick(editor, Qt::Key_Return);
}

// Polls every 10 ms through qWait so the run's end can be delivered; 120000 ms is the two-minute
// limit.
bool runEnded(RunProgress& runs) {
  QDeadlineTimer deadline(120000);
  while (runs.running() && !deadline.hasExpired()) QTest::qWait(10);
  return !runs.running();
}

void enterProject(MainWindow& window, const ProjectSetup& setup) {
  typeInto(named<QLineEdit>(&window, QStringLiteral("txtNele")), QString::number(setup.nele));
  typeInto(named<QLineEdit>(&window, QStringLiteral("txtNsp")), QString::number(setup.nsp));
  // The combo's index is the number of experiments less one, for example 2 for three experiments.
  named<QComboBox>(&window, QStringLiteral("ComboNexp"))->setCurrentIndex(static_cast<int>(setup.types.size()) - 1);
  named<QPushButton>(&window, QStringLiteral("cmdok"))->click();
  for (size_t s = 0; s < setup.sites.size(); ++s)
    typeInto(named<QLineEdit>(&window, arrayName("txtisomer", static_cast<int>(s) + 1)),
             QString::number(setup.sites[s]));
  for (size_t k = 0; k < setup.types.size(); ++k) {
    const int experiment = static_cast<int>(k) + 1;
    named<QComboBox>(&window, arrayName("Comboexptype", experiment))->setCurrentIndex(setup.types[k]);
    named<QComboBox>(&window, arrayName("Comboobs", experiment))->setCurrentIndex(setup.observables[k]);
  }
}

}  // namespace talvorgui
