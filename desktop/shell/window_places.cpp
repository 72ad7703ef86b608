/*
 * Saves and restores where the user left the windows, through QSettings under three fixed keys.
 * These cover the geometry of the main window, the geometry of the master table window and the
 * state of the results splitter.
 */
#include "shell/window_places.h"

#include <QSettings>
#include <QSplitter>

#include "project/master_table_window.h"
#include "results/results_tab.h"
#include "shell/main_window.h"

namespace talvorgui {

namespace {

// restoreWindowPlaces and keepWindowPlaces must read and write these same keys, or a saved place
// is never found again.
const QString kMainWindow = QStringLiteral("mainWindow/geometry");
const QString kMasterTable = QStringLiteral("masterTable/geometry");
const QString kResultsSplitter = QStringLiteral("resultsTab/splitter");

}  // namespace

void restoreWindowPlaces(MainWindow& window) {
  // The organisation and application names select the settings store, and keepWindowPlaces opens
  // the same one.
  QSettings settings(QStringLiteral("talvor"), QStringLiteral("talvorgui"));
  window.restoreGeometry(settings.value(kMainWindow).toByteArray());
  window.masterTableWindow()->restoreGeometry(settings.value(kMasterTable).toByteArray());
  window.resultsTab()->resultsSplitter()->restoreState(settings.value(kResultsSplitter).toByteArray());
}

void keepWindowPlaces(MainWindow& window) {
  QSettings settings(QStringLiteral("talvor"), QStringLiteral("talvorgui"));
  settings.setValue(kMainWindow, window.saveGeometry());
  settings.setValue(kMasterTable, window.masterTableWindow()->saveGeometry());
  settings.setValue(kResultsSplitter, window.resultsTab()->resultsSplitter()->saveState());
}

}  // namespace talvorgui
