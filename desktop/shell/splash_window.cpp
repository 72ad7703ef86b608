/*
 * Builds a frameless, always-on-top dialog with a centred column of labels and places it in the
 * middle of the primary screen. Any key or mouse press hides it.
 */
#include "shell/splash_window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace talvorgui {

namespace {
// A point size of 0 keeps the default font; a positive size also makes the label bold.
QLabel* addLabel(QVBoxLayout* layout, const char* name, const QString& text, int pointSize = 0) {
  auto* label = new QLabel(text);
  label->setObjectName(QString::fromLatin1(name));
  label->setAlignment(Qt::AlignCenter);
  if (pointSize > 0) {
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(true);
    label->setFont(font);
  }
  layout->addWidget(label);
  return label;
}
}  // namespace

SplashWindow::SplashWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmsplash"));
  // Closing does not delete the dialog.
  setAttribute(Qt::WA_DeleteOnClose, false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(30, 20, 30, 20);
  addLabel(layout, "lblProductName", QStringLiteral("TALVOR.EXE"), 20);
  addLabel(layout, "lblPlatform", QStringLiteral("Graphical User Interface"), 12);
  addLabel(layout, "lblVersion", QStringLiteral("0.99 Date: June 24, 2008 and DLL ver: 0.99c"));
  addLabel(layout, "lblCompany", QString());
  addLabel(layout, "lblCopyright", QString());
  addLabel(layout, "lblLicenseTo", QString());
  addLabel(layout, "lblWarning", QStringLiteral("Global analysis of biomolecular equilibria. Use at your own risk."));
  addLabel(layout, "lblAuthors", QStringLiteral("Written by the TALVOR developers."));
  // The selector limits the border and background to the dialog itself and leaves the labels
  // alone.
  setStyleSheet(QStringLiteral("QDialog#frmsplash { border: 2px solid #404040; background: white; }"));
  // The size is fixed first so that rect() is final before centring.
  adjustSize();
  // Screen centre minus the dialog's own centre gives its top-left corner: with a centre of
  // (960,540) and a 400x200 dialog, rect().center() is (199,99), so the dialog moves to (761,441).
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

// A key press only hides the dialog and does not close or destroy it.
void SplashWindow::keyPressEvent(QKeyEvent*) { hide(); }

void SplashWindow::mousePressEvent(QMouseEvent*) { hide(); }

}  // namespace talvorgui
