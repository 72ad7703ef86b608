#pragma once

#include <QDialog>

namespace talvorgui {

// frmAbout.
class AboutWindow : public QDialog {
  Q_OBJECT
 public:
  explicit AboutWindow(QWidget* parent = nullptr);
};

// The desktop program's own version (major, minor, revision).
inline constexpr int kProgramVersionMajor = 0;
inline constexpr int kProgramVersionMinor = 99;
inline constexpr int kProgramVersionRevision = 5;

}  // namespace talvorgui
