#include <QAction>
#include <QDir>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QUrl>

#include "core/widget_names.h"
#include "shell/about_window.h"
#include "shell/main_window.h"
#include "shell/system_opener.h"

namespace talvorgui {

namespace {

// The page that "Check for updates" opens in the web browser.
const char* const kProjectPage = "https://talvor.example.org/";

QAction* namedAction(QMenu* menu, const char* name, const char* caption) {
  QAction* action = menu->addAction(QString::fromLatin1(caption));
  action->setObjectName(QString::fromLatin1(name));
  return action;
}

// The boxes of the main window leave Ctrl+Z and Ctrl+Shift+Z to Edit > Undo and Redo: a box's
// own undo would keep a second history beside the project's, and the keystrokes typed into one
// box are one step there anyway.
class ProjectUndoKeys : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ShortcutOverride) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const QKeyCombination pressed = key->keyCombination();
      if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
          pressed == QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_Z) ||
          pressed == QKeyCombination(Qt::CTRL, Qt::Key_Y)) {
        event->ignore();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

void MainWindow::createMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("mnuFile"));
  QAction* load = namedAction(file, "loadingfile", "&Load answerfile");
  file->addSeparator();
  QAction* quit = namedAction(file, "quit", "&Exit");
  file->addSeparator();
  const std::array<const char*, kRecentFileSlots> designerCaptions{" ", "&", ""};
  for (int i = 0; i < kRecentFileSlots; ++i) {
    recentActions_[i] = file->addAction(QString::fromLatin1(designerCaptions[i]));
    recentActions_[i]->setObjectName(arrayName("mnurecentfile", i));
    connect(recentActions_[i], &QAction::triggered, this, [this, i] { openRecentFile(i); });
  }
  connect(load, &QAction::triggered, this, [this] {
    if (auto* button = findChild<QPushButton*>(QStringLiteral("CmdLoad"))) button->click();
  });
  connect(quit, &QAction::triggered, this, &MainWindow::exitProgram);

  // Undo and redo of every edit of the project, the master table and the scan set-up; the
  // master table's window has its own pair for when it is the active window.
  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  edit->setObjectName(QStringLiteral("menuEdit"));
  QAction* undo = session_->undoStack()->createUndoAction(edit, QStringLiteral("&Undo"));
  undo->setObjectName(QStringLiteral("menuUndo"));
  undo->setShortcut(QKeySequence::Undo);
  QAction* redo = session_->undoStack()->createRedoAction(edit, QStringLiteral("&Redo"));
  redo->setObjectName(QStringLiteral("menuRedo"));
  redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  edit->addAction(undo);
  edit->addAction(redo);
  auto* keys = new ProjectUndoKeys(this);
  for (QLineEdit* box : findChildren<QLineEdit*>())
    if (box->window() == this) box->installEventFilter(keys);

  QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
  options->setObjectName(QStringLiteral("mnuOptions"));
  optionsAction_ = namedAction(options, "Options", "&Enable Adv. Options");
  optionsAction_->setCheckable(true);
  ralAction_ = namedAction(options, "RAL", "&Run after load");
  ralAction_->setCheckable(true);
  connect(optionsAction_, &QAction::toggled, this, &MainWindow::setAdvancedOptionsShown);

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("mnuHelp"));
  QAction* update = namedAction(help, "update", "&Check for updates (Website)");
  QAction* manual = namedAction(help, "manual", "&Manual");
  manual->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
  QAction* about = namedAction(help, "about", "&About");
  connect(update, &QAction::triggered, this, [this] { opener_.open(QUrl(QString::fromLatin1(kProjectPage))); });
  connect(manual, &QAction::triggered, this,
          [this] { opener_.open(QUrl::fromLocalFile(applicationFolder() + QStringLiteral("/manual"))); });
  connect(about, &QAction::triggered, this, [this] {
    AboutWindow window(this);
    window.exec();
  });
}

}  // namespace talvorgui
