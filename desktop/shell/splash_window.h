#pragma once

#include <QDialog>

namespace talvorgui {

// frmsplash: shown while the program starts; a key or a click closes it early, but start-up
// still waits out its time.
class SplashWindow : public QDialog {
  Q_OBJECT
 public:
  explicit SplashWindow(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace talvorgui
