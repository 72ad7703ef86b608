#pragma once

#include <QWidget>

#include "project/master_table.h"

class QLineEdit;
class QTableWidget;

namespace talvorgui {

class Session;

// Form5 ("Observables "): shows the master table in the grid MSHFlexGrid1 and edits it through
// the one-line editor mskInput laid over the current cell. The table itself lives in
// the session; this window copies it to the grid whenever the session announces a change of it,
// and every edit goes on the session's undo stack.
class MasterTableWindow : public QWidget {
  Q_OBJECT
 public:
  explicit MasterTableWindow(Session& session, QWidget* parent = nullptr);

  // Copies the table's texts, backgrounds and widths to the grid.
  void refresh();
  // "Close Window": stores every cell, hides the editor and the window.
  void closeWindow();
  // "Clear Values in Table".
  void clearValues();

 signals:
  // A typed text was refused; the message names the cell.
  void inputRefused(const QString& message);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const MasterTable& table() const;
  CellRange selectedRange() const;
  bool singleFixCellSelected() const;
  void openEditor(const QString& text, bool selectAll);
  void hideEditor();
  void commit();
  void toggleFix(int row, int col);
  void placeEditor();
  bool gridKeyPress(QKeyEvent* event);
  bool editorKeyPress(QKeyEvent* event);

  Session& session_;
  QTableWidget* grid_ = nullptr;
  QLineEdit* editor_ = nullptr;
  CellRange editRange_;
  bool editing_ = false;  // the editor is open on editRange_
};

}  // namespace talvorgui
