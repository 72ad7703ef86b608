/*
 * Opens a URL through Qt's desktop services and returns whether it succeeded.
 */
#include "shell/system_opener.h"

#include <QDesktopServices>

namespace talvorgui {

bool DesktopServicesOpener::open(const QUrl& url) { return QDesktopServices::openUrl(url); }

}  // namespace talvorgui
