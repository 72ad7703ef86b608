#pragma once

#include <QWidget>

#include "project/simulation_grid.h"

class QPushButton;
class QTableWidget;

namespace talvorgui {

class Session;
class SystemOpener;
class UserDialogs;
class ExperimentsTab;

// The simulation side of the "Experiment-2" tab: the grid MSHFlexGrid5 of file names and
// ranges and "Create Data files for Simulation". Shown instead of the file browser while the
// simulation flag is ticked.
class SimulationPanel : public QWidget {
  Q_OBJECT
 public:
  SimulationPanel(Session& session, ExperimentsTab& tab, UserDialogs& dialogs, QWidget* parent = nullptr);

  // Chooses the tab's mode from the simulation flag (on entering the tab).
  void setUpMode();
  void createAllFiles();
  // Enter in experiment k's file box while simulating.
  void createOneFile(int experiment);

 private:
  void showGrid();
  void commitCell(int row, int column);
  QString location() const;
  SavePrompts prompts();

  Session& session_;
  ExperimentsTab& tab_;
  UserDialogs& dialogs_;
  QTableWidget* table_ = nullptr;
  QPushButton* create_ = nullptr;
  bool filling_ = false;
};

}  // namespace talvorgui
