/*
 * Gives the main window's existing menu actions application-wide keys by looking them up by object
 * name. It then adds File entries for Save as and Calculate after Load, a window-level Figure
 * action and a Help > User manual entry. The added entries never act on their own: each time one
 * fires, it looks up a push button by object name and clicks it, so a disabled button leaves the
 * key without effect. It must run after the menus are built, because any lookup that finds nothing
 * quietly skips its part.
 */
#include "shell/shortcuts.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QUrl>

#include "core/system_opener.h"

namespace talvorgui {

namespace {

QAction* named(QMainWindow& window, const char* name) { return window.findChild<QAction*>(QString::fromLatin1(name)); }

void keyFor(QAction* action, const QKeySequence& key) {
  // A null action, from a name not found, is skipped.
  if (!action) return;
  action->setShortcut(key);
  // With this context the key also acts while another window of the program is active.
  action->setShortcutContext(Qt::ApplicationShortcut);
}

// A new menu entry just after `after` that presses the named button.
QAction* entryPressing(QMainWindow& window, QMenu* menu, QAction* after, const char* name, const QString& caption,
                       const char* button) {
  auto* action = new QAction(caption, menu);
  action->setObjectName(QString::fromLatin1(name));
  // Inserting before the entry that follows `after` places the new one right after it; when
  // `after` is last or absent, null appends it at the end.
  const QList<QAction*> actions = menu->actions();
  const qsizetype at = actions.indexOf(after);
  menu->insertAction(at >= 0 && at + 1 < actions.size() ? actions[at + 1] : nullptr, action);
  // The button is looked up again at each trigger.
  QObject::connect(action, &QAction::triggered, &window, [&window, button] {
    if (auto* b = window.findChild<QPushButton*>(QString::fromLatin1(button))) b->click();
  });
  return action;
}

}  // namespace

QString manualIndexPath(const QString& applicationFolder) {
  return applicationFolder + QStringLiteral("/manual/index.html");
}

void installShortcuts(QMainWindow& window, SystemOpener& opener, const QString& applicationFolder) {
  QAction* load = named(window, "loadingfile");
  keyFor(load, QKeySequence(Qt::CTRL | Qt::Key_O));
  keyFor(named(window, "quit"), QKeySequence(Qt::CTRL | Qt::Key_Q));
  keyFor(named(window, "manual"), QKeySequence(Qt::CTRL | Qt::Key_H));

  // Both entries need the File menu and the Load entry; without either, neither is added.
  if (auto* file = window.findChild<QMenu*>(QStringLiteral("mnuFile")); file && load) {
    QAction* save = entryPressing(window, file, load, "mnusaveas", QStringLiteral("&Save answerfile as..."), "CmdSave");
    keyFor(save, QKeySequence(Qt::CTRL | Qt::Key_S));
    // Placed after Save, so File reads Load, Save, Calculate.
    QAction* calculate = entryPressing(window, file, save, "mnucalculate", QStringLiteral("&Calculate"), "CmdTalvor");
    keyFor(calculate, QKeySequence(Qt::Key_F5));
  }
  // The print figure, from any tab.
  auto* figure = new QAction(QStringLiteral("Figure"), &window);
  figure->setObjectName(QStringLiteral("mnufigure"));
  // Added to the window rather than to a menu, so its key works with no menu entry.
  window.addAction(figure);
  keyFor(figure, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
  QObject::connect(figure, &QAction::triggered, &window, [&window] {
    if (auto* b = window.findChild<QPushButton*>(QStringLiteral("cmdfigure"))) b->click();
  });
  if (auto* help = window.findChild<QMenu*>(QStringLiteral("mnuHelp"))) {
    auto* manual = new QAction(QStringLiteral("&User manual"), help);
    manual->setObjectName(QStringLiteral("mnuusermanual"));
    // If About is not found, the null position appends the entry at the end of Help.
    help->insertAction(named(window, "about"), manual);
    keyFor(manual, QKeySequence(Qt::Key_F1));
    QObject::connect(manual, &QAction::triggered, &window, [&opener, applicationFolder] {
      opener.open(QUrl::fromLocalFile(manualIndexPath(applicationFolder)));
    });
  }
}

}  // namespace talvorgui
