/*
 * Test doubles that keep each message, question and request in lists and answer from queues taken
 * front first: askYesNo falls back to true, askSaveChanges to kDiscard and both file pickers to an
 * empty path, while RecordingOpener records each URL and reports success.
 */
#include "support/recording_dialogs.h"

namespace talvorgui {

void RecordingDialogs::message(QWidget*, const QString& text) { messages << text; }

bool RecordingDialogs::askYesNo(QWidget*, const QString& text) {
  questions << text;
  return answers.isEmpty() ? true : answers.takeFirst();
}

UserDialogs::SaveChoice RecordingDialogs::askSaveChanges(QWidget*, const QString& text) {
  saveQuestions << text;
  return saveChoices.isEmpty() ? SaveChoice::kDiscard : saveChoices.takeFirst();
}

QString RecordingDialogs::openFile(QWidget*, const QString&) { return paths.isEmpty() ? QString() : paths.takeFirst(); }

QString RecordingDialogs::saveFile(QWidget*, const QString&) { return paths.isEmpty() ? QString() : paths.takeFirst(); }

bool RecordingOpener::open(const QUrl& url) {
  opened << url;
  return true;
}

}  // namespace talvorgui
