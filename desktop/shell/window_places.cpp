#include "shell/window_places.h"

#include <QSettings>

#include "project/master_table_window.h"
#include "shell/main_window.h"

namespace talvorgui {

namespace {

const QString kMainWindow = QStringLiteral("mainWindow/geometry");
const QString kMasterTable = QStringLiteral("masterTable/geometry");

}  // namespace

void restoreWindowPlaces(MainWindow& window) {
  QSettings settings(QStringLiteral("talvor"), QStringLiteral("talvorgui"));
  window.restoreGeometry(settings.value(kMainWindow).toByteArray());
  window.masterTableWindow()->restoreGeometry(settings.value(kMasterTable).toByteArray());
}

void keepWindowPlaces(MainWindow& window) {
  QSettings settings(QStringLiteral("talvor"), QStringLiteral("talvorgui"));
  settings.setValue(kMainWindow, window.saveGeometry());
  settings.setValue(kMasterTable, window.masterTableWindow()->saveGeometry());
}

}  // namespace talvorgui
