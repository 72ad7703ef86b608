#pragma once

#include <QString>

class QWidget;

// Every message box and file dialog of the program goes through this interface, so that tests
// can record the messages and answer the questions.
class UserDialogs {
 public:
  virtual ~UserDialogs() = default;
  virtual void message(QWidget* parent, const QString& text) = 0;
  virtual bool askYesNo(QWidget* parent, const QString& text) = 0;
  // `filter` uses the "Description (*.ext)" form; an empty result means cancelled.
  virtual QString openFile(QWidget* parent, const QString& filter) = 0;
  virtual QString saveFile(QWidget* parent, const QString& filter) = 0;
};

// Modal message boxes and the system's file dialogs.
class QtUserDialogs : public UserDialogs {
 public:
  void message(QWidget* parent, const QString& text) override;
  bool askYesNo(QWidget* parent, const QString& text) override;
  QString openFile(QWidget* parent, const QString& filter) override;
  QString saveFile(QWidget* parent, const QString& filter) override;
};
