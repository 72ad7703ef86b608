/*
 * Provides the Model Making Tool's two controls: a species box and an element mark, which take the
 * focus on a click and report clicks, double clicks and keys by slot (and kind for marks), with
 * pointer positions mapped to the top-level window. The box's caption is a separate label under
 * the same parent, kept over the box's top edge by the box's move, resize, show and hide handlers
 * so that it stays above marks dropped into the box. Colours and the picture of each element kind
 * are shared with the rest of the tool through elementColour and elementPicture.
 */
#include "modeltool/drawing_items.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionFocusRect>

#include "core/widget_names.h"

namespace talvorgui {

namespace {

// Maps the event's local position into the coordinates of the top-level window, which is what the
// signals report.
QPointF inWindow(const QWidget* widget, const QMouseEvent* event) {
  return widget->mapTo(widget->window(), event->position());
}

// Background of a box and its caption, normal and picked up.
const QColor kBoxColour(192, 192, 255);
const QColor kPickedBoxColour(255, 224, 192);

}  // namespace

// Kind 1 is orange and kind 2 blue; kind 3, and any other value, purple.
QColor elementColour(int kind) {
  switch (kind) {
    case 1:
      return QColor(255, 128, 0);
    case 2:
      return QColor(0, 0, 255);
    default:
      return QColor(192, 0, 192);
  }
}

// A filled square with a darker one-pixel outline and the kind's number in bold white, centred;
// the font's pixel size is `pixels - 6` but at least 6, so a 17-pixel picture uses 11.
QPixmap elementPicture(int kind, int pixels) {
  QPixmap picture(pixels, pixels);
  picture.fill(elementColour(kind));
  QPainter painter(&picture);
  painter.setPen(QPen(elementColour(kind).darker(160), 1));
  painter.drawRect(0, 0, pixels - 1, pixels - 1);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setPixelSize(std::max(6, pixels - 6));
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(QRect(0, 0, pixels, pixels), Qt::AlignCenter, QString::number(kind));
  return picture;
}

// The caption label is created as a child of `parent`, not of the box, so it can be stacked above
// the marks; it is placed in the parent's coordinates from the box's x() and y().
SpeciesBoxWidget::SpeciesBoxWidget(int slot, QWidget* parent) : QLabel(parent), slot_(slot) {
  setObjectName(arrayName("species", slot));
  // The caption stays at the top, clear of the marks dropped into the box.
  setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  QFont small = font();
  small.setPixelSize(kCaptionPixels);
  setFont(small);
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(true);
  setFrameShape(QFrame::Box);
  // Must exist before setPickedUp at the end of the constructor, which colours it.
  caption_ = new QLabel(parent);
  caption_->setObjectName(arrayName("lblspeciescaption", slot));
  caption_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  // Clicks on the caption reach the box beneath it.
  caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
  caption_->setAutoFillBackground(true);
  caption_->setFont(small);
  caption_->hide();
  setPickedUp(false);
}

void SpeciesBoxWidget::setCaption(const QString& caption) {
  // The whole caption (energy and isomers) stays readable: the font shrinks until it fits the
  // box's width, never below 7 pixels.
  QFont small = font();
  int pixels = kCaptionPixels;
  // Tries sizes from kCaptionPixels down, keeping the first whose text fits in `width() - 4`; for
  // a 100-pixel box that is the first size at which the text is at most 96 pixels wide, and 7 when
  // none fits.
  for (; pixels > 7; --pixels) {
    small.setPixelSize(pixels);
    if (QFontMetrics(small).horizontalAdvance(caption) <= width() - 4) break;
  }
  small.setPixelSize(pixels);
  setFont(small);
  // The box keeps the text too, but its paintEvent does not draw it.
  setText(caption);
  caption_->setFont(small);
  caption_->setText(caption);
  placeCaption();
}

void SpeciesBoxWidget::raiseCaption() {
  if (caption_->isVisible()) caption_->raise();
}

void SpeciesBoxWidget::placeCaption() {
  // Only as wide as the text, so that marks beside it stay in view.
  const QFontMetrics metrics(caption_->font());
  // One text line plus 2 pixels.
  const int height = metrics.height() + 2;
  // Text width plus 4, capped at `width() - 2`: a 113-pixel box with 60 pixels of text gets a
  // 64-pixel caption starting 24 pixels in.
  const int textWidth = std::min(width() - 2, metrics.horizontalAdvance(caption_->text()) + 4);
  caption_->setGeometry(x() + (width() - textWidth) / 2, y() + 1, std::max(0, textWidth), height);
  // Shown only while the box is visible, and raised again each time it is placed.
  caption_->setVisible(isVisible());
  caption_->raise();
}

// The caption is not a child of the box, so it has to be moved with it here and in the resize and
// show handlers.
void SpeciesBoxWidget::moveEvent(QMoveEvent* event) {
  QLabel::moveEvent(event);
  placeCaption();
}

void SpeciesBoxWidget::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  placeCaption();
}

void SpeciesBoxWidget::showEvent(QShowEvent* event) {
  QLabel::showEvent(event);
  placeCaption();
}

void SpeciesBoxWidget::hideEvent(QHideEvent* event) {
  QLabel::hideEvent(event);
  caption_->hide();
}

void SpeciesBoxWidget::setPickedUp(bool picked) {
  QPalette colours = palette();
  colours.setColor(QPalette::Window, picked ? kPickedBoxColour : kBoxColour);
  setPalette(colours);
  QPalette captionColours = caption_->palette();
  captionColours.setColor(QPalette::Window, picked ? kPickedBoxColour : kBoxColour);
  captionColours.setColor(QPalette::WindowText, Qt::black);
  caption_->setPalette(captionColours);
}

// Taking the focus lets the following key events reach this box.
void SpeciesBoxWidget::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  event->accept();
  emit clicked(slot_);
}

void SpeciesBoxWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  emit doubleClicked(slot_, inWindow(this, event));
}

// Every key is accepted and reported by slot only; the drawing works out from the held keys what
// to do.
void SpeciesBoxWidget::keyPressEvent(QKeyEvent* event) {
  event->accept();
  emit keyPressed(slot_);
}

void SpeciesBoxWidget::paintEvent(QPaintEvent* event) {
  // Background and frame only: the caption label above the marks draws the text.
  QFrame::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(this);
  painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
  painter.drawRect(rect().adjusted(2, 2, -3, -3));
}

ElementMarkWidget::ElementMarkWidget(int kind, int slot, QWidget* parent) : QWidget(parent), kind_(kind), slot_(slot) {
  // Kind 1 is named "ele1", kind 2 "ele2" and any other kind "ele3".
  setObjectName(arrayName(kind == 1 ? "ele1" : kind == 2 ? "ele2" : "ele3", slot));
  setFocusPolicy(Qt::StrongFocus);
}

void ElementMarkWidget::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  event->accept();
  emit clicked(kind_, slot_, inWindow(this, event));
}

// The second click of a double click is one more click for a mark.
void ElementMarkWidget::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void ElementMarkWidget::keyPressEvent(QKeyEvent* event) {
  event->accept();
  emit keyPressed(kind_, slot_);
}

void ElementMarkWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The picture is drawn afresh on each paint at the widget's smaller side.
  painter.drawPixmap(0, 0, elementPicture(kind_, std::min(width(), height())));
  if (!hasFocus()) return;
  painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace talvorgui
