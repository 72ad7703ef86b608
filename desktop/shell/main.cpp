#include <QApplication>
#include <QFileInfo>
#include <QStringList>

#include "figure/figure_command.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "shell/system_opener.h"
#include "shell/user_dialogs.h"

using namespace talvorgui;

int main(int argc, char** argv) {
  // A figure from the command line needs no window, library or configuration.
  if (isFigureCommand(argc, argv)) return runFigureCommand(argc, argv);
  QApplication application(argc, argv);
  application.setQuitOnLastWindowClosed(false);

  StartupOptions options;
  options.applicationFolder = QCoreApplication::applicationDirPath();
  options.programFileName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  // The whole command line is one path: opening a file whose path holds blanks passes it in
  // pieces.
  options.commandLine = QCoreApplication::arguments().mid(1).join(u' ');
  options.dataHome = defaultDataHome();

  QtUserDialogs dialogs;
  DesktopServicesOpener opener;
  options.windowCreated = [&application](MainWindow& window) {
    QObject::connect(&window, &MainWindow::programEnded, &application, &QCoreApplication::quit, Qt::QueuedConnection);
  };
  const std::unique_ptr<MainWindow> window = startUp(options, dialogs, opener);
  return application.exec();
}
