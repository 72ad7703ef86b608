#pragma once

#include <QLineEdit>
#include <QRect>
#include <QString>
#include <QTableWidget>
#include <QWidget>
#include <vector>

namespace talvorgui {

// Helpers that drive the windows the way a user does, through controls found by name.

// Text of master-table cell (row, col), row 0 and column 0 being the headers.
QString gridText(QTableWidget* grid, int row, int col);
// The on-screen rectangle of a data cell, in the grid viewport's coordinates.
QRect gridCellRect(QTableWidget* grid, int row, int col);

// A named child, or null when there is none.
template <typename T>
T* named(QWidget* parent, const QString& name) {
  return parent->findChild<T*>(name);
}

struct ProjectSetup {
  int nele = 2;
  int nsp = 4;
  std::vector<int> types;        // per experiment
  std::vector<int> observables;  // per experiment
  std::vector<int> sites;        // per species, 1 when absent
};

class MainWindow;
// Types the counts, chooses the number of experiments, activates the model, then sets sites,
// types and observables, all through the widgets of the main window.
void enterProject(MainWindow& window, const ProjectSetup& setup);
// Replaces a line edit's text as typing would.
void typeInto(QLineEdit* edit, const QString& text);
// Types `text` into cell (row, col) of a grid edited through the one-line `editor` laid over it:
// the first key opens the editor over the current cell, the rest is typed into it and Enter
// stores it.
void typeIntoCell(QTableWidget* grid, QLineEdit* editor, int row, int col, const QString& text);

class RunProgress;
// Lets the program run until the kernel call under way (if any) has ended and its end has been
// shown; false when it has not ended within two minutes.
bool runEnded(RunProgress& runs);

}  // namespace talvorgui
