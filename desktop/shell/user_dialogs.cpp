#include "shell/user_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace talvorgui {

namespace {
const QString kTitle = QStringLiteral("TALVOR GUI");
}

void QtUserDialogs::message(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, kTitle, text, QMessageBox::Ok);
}

bool QtUserDialogs::askYesNo(QWidget* parent, const QString& text) {
  return QMessageBox::question(parent, kTitle, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QString QtUserDialogs::openFile(QWidget* parent, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

QString QtUserDialogs::saveFile(QWidget* parent, const QString& filter) {
  // The program asks its own question about an existing file; the dialog must not ask first.
  return QFileDialog::getSaveFileName(parent, QString(), QString(), filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

}  // namespace talvorgui
