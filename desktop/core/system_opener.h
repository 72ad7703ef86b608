#pragma once

#include <QUrl>

namespace talvorgui {

// Hands a file, a folder or a web address to the desktop's standard "open" action (the text
// editor, the file manager, the web browser), never through a shell command line.
class SystemOpener {
 public:
  virtual ~SystemOpener() = default;
  virtual bool open(const QUrl& url) = 0;
};

}  // namespace talvorgui
