#pragma once

#include <QLabel>
#include <QPointF>
#include <QWidget>

namespace talvorgui {

// The two small controls of the Model Making Tool. They only report clicks and keys; the tool
// window decides, with the drawing's rules, what they mean. Pointer positions are reported in
// the tool window's coordinates. Moves without a button are left to the window, which tracks
// the pointer for a picked-up item.

// `species_k`: a box with the species' energy as caption.
class SpeciesBoxWidget : public QLabel {
  Q_OBJECT
 public:
  SpeciesBoxWidget(int slot, QWidget* parent);
  void setPickedUp(bool picked);
  // Shows `caption` at the top of the box in a font small enough for the box's width. The text
  // is drawn by a label laid over the box's top edge (`lblspeciescaption_k`), which stays above
  // the element marks dropped into the box and lets clicks through.
  void setCaption(const QString& caption);
  // Puts the caption back on top after marks were raised.
  void raiseCaption();
  static constexpr int kCaptionPixels = 11;

 signals:
  void clicked(int slot);
  void doubleClicked(int slot, QPointF windowPosition);
  void keyPressed(int slot);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void placeCaption();

  int slot_;
  QLabel* caption_ = nullptr;
};

// `elek_n`: a small square of its element's colour.
class ElementMarkWidget : public QWidget {
  Q_OBJECT
 public:
  ElementMarkWidget(int kind, int slot, QWidget* parent);

 signals:
  void clicked(int kind, int slot, QPointF windowPosition);
  void keyPressed(int kind, int slot);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int kind_;
  int slot_;
};

// The colour of element kind 1..3, shared by its create command, its marks and its picture.
QColor elementColour(int kind);
// The picture of element kind 1..3 at a side of `pixels`.
QPixmap elementPicture(int kind, int pixels);

}  // namespace talvorgui
