#include "shell/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>

#include "core/application_folder.h"
#include "core/current_folder.h"
#include "core/desktop_config.h"
#include "core/file_type_registration.h"
#include "core/text_file.h"
#include "project/experiments_tab.h"
#include "results/fit_to_screen.h"
#include "shell/desktop_locale.h"
#include "shell/main_window.h"
#include "shell/splash_window.h"
#include "shell/user_dialogs.h"
#include "shell/window_places.h"

namespace talvorgui {

namespace {

std::filesystem::path toPath(const QString& path) { return std::filesystem::path(path.toStdString()); }

// The desktop reads new MIME packages and desktop entries from its caches; they are refreshed
// when the registration changed, if the tools are installed.
void refreshDesktopCaches(const QString& dataHome) {
  const QString mimeTool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
  if (!mimeTool.isEmpty()) QProcess::startDetached(mimeTool, {dataHome + QStringLiteral("/mime")});
  const QString desktopTool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
  if (!desktopTool.isEmpty()) QProcess::startDetached(desktopTool, {dataHome + QStringLiteral("/applications")});
}

void registerFileType(const StartupOptions& options) {
  if (options.dataHome.isEmpty()) return;
  const AnswerFileType type = answerFileType(toPath(options.dataHome), toPath(options.applicationFolder),
                                             options.programFileName.toStdString());
  if (registerAnswerFileType(type).changed && options.refreshDesktopCaches) refreshDesktopCaches(options.dataHome);
}

// Waits until `time` has passed since `clock` started, handling events meanwhile so that the
// splash stays responsive (a click on it closes it without shortening the wait).
void waitOut(const QElapsedTimer& clock, std::chrono::milliseconds time) {
  const qint64 remaining = time.count() - clock.elapsed();
  if (remaining <= 0) return;
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(remaining), &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

QString defaultDataHome() {
  const QByteArray xdg = qgetenv("XDG_DATA_HOME");
  const QByteArray home = qgetenv("HOME");
  return QString::fromStdString(
      userDataHome(xdg.isEmpty() ? nullptr : xdg.constData(), home.isEmpty() ? nullptr : home.constData()).string());
}

std::unique_ptr<MainWindow> startUp(const StartupOptions& options, UserDialogs& dialogs, SystemOpener& opener) {
  const QString folder = options.applicationFolder;
  // A fresh or damaged application folder gets its config.txt, data and temp back.
  completeApplicationFolder(toPath(folder));

  // The session exists before any window: the windows only show what it holds.
  auto session = std::make_unique<Session>(folder);
  Session& state = *session;
  auto window =
      std::make_unique<MainWindow>(std::move(session), dialogs, opener, std::make_unique<LibraryKernelRunner>());
  if (options.windowCreated) options.windowCreated(*window);
  window->setSavedSeparators(saveUserSeparators());
  registerFileType(options);

  SplashWindow splash;
  QElapsedTimer clock;
  clock.start();
  splash.show();
  waitOut(clock, options.splashTime);

  const KernelLibraryCheck library = checkKernelLibrary(toPath(folder));
  if (library.found)
    state.setKernelLibrary(QString::fromStdString(library.execText));
  else
    state.setKernelLibraryMissing(QString::fromStdString(library.execText));
  if (!library.found) dialogs.message(&splash, QString::fromStdString(library.message));

  const std::string crash = clearCrashTraces(toPath(folder));
  if (!crash.empty()) dialogs.message(&splash, QString::fromStdString(crash));

  window->experimentsTab()->setDataLocation();
  splash.close();
  forceProgramSeparators();
  makeFolderCurrent(toPath(folder));
  QCoreApplication::processEvents();

  std::vector<std::string> lines;
  readTextLines(toPath(folder + QStringLiteral("/config.txt")), lines);
  state.applyConfig(readDesktopConfig(lines));
  // What start-up set is no change of the user's.
  state.markSaved();

  restoreWindowPlaces(*window);
  // A first start opens within the screen; a place kept from the last session stays as it was.
  if (!window->testAttribute(Qt::WA_Resized)) fitToScreen(*window);
  MainWindow* shown = window.get();
  QObject::connect(shown, &MainWindow::programEnded, shown, [shown] { keepWindowPlaces(*shown); });
  window->showTab(0);
  window->show();
  if (!options.commandLine.isEmpty()) window->loadAnswerFile(options.commandLine);
  return window;
}

}  // namespace talvorgui
