#pragma once

#include "core/user_dialogs.h"

namespace talvorgui {

// Modal message boxes and the system's file dialogs.
class QtUserDialogs : public UserDialogs {
 public:
  void message(QWidget* parent, const QString& text) override;
  bool askYesNo(QWidget* parent, const QString& text) override;
  QString openFile(QWidget* parent, const QString& filter) override;
  QString saveFile(QWidget* parent, const QString& filter) override;
};

}  // namespace talvorgui
