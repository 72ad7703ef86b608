#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include "project/project_model.h"

namespace talvorgui {

// Copies a model box to its widget without echoing the change back as an edit.
inline void showBox(QLineEdit* edit, const TextBox& box) {
  const QSignalBlocker blocker(edit);
  const QString text = QString::fromStdString(box.text);
  if (edit->text() != text) edit->setText(text);
  edit->setEnabled(box.open);
  edit->setHidden(!box.shown);
}

inline void showChoice(QComboBox* combo, int index) {
  const QSignalBlocker blocker(combo);
  if (combo->currentIndex() != index) combo->setCurrentIndex(index);
}

}  // namespace talvorgui
