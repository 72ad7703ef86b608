#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace talvorgui {

class MainWindow;
class SystemOpener;
class UserDialogs;

struct StartupOptions {
  QString applicationFolder;  // the folder of the program file
  QString programFileName = QStringLiteral("talvorgui");
  QString commandLine;  // the whole command line: one answer-file path, or empty
  QString dataHome;     // where the answer-file type is registered
  std::chrono::milliseconds splashTime{1300};
  // Whether a changed registration refreshes the desktop's MIME and application caches.
  bool refreshDesktopCaches = true;
  // Called as soon as the main window exists, before anything is loaded into it: the place to
  // connect the answer-file loader.
  std::function<void(MainWindow&)> windowCreated;
};

// Runs the start-up steps from the splash window to the shown main window (and the answer
// file of the command line, when there is one).
std::unique_ptr<MainWindow> startUp(const StartupOptions& options, UserDialogs& dialogs, SystemOpener& opener);

// The data folder of the user's desktop ($XDG_DATA_HOME or ~/.local/share).
QString defaultDataHome();

}  // namespace talvorgui
