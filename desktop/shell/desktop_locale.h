#pragma once

#include <QLocale>

namespace talvorgui {

// The program formats and parses every number with "." as decimal and "," as thousands
// separator. It gets them from a process-wide numeric locale while it runs, leaving the user's
// own settings alone; the separators found at start-up are kept and put back at exit.
struct SavedSeparators {
  QLocale locale;
  QString decimal;
  QString thousands;
};

SavedSeparators saveUserSeparators();
void forceProgramSeparators();
void restoreSeparators(const SavedSeparators& saved);

}  // namespace talvorgui
