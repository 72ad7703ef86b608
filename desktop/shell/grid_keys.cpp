#include "shell/grid_keys.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>
#include <set>

#include "core/grid_copy.h"

namespace talvorgui {

namespace {

// Grids either show their headers in header views, or keep them in row 0 and column 0 of the
// cells with the header views hidden. The copy sees both the same way: row 0 and column 0 are
// the headers.
struct GridShape {
  int rowShift = 0;  // 1 when row 0 is the horizontal header view
  int colShift = 0;
  explicit GridShape(const QTableWidget& grid)
      : rowShift(!grid.horizontalHeader()->isHidden() ? 1 : 0), colShift(!grid.verticalHeader()->isHidden() ? 1 : 0) {}
};

std::string cellText(const QTableWidget& grid, const GridShape& shape, int row, int col) {
  const QTableWidgetItem* item = nullptr;
  if (row < shape.rowShift && col < shape.colShift) return {};
  if (row < shape.rowShift)
    item = grid.horizontalHeaderItem(col - shape.colShift);
  else if (col < shape.colShift)
    item = grid.verticalHeaderItem(row - shape.rowShift);
  else
    item = grid.item(row - shape.rowShift, col - shape.colShift);
  return item ? item->text().toStdString() : std::string();
}

// The next shown cell after (row, col) in reading order, or before it; header cells are
// skipped whenever the grid has cells beyond them.
bool step(const QTableWidget& grid, int& row, int& col, int direction) {
  const GridShape shape(grid);
  const int firstRow = shape.rowShift == 0 && grid.rowCount() > 1 ? 1 : 0;
  const int firstCol = shape.colShift == 0 && grid.columnCount() > 1 ? 1 : 0;
  const int cells = grid.rowCount() * grid.columnCount();
  int r = std::max(row, firstRow);
  int c = std::max(col, firstCol);
  for (int n = 0; n < cells; ++n) {
    c += direction;
    if (c >= grid.columnCount()) {
      c = firstCol;
      ++r;
    } else if (c < firstCol) {
      c = grid.columnCount() - 1;
      --r;
    }
    if (r < firstRow || r >= grid.rowCount()) return false;
    if (!grid.isRowHidden(r) && !grid.isColumnHidden(c)) {
      row = r;
      col = c;
      return true;
    }
  }
  return false;
}

void moveDown(QTableWidget& grid) {
  for (int r = grid.currentRow() + 1; r < grid.rowCount(); ++r) {
    if (grid.isRowHidden(r)) continue;
    grid.setCurrentCell(r, std::max(grid.currentColumn(), 0));
    return;
  }
}

// The master table gives Enter its own meaning: it opens the cell editor on the cell's text.
bool enterEdits(const QTableWidget& grid) { return grid.objectName() == QLatin1String("MSHFlexGrid1"); }

}  // namespace

GridKeys::GridKeys(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

GridKeys::~GridKeys() { qApp->removeEventFilter(this); }

void GridKeys::copySelection(const QTableWidget& grid) {
  const GridShape shape(grid);
  std::set<int> rows;
  std::set<int> cols;
  for (const QTableWidgetSelectionRange& range : grid.selectedRanges()) {
    for (int r = range.topRow(); r <= range.bottomRow(); ++r)
      if (!grid.isRowHidden(r)) rows.insert(r + shape.rowShift);
    for (int c = range.leftColumn(); c <= range.rightColumn(); ++c)
      if (!grid.isColumnHidden(c)) cols.insert(c + shape.colShift);
  }
  if (rows.empty() && grid.currentRow() >= 0 && grid.currentColumn() >= 0) {
    rows.insert(grid.currentRow() + shape.rowShift);
    cols.insert(grid.currentColumn() + shape.colShift);
  }
  const std::string text = gridBlockText([&grid, &shape](int row, int col) { return cellText(grid, shape, row, col); },
                                         {rows.begin(), rows.end()}, {cols.begin(), cols.end()});
  if (text.empty()) return;
  const QString note = grid.property(kGridCopyNote).toString();
  QApplication::clipboard()->setText((note.isEmpty() ? QString() : note + u'\n') + QString::fromStdString(text));
}

bool GridKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* grid = qobject_cast<QTableWidget*>(watched);
  if (!grid) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key == QKeySequence::Copy) {
    copySelection(*grid);
    return true;
  }
  if (key == QKeySequence::SelectAll) {
    grid->selectAll();
    return true;
  }
  const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
  switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
      if (modifiers & ~Qt::ShiftModifier) return false;
      int row = grid->currentRow();
      int col = grid->currentColumn();
      const int direction = key->key() == Qt::Key_Backtab || modifiers == Qt::ShiftModifier ? -1 : 1;
      if (step(*grid, row, col, direction)) grid->setCurrentCell(row, col);
      return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (modifiers != Qt::NoModifier || enterEdits(*grid)) return false;
      moveDown(*grid);
      return true;
    default:
      return false;
  }
}

}  // namespace talvorgui
