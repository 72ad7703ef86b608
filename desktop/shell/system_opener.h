#pragma once

#include <QUrl>

// Hands a file, a folder or a web address to the desktop's standard "open" action (the text
// editor, the file manager, the web browser), never through a shell command line.
class SystemOpener {
 public:
  virtual ~SystemOpener() = default;
  virtual bool open(const QUrl& url) = 0;
};

class DesktopServicesOpener : public SystemOpener {
 public:
  bool open(const QUrl& url) override;
};
