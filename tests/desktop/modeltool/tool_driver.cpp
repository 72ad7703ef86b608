/*
 * Drives the Model Making Tool window with synthetic Qt mouse events, taking positions in twips
 * and rounding them to pixels. Commands are clicked by object name. Species boxes and marks are
 * picked from their named widget, the pointer is moved to the target and the drop click lands on
 * the same spot.
 */
#include "tool_driver.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "core/widget_names.h"
#include "modeltool/model_tool_window.h"

namespace talvorgui {

QPoint toolPixels(double x, double y) { return QPoint(qRound(x / kToolTwipsPerPixel), qRound(y / kToolTwipsPerPixel)); }

void clickCommand(ModelToolWindow* tool, const char* name) {
  QTest::mouseClick(tool->findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
}

// Sent to the window itself: it holds the mouse while an item is picked up.
void movePointer(ModelToolWindow* tool, double x, double y) {
  const QPoint at = toolPixels(x, y);
  QMouseEvent move(QEvent::MouseMove, at, tool->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(tool, &move);
}

void clickAt(ModelToolWindow* tool, double x, double y) {
  QTest::mouseClick(tool, Qt::LeftButton, {}, toolPixels(x, y));
}

// Clicks the box, then double-clicks it. The move comes before the drop click so that the held box
// follows the pointer to (x, y) before it is put down.
void placeSpecies(ModelToolWindow* tool, int slot, double x, double y) {
  auto* box = tool->findChild<QWidget*>(arrayName("species", slot));
  QTest::mouseClick(box, Qt::LeftButton);
  QTest::mouseDClick(box, Qt::LeftButton);
  movePointer(tool, x, y);
  clickAt(tool, x, y);
}

void placeMark(ModelToolWindow* tool, int kind, int slot, double x, double y) {
  // Any kind other than 1 or 2 falls to "ele3".
  const char* base = kind == 1 ? "ele1" : kind == 2 ? "ele2" : "ele3";
  QTest::mouseClick(tool->findChild<QWidget*>(arrayName(base, slot)), Qt::LeftButton);
  movePointer(tool, x, y);
  clickAt(tool, x, y);
}

}  // namespace talvorgui
