#include "shell/desktop_locale.h"

#include <clocale>

namespace talvorgui {

SavedSeparators saveUserSeparators() {
  const QLocale current;
  return SavedSeparators{current, current.decimalPoint(), current.groupSeparator()};
}

void forceProgramSeparators() {
  // The C locale omits the thousands separator by default; the program's rule includes it.
  QLocale numbers = QLocale::c();
  numbers.setNumberOptions(QLocale::DefaultNumberOptions);
  QLocale::setDefault(numbers);
  // The C library's own formatting and parsing follow the same rule.
  std::setlocale(LC_NUMERIC, "C");
}

void restoreSeparators(const SavedSeparators& saved) { QLocale::setDefault(saved.locale); }

}  // namespace talvorgui
