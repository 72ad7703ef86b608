#pragma once

#include <QObject>

class QTableWidget;

namespace talvorgui {

// The keys every grid of the program shares, seen before a grid's own key rules (which toggle a
// fix cell or open the cell editor on any other key): Ctrl+C copies the selected block with its
// headers as tab-separated text, Ctrl+A selects every cell, Tab and Shift+Tab move to the next
// and previous cell, Enter to the cell below (except in the master table, where Enter opens the
// cell editor). Watches the whole application, so windows opened
// later have the same keys.
class GridKeys : public QObject {
  Q_OBJECT
 public:
  explicit GridKeys(QObject* parent = nullptr);
  ~GridKeys() override;

  static void copySelection(const QTableWidget& grid);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace talvorgui
