#pragma once

#include <QPushButton>
#include <QString>

namespace talvorgui {

// A push button carrying its control's name, so that every control can be found by it.
inline QPushButton* namedButton(const char* name, const char* caption, const QString& tip = {}) {
  auto* button = new QPushButton(QString::fromLatin1(caption));
  button->setObjectName(QString::fromLatin1(name));
  if (!tip.isEmpty()) button->setToolTip(tip);
  return button;
}

}  // namespace talvorgui
