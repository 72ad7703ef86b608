/*
 * Builds indexed widget names, e.g. base "cell" and index 3 give "cell_3".
 */
#include "shell/widget_names.h"

QString arrayName(const char* base, int index) { return QString::fromLatin1(base) + u'_' + QString::number(index); }
