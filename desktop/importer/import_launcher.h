#pragma once

#include <QString>

class QWidget;

namespace talvorgui {

class Session;
class UserDialogs;

// Opens the import dialog over the experiment page: on a file the user picks when `pastedText`
// is empty, else on the pasted text. Once a data file is written, the selected experiment's
// data file becomes that file (with none selected the user is told so). Returns at once; the
// dialog is window-modal and deletes itself.
void startDataImport(QWidget* parent, Session& session, UserDialogs& dialogs, const QString& pastedText);

// Ctrl+V on `page` (the experiment page) while no editable field has the focus starts an import
// of the clipboard's text; an editable field keeps its own paste.
void installPasteImport(QWidget* page, Session& session, UserDialogs& dialogs);

}  // namespace talvorgui
