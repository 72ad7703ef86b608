#include "shell/system_opener.h"

#include <QDesktopServices>

bool DesktopServicesOpener::open(const QUrl& url) { return QDesktopServices::openUrl(url); }
