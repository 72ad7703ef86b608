/*
 * Builds control names of the form base_index for controls that come in arrays.
 */
#include "core/widget_names.h"

namespace talvorgui {

QString arrayName(const char* base, int index) { return QString::fromLatin1(base) + u'_' + QString::number(index); }

}  // namespace talvorgui
