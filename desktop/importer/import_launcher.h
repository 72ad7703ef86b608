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

}  // namespace talvorgui
