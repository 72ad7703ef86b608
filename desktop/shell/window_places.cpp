#include "shell/window_places.h"

#include <QSettings>
#include <QSplitter>

#include "project/master_table_window.h"
#include "shell/main_window.h"

namespace talvorgui {

namespace {

const QString kMainWindow = QStringLiteral("mainWindow/geometry");
const QString kMasterTable = QStringLiteral("masterTable/geometry");

QString splitterKey(const QSplitter* splitter) { return QStringLiteral("splitters/") + splitter->objectName(); }

}  // namespace

void restoreWindowPlaces(MainWindow& window) {
  QSettings settings(QStringLiteral("talvor"), QStringLiteral("talvorgui"));
  window.restoreGeometry(settings.value(kMainWindow).toByteArray());
  window.masterTableWindow()->restoreGeometry(settings.value(kMasterTable).toByteArray());
  for (QSplitter* splitter : window.findChildren<QSplitter*>())
    if (!splitter->objectName().isEmpty()) splitter->restoreState(settings.value(splitterKey(splitter)).toByteArray());
}

void keepWindowPlaces(MainWindow& window) {
  QSettings settings(QStringLiteral("talvor"), QStringLiteral("talvorgui"));
  settings.setValue(kMainWindow, window.saveGeometry());
  settings.setValue(kMasterTable, window.masterTableWindow()->saveGeometry());
  for (QSplitter* splitter : window.findChildren<QSplitter*>())
    if (!splitter->objectName().isEmpty()) settings.setValue(splitterKey(splitter), splitter->saveState());
}

}  // namespace talvorgui
