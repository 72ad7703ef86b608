#pragma once

#include <QString>

class QMainWindow;

namespace talvorgui {

class SystemOpener;

// The usual keys of a desktop program on the main window's menus: Ctrl+O "Load answerfile",
// Ctrl+S save as, F5 Calculate, F1 the user manual, Ctrl+Q Exit. Save as and Calculate join
// the File menu and "User manual" the Help menu as new entries that press the same buttons as
// the tabs (so a disabled button keeps its key from acting); they work from every window of the
// program.
void installShortcuts(QMainWindow& window, SystemOpener& opener, const QString& applicationFolder);

// The manual's first page, opened in the web browser by F1 and Help > User manual.
QString manualIndexPath(const QString& applicationFolder);

}  // namespace talvorgui
