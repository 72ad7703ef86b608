/*
 * Declares the SystemOpener that passes URLs on to the user's desktop.
 */
#pragma once

#include "core/system_opener.h"

namespace talvorgui {

class DesktopServicesOpener : public SystemOpener {
 public:
  bool open(const QUrl& url) override;
};

}  // namespace talvorgui
