#pragma once

#include <QSize>

class QWidget;

namespace talvorgui {

// Room the window manager takes around a window (title bar and borders), in logical pixels.
inline constexpr QSize kWindowFrameAllowance{16, 48};

// Shrinks a top-level window about to open, and moves it, so that it and its frame lie within the
// free area of its screen: at a scale of 1.5 a 1080-pixel screen offers 720 logical pixels, less
// than some windows ask for. The window keeps any smaller size it was given; its layout scrolls
// or compresses what no longer fits.
void fitToScreen(QWidget& window);

}  // namespace talvorgui
