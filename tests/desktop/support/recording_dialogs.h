#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

#include "core/system_opener.h"
#include "core/user_dialogs.h"

namespace talvorgui {

// Records every message and question, and answers from queues (Yes and empty paths when the
// queues run dry).
class RecordingDialogs : public UserDialogs {
 public:
  void message(QWidget* parent, const QString& text) override;
  bool askYesNo(QWidget* parent, const QString& text) override;
  SaveChoice askSaveChanges(QWidget* parent, const QString& text) override;
  void setStartFolder(const QString& folder) override { startFolder = folder; }
  QString openFile(QWidget* parent, const QString& filter) override;
  QString saveFile(QWidget* parent, const QString& filter) override;

  QStringList messages;
  QStringList questions;
  QList<bool> answers;
  QStringList paths;
  // The Save/Discard/Cancel questions and their answers (Discard when the queue runs dry).
  QStringList saveQuestions;
  QList<SaveChoice> saveChoices;
  QString startFolder;
};

class RecordingOpener : public SystemOpener {
 public:
  bool open(const QUrl& url) override;
  QList<QUrl> opened;
};

}  // namespace talvorgui
