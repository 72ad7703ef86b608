/*
 * Shows the session's master table in a grid window and turns clicks and keys into edits. The
 * table's row 0 and column 0 become the grid's headers, so every grid index is the table index
 * minus one. Typing opens a line editor laid over the current cell. commit then sends the editor's
 * text through the session, as one undoable step, to commitMasterCells, and the session's change
 * signal redraws the grid. Closing copies the table into its store, which the next build restores.
 */
#include "project/master_table_window.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "project/session.h"

namespace talvorgui {

namespace {

// Widths are kept in twips; the screen has 15 twips to a pixel at 96 dots per inch.
int twipsToPixels(int twips) { return twips / 15; }

}  // namespace

MasterTableWindow::MasterTableWindow(Session& session, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint),
      session_(session) {
  setObjectName(QStringLiteral("Form5"));
  setWindowTitle(QStringLiteral("Observables "));
  grid_ = new QTableWidget(this);
  grid_->setObjectName(QStringLiteral("MSHFlexGrid1"));
  // The grid never edits in place; every change goes through editor_ and commit.
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::ContiguousSelection);
  grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
  grid_->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  grid_->installEventFilter(this);
  editor_ = new QLineEdit(this);
  editor_->setObjectName(QStringLiteral("mskInput"));
  editor_->hide();
  editor_->installEventFilter(this);

  auto* note = new QLabel(QStringLiteral("Only commas and NO dashes for the linking are recognized by this program! "));
  note->setObjectName(QStringLiteral("lblnote"));
  auto* close = new QPushButton(QStringLiteral("Close Window"));
  close->setObjectName(QStringLiteral("CmdClose"));
  close->setToolTip(QStringLiteral("Returns to main "));
  auto* clear = new QPushButton(QStringLiteral("Clear Values in Table"));
  clear->setObjectName(QStringLiteral("cmdcleartables"));
  clear->setToolTip(QStringLiteral("Clears ALL DATA in table!"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(note);
  buttons->addStretch();
  buttons->addWidget(clear);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_);
  layout->addLayout(buttons);
  resize(1000, 560);

  connect(close, &QPushButton::clicked, this, &MasterTableWindow::closeWindow);
  connect(clear, &QPushButton::clicked, this, &MasterTableWindow::clearValues);
  // A click on one Fix cell toggles its mark; a click that extends a block (Shift, Ctrl) only
  // selects, so that selecting a block to copy it never changes a value.
  connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int col) {
    if (QGuiApplication::keyboardModifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) return;
    // Grid indices are shifted by one to table coordinates.
    if (singleFixCellSelected()) toggleFix(row + 1, col + 1);
  });
  connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
    // A double-click toggles a Fix cell even inside a block. Any other cell opens in the editor
    // with its text selected.
    if (masterColumnKind(table(), col + 1) == MasterColumn::kFix) {
      toggleFix(row + 1, col + 1);
    } else {
      openEditor(QString::fromStdString(table().text(row + 1, col + 1)), true);
    }
  });
  // Moving to another cell while editing commits to the range recorded when the editor opened, not
  // to the new cell.
  connect(grid_, &QTableWidget::currentCellChanged, this, [this] {
    if (editing_) commit();
  });
  connect(&session_, &Session::changed, this, [this](Session::Changes what) {
    if (what.testFlag(Session::MasterTable)) refresh();
  });
  // Ctrl+Z and Ctrl+Y (or Ctrl+Shift+Z) take back and redo the table's edits.
  QAction* undo = session_.undoStack()->createUndoAction(this);
  undo->setObjectName(QStringLiteral("mnuundo"));
  undo->setShortcut(QKeySequence::Undo);
  QAction* redo = session_.undoStack()->createRedoAction(this);
  redo->setObjectName(QStringLiteral("mnuredo"));
  redo->setShortcut(QKeySequence::Redo);
  for (QAction* action : {undo, redo}) {
    // WindowShortcut makes the shortcuts work anywhere in this window while it is active.
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
  }
}

const MasterTable& MasterTableWindow::table() const { return session_.masterTable().table; }

void MasterTableWindow::refresh() {
  const MasterTable& table = this->table();
  const int rows = std::max(0, table.rows - 1);
  const int cols = std::max(0, table.cols - 1);
  // Blocks currentCellChanged while the cells are rebuilt, so a refresh never starts a commit.
  const QSignalBlocker blocker(grid_);
  grid_->setRowCount(rows);
  grid_->setColumnCount(cols);
  const QBrush shade = palette().button();
  for (int c = 1; c <= cols; ++c) {
    auto* header = new QTableWidgetItem(QString::fromStdString(table.text(0, c)));
    grid_->setHorizontalHeaderItem(c - 1, header);
    grid_->setColumnWidth(c - 1, twipsToPixels(table.columnTwips[c]));
  }
  int headerWidth = twipsToPixels(table.columnTwips.empty() ? 0 : table.columnTwips[0]);
  for (int r = 1; r <= rows; ++r) {
    grid_->setVerticalHeaderItem(r - 1, new QTableWidgetItem(QString::fromStdString(table.text(r, 0))));
    for (int c = 1; c <= cols; ++c) {
      QTableWidgetItem* item = grid_->item(r - 1, c - 1);
      if (!item) {
        item = new QTableWidgetItem;
        grid_->setItem(r - 1, c - 1, item);
      }
      item->setText(QString::fromStdString(table.text(r, c)));
      item->setTextAlignment(Qt::AlignCenter);
      item->setBackground(table.isShaded(r, c) ? shade : QBrush());
    }
  }
  // The row headers get at least 20 pixels, even when column 0 has no width.
  grid_->verticalHeader()->setFixedWidth(std::max(headerWidth, 20));
}

// Several ranges (from Ctrl-clicks) merge into their bounding box, so an edit also fills the cells
// between them. With no selection, the current cell is used. With no current cell, this gives row
// 0, column 0, which commitMasterCells cuts to nothing.
CellRange MasterTableWindow::selectedRange() const {
  const QList<QTableWidgetSelectionRange> ranges = grid_->selectedRanges();
  if (!ranges.isEmpty()) {
    CellRange bounds{ranges.front().topRow() + 1, ranges.front().leftColumn() + 1, ranges.front().bottomRow() + 1,
                     ranges.front().rightColumn() + 1};
    for (const QTableWidgetSelectionRange& range : ranges) {
      bounds.top = std::min(bounds.top, range.topRow() + 1);
      bounds.left = std::min(bounds.left, range.leftColumn() + 1);
      bounds.bottom = std::max(bounds.bottom, range.bottomRow() + 1);
      bounds.right = std::max(bounds.right, range.rightColumn() + 1);
    }
    return bounds;
  }
  const int row = grid_->currentRow() + 1;
  const int col = grid_->currentColumn() + 1;
  return CellRange{row, col, row, col};
}

bool MasterTableWindow::singleFixCellSelected() const {
  const CellRange range = selectedRange();
  return range.top == range.bottom && range.left == range.right &&
         masterColumnKind(table(), range.left) == MasterColumn::kFix;
}

void MasterTableWindow::placeEditor() {
  const QRect cell = grid_->visualRect(grid_->model()->index(grid_->currentRow(), grid_->currentColumn()));
  // editor_ is a child of the window, not the grid, so the cell's viewport rectangle is mapped
  // into window coordinates.
  const QPoint topLeft = grid_->viewport()->mapTo(this, cell.topLeft());
  editor_->setGeometry(QRect(topLeft, cell.size()));
}

void MasterTableWindow::openEditor(const QString& text, bool selectAll) {
  if (grid_->currentRow() < 0 || grid_->currentColumn() < 0) return;
  editRange_ = selectedRange();
  placeEditor();
  editor_->setText(text);
  editing_ = true;
  editor_->show();
  editor_->raise();
  editor_->setFocus();
  // A typed first character stays, with the cursor after it, so typing goes on; the existing text
  // of a cell is selected so that typing replaces it.
  if (selectAll) {
    editor_->selectAll();
  } else {
    editor_->setCursorPosition(text.size());
  }
}

void MasterTableWindow::hideEditor() {
  editing_ = false;
  editor_->hide();
  grid_->setFocus();
}

void MasterTableWindow::commit() {
  if (!editing_) return;
  const std::string text = editor_->text().toStdString();
  const CellRange range = editRange_;
  // editing_ is cleared before the session call, so a focus or cell-change event during the edit
  // or the refresh does not commit the same text again.
  editing_ = false;
  editor_->hide();
  std::string refused;
  session_.editMasterTable(QStringLiteral("master table edit"), [&](MasterTableState& state) {
    refused = commitMasterCells(state.table, session_.project(), range, text);
  });
  refresh();
  if (!refused.empty()) emit inputRefused(QString::fromStdString(refused));
}

// Only the cell itself: a mark never spreads over a selected block.
void MasterTableWindow::toggleFix(int row, int col) {
  // The new mark goes through commit, so a toggle is an undoable step and follows the same row
  // rules as typing.
  if (row < 1 || col < 1) return;
  editRange_ = CellRange{row, col, row, col};
  editor_->setText(QString::fromStdString(toggledFixMark(table().text(row, col))));
  editing_ = true;
  commit();
}

void MasterTableWindow::closeWindow() {
  // An open edit is dropped, not committed.
  editing_ = false;
  editor_->hide();
  // The store now holds the table as it was closed, which the next buildMasterTable restores.
  session_.edit(Session::MasterTable,
                [](ProjectModel&, MasterTableState& state) { storeMasterTable(state.table, state.store); });
  hide();
}

void MasterTableWindow::clearValues() {
  editing_ = false;
  editor_->hide();
  // The emptied table is stored too, so a later build does not bring back the old values;
  // labelling restores the headers and marks.
  session_.editMasterTable(QStringLiteral("clearing of the master table"), [this](MasterTableState& state) {
    emptyMasterTable(state.table);
    storeMasterTable(state.table, state.store);
    labelMasterTable(state.table, session_.project());
  });
  show();
}

bool MasterTableWindow::gridKeyPress(QKeyEvent* event) {
  const QString text = event->text();
  // Keys without text, such as arrows, and Ctrl or Alt combinations go on to the grid's own
  // handling.
  if (text.isEmpty() || editing_ || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return false;
  // Any text key on a single Fix cell toggles its mark, whatever the character.
  if (singleFixCellSelected()) {
    toggleFix(grid_->currentRow() + 1, grid_->currentColumn() + 1);
    return true;
  }
  if (grid_->currentRow() < 0 || grid_->currentColumn() < 0) return false;
  // A printable character above space opens the editor starting with that character. Space and
  // control characters, such as Return, open the editor on the cell's own text, all selected.
  if (text.front().unicode() > 32) {
    openEditor(text, false);
  } else {
    openEditor(QString::fromStdString(table().text(grid_->currentRow() + 1, grid_->currentColumn() + 1)), true);
  }
  return true;
}

bool MasterTableWindow::editorKeyPress(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      commit();
      grid_->setFocus();
      return true;
    case Qt::Key_Escape:
      hideEditor();
      return true;
    case Qt::Key_Up: {
      // The row is read before commit and the move starts from it; on the first row, the edit is
      // only committed.
      const int row = grid_->currentRow();
      commit();
      if (row > 0) grid_->setCurrentCell(row - 1, grid_->currentColumn());
      grid_->setFocus();
      return true;
    }
    case Qt::Key_Down: {
      const int row = grid_->currentRow();
      commit();
      if (row + 1 < grid_->rowCount()) grid_->setCurrentCell(row + 1, grid_->currentColumn());
      grid_->setFocus();
      return true;
    }
    default:
      // Other keys, including Left and Right, are left to the line editor.
      return false;
  }
}

bool MasterTableWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == editor_) return editorKeyPress(key);
    if (watched == grid_) return gridKeyPress(key);
  }
  // Focus coming back to the grid, for example through a click, commits an open edit.
  if (watched == grid_ && event->type() == QEvent::FocusIn && editing_) commit();
  return QWidget::eventFilter(watched, event);
}

}  // namespace talvorgui
