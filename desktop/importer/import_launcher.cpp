/*
 * Starts a data import either from a file the user picks or from pasted text, and, when the dialog
 * reports a written file, makes it the selected experiment's data file through an undoable session
 * edit. A paste shortcut on the experiment page starts the same import from the clipboard unless
 * an editable field should take the paste.
 */
#include "importer/import_launcher.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QShortcut>

#include "core/user_dialogs.h"
#include "importer/import_dialog.h"
#include "project/project_model.h"
#include "project/session.h"

namespace talvorgui {

namespace {

// The written file becomes experiment `experiment`'s data file, a step the user can undo.
void enterImportedFile(Session& session, int experiment, const QString& path) {
  // `experiment` is 1-based, hence the index `experiment - 1`.
  session.userEdit(Session::Experiments, QStringLiteral("data import"), [&](ProjectModel& project, MasterTableState&) {
    project.experiments[experiment - 1].file.text = path.toStdString();
  });
}

}  // namespace

void startDataImport(QWidget* parent, Session& session, UserDialogs& dialogs, const QString& pastedText) {
  // Non-empty pasted text is used as is; only empty text leads to the file picker.
  std::string text = pastedText.toStdString();
  QString sourceName;
  if (pastedText.isEmpty()) {
    const QString path =
        dialogs.openFile(parent, QStringLiteral("Delimited text (*.csv *.tsv *.txt *.dat);;All files (*)"));
    // An empty path means the user cancelled the picker.
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      dialogs.message(parent, QStringLiteral("The file ") + path + QStringLiteral(" could not be read."));
      return;
    }
    text = file.readAll().toStdString();
    sourceName = path;
  }
  auto* dialog = new ImportDialog(text, sourceName, session.savedAnswerFile(), dialogs, parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The selected experiment is read when the file is written, not when the dialog opened.
  // `session` and `dialogs` are captured by reference, so both must outlive the dialog.
  QObject::connect(dialog, &ImportDialog::written, &session, [&session, &dialogs, dialog](const QString& path) {
    const int k = selectedExperiment(session.project());
    // 0 means no experiment is selected; the file stays written but is assigned to none.
    if (k == 0) {
      dialogs.message(dialog, QStringLiteral("The data file ") + path +
                                  QStringLiteral(" was written. No experiment is selected: pick the file for one."));
      return;
    }
    enterImportedFile(session, k, path);
  });
  // open() returns at once; the dialog is window-modal and is deleted on close.
  dialog->open();
}

void installPasteImport(QWidget* page, Session& session, UserDialogs& dialogs) {
  auto* paste = new QShortcut(QKeySequence::Paste, page, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  QObject::connect(paste, &QShortcut::activated, page, [page, &session, &dialogs] {
    QWidget* focus = QApplication::focusWidget();
    auto* edit = qobject_cast<QLineEdit*>(focus);
    // Editable line edits and spin boxes keep their own paste; a read-only line edit does not
    // block the import.
    if ((edit && !edit->isReadOnly()) || qobject_cast<QAbstractSpinBox*>(focus)) return;
    const QString text = QApplication::clipboard()->text();
    // A clipboard holding only whitespace starts nothing.
    if (!text.trimmed().isEmpty()) startDataImport(page, session, dialogs, text);
  });
}

}  // namespace talvorgui
