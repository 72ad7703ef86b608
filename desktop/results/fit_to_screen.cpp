/*
 * Shrinks a top-level window to its screen's free area less the frame allowance, then moves it so
 * that its frame fits inside that area; a window without a screen is left alone.
 */
#include "results/fit_to_screen.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace talvorgui {

void fitToScreen(QWidget& window) {
  const QScreen* screen = window.screen();
  if (!screen) return;
  const QRect free = screen->availableGeometry();
  const QSize room = free.size() - kWindowFrameAllowance;
  // A window never resized takes its size hint when shown.
  const QSize wanted = window.testAttribute(Qt::WA_Resized) ? window.size() : window.sizeHint();
  window.resize(wanted.boundedTo(room));
  const QSize size = window.size();
  // The max keeps the upper limit at least at the left edge, so clamp gets a valid range even when
  // the window is as wide as the area.
  const int x = std::clamp(window.x(), free.left(), std::max(free.left(), free.right() + 1 - size.width()));
  const int y = std::clamp(window.y(), free.top(),
                           std::max(free.top(), free.bottom() + 1 - size.height() - kWindowFrameAllowance.height()));
  if (x != window.x() || y != window.y()) window.move(x, y);
}

}  // namespace talvorgui
