#pragma once

#include <QString>

class QWidget;

namespace talvorgui {

// Every message box and file dialog of the program goes through this interface, so that tests
// can record the messages and answer the questions. The parent is only the window a dialog is
// centred on; the interface itself needs no widgets.
class UserDialogs {
 public:
  enum class SaveChoice { kSave, kDiscard, kCancel };

  virtual ~UserDialogs() = default;
  virtual void message(QWidget* parent, const QString& text) = 0;
  virtual bool askYesNo(QWidget* parent, const QString& text) = 0;
  // Save, Discard or Cancel, before unsaved changes would be lost.
  virtual SaveChoice askSaveChanges(QWidget* parent, const QString& text) = 0;
  // The folder the next file dialog opens in (the project's); a folder chosen in a dialog is
  // where the next one opens until this is called again.
  virtual void setStartFolder(const QString& folder) = 0;
  // `filter` uses the "Description (*.ext)" form; an empty result means cancelled.
  virtual QString openFile(QWidget* parent, const QString& filter) = 0;
  virtual QString saveFile(QWidget* parent, const QString& filter) = 0;
};

}  // namespace talvorgui
