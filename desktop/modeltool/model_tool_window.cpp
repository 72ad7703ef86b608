/*
 * Shows a `ModelDrawing` as a fixed-size dialog and turns every user action into a call on the
 * drawing's free functions, followed by `refresh()`. `refresh()` copies positions, captions and
 * visibility from `drawing_` onto widgets that the constructor made once per slot. While an item
 * is picked up, the window grabs the mouse: moves make the item follow the pointer and the next
 * press drops it. Key presses and releases arrive through an application-wide event filter,
 * installed on show and removed on hide. Accepting hands the drawing to the session as a new
 * model, then hides the window.
 */
#include "modeltool/model_tool_window.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "core/user_dialogs.h"
#include "core/widget_names.h"
#include "modeltool/drawing_items.h"
#include "modeltool/model_transfer.h"
#include "project/session.h"

namespace talvorgui {

namespace {

// Fixed window size in twips; at 15 twips per pixel it is 760 by 824 pixels.
constexpr double kWindowWidth = 11400;
constexpr double kWindowHeight = 12360;

// Rounds to the nearest pixel, so 1000 twips give 67 pixels (66.67 rounded). `twips()` below is
// the inverse without rounding and is used for pointer positions handed to the drawing.
int pixels(double twips) { return qRound(twips / kToolTwipsPerPixel); }
QRect pixelRect(double left, double top, double width, double height) {
  return QRect(pixels(left), pixels(top), pixels(width), pixels(height));
}
double twips(double pixel) { return pixel * kToolTwipsPerPixel; }

// Buttons are placed absolutely, and autoDefault is off so Enter is not taken by a button as the
// dialog's default action; the tool uses Enter on a selected species box.
QPushButton* command(QWidget* parent, const char* name, const char* caption, const CommandPlace& place,
                     const char* tip = nullptr) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(pixelRect(place.left, place.top, place.width, place.height));
  button->setAutoDefault(false);
  if (tip) button->setToolTip(QString::fromLatin1(tip));
  return button;
}

// Every scaling box has the same 975 by 345 twip size; only its corner changes.
QLineEdit* scalingBox(QWidget* parent, const char* name, const char* text, double left, double top) {
  auto* edit = new QLineEdit(QString::fromLatin1(text), parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setGeometry(pixelRect(left, top, 975, 345));
  return edit;
}

// The label is owned by its parent and not kept, since it is fixed text.
void caption(QWidget* parent, const char* text, const QRect& place, bool wrap = false) {
  auto* label = new QLabel(QString::fromLatin1(text), parent);
  label->setGeometry(place);
  label->setWordWrap(wrap);
}

// Classic virtual-key codes of the keys the tool knows: digits and letters keep their
// character codes, the digits of the numeric pad are 96 to 105.
int keyCode(const QKeyEvent* event) {
  const int key = event->key();
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return kKeyEnter;
    case Qt::Key_PageUp:
      return kKeyPageUp;
    case Qt::Key_PageDown:
      return kKeyPageDown;
    case Qt::Key_Left:
      return kKeyLeft;
    case Qt::Key_Up:
      return kKeyUp;
    case Qt::Key_Right:
      return kKeyRight;
    case Qt::Key_Down:
      return kKeyDown;
    case Qt::Key_Delete:
      return kKeyDelete;
    default:
      break;
  }
  if (key >= Qt::Key_0 && key <= Qt::Key_9) {
    const int digit = key - Qt::Key_0;
    // Qt gives pad digits the same key codes as the main row, so KeypadModifier tells them apart.
    // For example '3' gives kKeyDigit1 + 2, and pad 0 gives one below kKeyPad1.
    return (event->modifiers() & Qt::KeypadModifier) ? kKeyPad1 - 1 + digit : kKeyDigit1 - 1 + digit;
  }
  // Qt's codes for A to Z equal their upper-case character codes, so they pass through unchanged.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;
  // Any other key gives -1, which is passed on as it is to `pressKey` and `releaseKey`.
  return -1;
}

}  // namespace

// Every species box and element mark widget is made here, hidden. `refresh()` later shows those
// whose slot exists in the drawing, so widgets are tied to slots rather than made per item.
ModelToolWindow::ModelToolWindow(Session& session, UserDialogs& dialogs, QWidget* parent)
    : QDialog(parent), session_(session), dialogs_(dialogs) {
  setObjectName(QStringLiteral("form7"));
  setWindowTitle(QStringLiteral("Model Making Tool"));
  setFixedSize(pixels(kWindowWidth), pixels(kWindowHeight));
  // Tracking delivers mouse moves with no button held, which a picked-up item needs in order to
  // follow the pointer.
  setMouseTracking(true);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  setPalette(colours);
  createFurniture();

  // Slots are 1-based, so slot s lives at boxes_[s - 1]; the marks below use the same convention.
  for (int slot = 1; slot <= kMaxDrawnSpecies; ++slot) {
    auto* box = new SpeciesBoxWidget(slot, this);
    box->hide();
    boxes_[slot - 1] = box;
    connect(box, &SpeciesBoxWidget::clicked, this, [this](int s) {
      clickSpecies(drawing_, s);
      refresh();
    });
    // The double-click position arrives in pixels and is converted to twips, the unit of the
    // drawing.
    connect(box, &SpeciesBoxWidget::doubleClicked, this, [this](int s, QPointF at) {
      doubleClickSpecies(drawing_, s, twips(at.x()), twips(at.y()));
      refresh();
    });
    connect(box, &SpeciesBoxWidget::keyPressed, this, &ModelToolWindow::speciesKeyPressed);
  }
  // Marks are made after the boxes so that they lie on top of them.
  for (int kind = 1; kind <= kElementKinds; ++kind) {
    for (int slot = 1; slot <= kMarkSlots; ++slot) {
      auto* mark = new ElementMarkWidget(kind, slot, this);
      mark->hide();
      marks_[kind - 1][slot - 1] = mark;
      connect(mark, &ElementMarkWidget::clicked, this, [this](int k, int s, QPointF at) {
        clickMark(drawing_, k, s, twips(at.x()), twips(at.y()));
        // A mark that has just been picked is raised so it moves above the other marks while it is
        // carried.
        if (isPicked(drawing_, k, s)) marks_[k - 1][s - 1]->raise();
        refresh();
      });
      connect(mark, &ElementMarkWidget::keyPressed, this, &ModelToolWindow::markKeyPressed);
    }
  }
  // One editor serves every species box; `refresh()` places it over the box being edited and shows
  // it only while the drawing's editor is shown.
  mskGvalue_ = new QLineEdit(this);
  mskGvalue_->setObjectName(QStringLiteral("mskGvalue"));
  mskGvalue_->hide();
  connect(mskGvalue_, &QLineEdit::returnPressed, this, &ModelToolWindow::energyEntered);
  // The first refresh fills the scale labels and hides every slot that does not yet exist.
  refresh();
}

void ModelToolWindow::createFurniture() {
  auto* frame = new QGroupBox(QStringLiteral("Scaling"), this);
  frame->setGeometry(pixelRect(120, 60, 6600, 900));
  caption(frame, "# Expts.", pixelRect(120, 390, 780, 285));
  txtexptN_ = scalingBox(frame, "txtexptN", "1", 900, 360);
  caption(frame, "DeltaG min:", pixelRect(2040, 390, 1200, 285));
  txtdeltaGmin_ = scalingBox(frame, "txtdeltaGmin", "0", 3240, 360);
  caption(frame, "DeltaG max:", pixelRect(4320, 390, 1200, 285));
  txtdeltaGmax_ = scalingBox(frame, "txtdeltaGmax", "30.00", 5520, 360);

  // Each scale label sits at its own top from kScaleLabelTops, right-aligned against the axis.
  for (int label = 0; label < kScaleLabels; ++label) {
    lblGscale_[label] = new QLabel(this);
    lblGscale_[label]->setObjectName(arrayName("lblGscale", label));
    lblGscale_[label]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblGscale_[label]->setGeometry(pixelRect(120, kScaleLabelTops[label], 1020, kScaleLabelHeight));
  }
  caption(this, "DeltaG (kcal/mol)", pixelRect(120, 2040, 2400, 285));

  cmdspecies_ = command(this, "cmdspecies", "Create a Species", kSpeciesCommand);
  // Indexed by kind - 1, like cmdele_ and images_.
  const std::array<const char*, kElementKinds> names{"cmdele1", "cmdele2", "cmdele3"};
  const std::array<const char*, kElementKinds> captions{"Ele 1", "Ele 2", "Ele 3"};
  for (int kind = 1; kind <= kElementKinds; ++kind) {
    const CommandPlace& place = kElementCommands[kind - 1];
    cmdele_[kind - 1] = command(this, names[kind - 1], captions[kind - 1], place);
    const QColor colour = elementColour(kind);
    // Kind 1's button gets black text and the others white, each on its element's colour.
    cmdele_[kind - 1]->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: %2; }")
            .arg(colour.name(), kind == 1 ? QStringLiteral("black") : QStringLiteral("white")));
    images_[kind - 1] = new QLabel(this);
    images_[kind - 1]->setObjectName(QStringLiteral("Image%1").arg(kind));
    images_[kind - 1]->setPixmap(elementPicture(kind, pixels(kMarkSize)));
    // The pictures step 420 twips to the right per kind, starting at 7500 for kind 1.
    images_[kind - 1]->setGeometry(pixelRect(7080 + 420 * kind, 420, kMarkSize, kMarkSize));
    // kind is captured by value, so each button creates marks of its own kind.
    connect(cmdele_[kind - 1], &QPushButton::clicked, this, [this, kind] { createMark(kind); });
  }
  auto* cmdclear = command(this, "cmdclear", "Clear All", CommandPlace{6720, 1080, 1215, 495},
                           "Careful! This button deletes everything!");
  auto* cmdclose = command(this, "cmdclose", "Accept and return to TALVORGUI", CommandPlace{8040, 1080, 3120, 495},
                           "Apply model to forms");

  caption(this, "Double click on species box to move to desired location", pixelRect(1800, 10560, 9480, 285));
  caption(this,
          "Select species and press 'delete' key to delete. Select species box and press 'ENTER' to manually input "
          "energy. Select speices box and press '1-4' key for isomers.",
          pixelRect(1800, 10890, 9480, 600), true);
  caption(this, "Choose as many elements as you need and move them INSIDE the species box. Click once to select.",
          pixelRect(1800, 11550, 9480, 600), true);

  connect(cmdspecies_, &QPushButton::clicked, this, &ModelToolWindow::createSpecies);
  connect(cmdclear, &QPushButton::clicked, this, [this] {
    clearAll(drawing_);
    refresh();
  });
  connect(cmdclose, &QPushButton::clicked, this, &ModelToolWindow::acceptModel);
  // The experiments text is only stored here; it is read when the model is accepted, so no refresh
  // is needed.
  connect(txtexptN_, &QLineEdit::textChanged, this,
          [this](const QString& text) { drawing_.experimentsText = text.toStdString(); });
  // Changing the minimum or maximum changes the scale labels, hence the refresh.
  connect(txtdeltaGmin_, &QLineEdit::textChanged, this, [this](const QString& text) {
    setGMinText(drawing_, text.toStdString());
    refresh();
  });
  connect(txtdeltaGmax_, &QLineEdit::textChanged, this, [this](const QString& text) {
    setGMaxText(drawing_, text.toStdString());
    refresh();
  });
}

void ModelToolWindow::openTool() {
  // `show()` returns at once; `raise()` and `activateWindow()` bring a window that was only hidden
  // back in front.
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
}

void ModelToolWindow::createSpecies() {
  const Creation created = talvorgui::createSpecies(drawing_);
  // A non-empty message means the drawing refused the creation; nothing changed, so there is no
  // refresh.
  if (!created.message.empty()) {
    dialogs_.message(this, QString::fromStdString(created.message));
    return;
  }
  // Clears text left from an earlier energy entry.
  mskGvalue_->clear();
  refresh();
}

void ModelToolWindow::createMark(int kind) {
  const Creation created = talvorgui::createMark(drawing_, kind);
  if (!created.message.empty()) {
    dialogs_.message(this, QString::fromStdString(created.message));
    return;
  }
  // created.slot is the 1-based slot of the new mark; raising it puts it above older marks.
  marks_[kind - 1][created.slot - 1]->raise();
  refresh();
}

void ModelToolWindow::speciesKeyPressed(int slot) {
  const KeyOutcome outcome = speciesKey(drawing_, slot);
  refresh();
  // After a deletion `refresh()` hides the box, so focus moves to the create command rather than
  // staying on a hidden widget.
  if (outcome == KeyOutcome::kDeleted) cmdspecies_->setFocus();
  if (outcome == KeyOutcome::kEditingEnergy) {
    // The editor starts from the drawing's text and selects all of it, so typing replaces the
    // value.
    mskGvalue_->setText(QString::fromStdString(drawing_.editor.text));
    mskGvalue_->selectAll();
    mskGvalue_->setFocus();
  }
}

void ModelToolWindow::markKeyPressed(int kind, int slot) {
  if (markKey(drawing_, kind, slot) == KeyOutcome::kDeleted) cmdele_[kind - 1]->setFocus();
  refresh();
}

void ModelToolWindow::energyEntered() {
  // Return in a hidden editor is ignored, so only an edit the drawing opened is entered.
  if (!drawing_.editor.shown) return;
  const int slot = enterEnergy(drawing_, mskGvalue_->text().toStdString());
  refresh();
  // `enterEnergy` returns the slot it wrote to; a non-positive value leaves the focus where it is.
  if (slot > 0) boxes_[slot - 1]->setFocus();
}

void ModelToolWindow::acceptModel() {
  // Captured by reference by the edit below and read after it.
  TransferResult result;
  // The drawing is a new project: no fix mark or link pattern of the old table may stay.
  session_.userEdit(Session::Model | Session::Experiments | Session::MasterTable,
                    QStringLiteral("model from the drawing"), [&](ProjectModel& project, MasterTableState& table) {
                      result = transferModel(readDrawing(drawing_), drawing_.experimentsText, project, table.store);
                      if (result.written) emptyMasterTable(table.table);
                    });
  // The message is shown whether or not the model was written, for example when activation was
  // refused.
  if (!result.message.empty()) dialogs_.message(this, QString::fromStdString(result.message));
  if (result.written) emit modelAccepted();
  // Hiding also runs `hideEvent`, which removes the key filter and drops any picked item.
  hide();
}

// Every widget is set from the drawing on each call, so callers only change `drawing_` and then
// call this.
void ModelToolWindow::refresh() {
  for (int label = 0; label < kScaleLabels; ++label)
    lblGscale_[label]->setText(QString::fromStdString(drawing_.scaleLabels[label]));
  for (int slot = 1; slot <= kMaxDrawnSpecies; ++slot) {
    const SpeciesBox& box = drawing_.species[slot - 1];
    SpeciesBoxWidget* widget = boxes_[slot - 1];
    // A box that exists but is not shown stays hidden, though its geometry and caption are still
    // kept up to date.
    widget->setVisible(box.exists && box.shown);
    if (!box.exists) continue;
    widget->setGeometry(pixelRect(box.left, box.top, kBoxWidth, kBoxHeight));
    widget->setCaption(QString::fromStdString(box.caption));
    widget->setPickedUp(isPicked(drawing_, kSpeciesKind, slot));
  }
  for (int kind = 1; kind <= kElementKinds; ++kind) {
    for (int slot = 1; slot <= kMarkSlots; ++slot) {
      const ElementMark& mark = drawing_.marks[kind - 1][slot - 1];
      ElementMarkWidget* widget = marks_[kind - 1][slot - 1];
      widget->setVisible(mark.exists);
      if (mark.exists) widget->setGeometry(pixelRect(mark.left, mark.top, kMarkSize, kMarkSize));
    }
    // Each kind's picture follows `pictureShown`; the same test picks the elements in
    // `readDrawing`.
    images_[kind - 1]->setVisible(pictureShown(drawing_, kind));
  }
  // Captions stay on top of the marks, so that energies and isomers remain readable.
  for (SpeciesBoxWidget* box : boxes_) box->raiseCaption();
  const EnergyEditor& editor = drawing_.editor;
  if (editor.shown) {
    // editor.slot is 1-based; the editor covers that box exactly.
    const SpeciesBox& box = drawing_.species[editor.slot - 1];
    mskGvalue_->setGeometry(pixelRect(box.left, box.top, kBoxWidth, kBoxHeight));
    mskGvalue_->raise();
  }
  mskGvalue_->setVisible(editor.shown);
  // The grab is taken only while the window is visible. Once the pick ends, for example through
  // `dropPicked` in `hideEvent`, the next line lets the mouse go.
  if (drawing_.picked.active && isVisible() && mouseGrabber() != this) grabMouse();
  if (!drawing_.picked.active && mouseGrabber() == this) releaseMouse();
}

void ModelToolWindow::mouseMoveEvent(QMouseEvent* event) {
  if (!drawing_.picked.active) return;
  // The pointer position is in window pixels and is converted to twips for the drawing.
  followPointer(drawing_, twips(event->position().x()), twips(event->position().y()));
  refresh();
}

// While an item is picked up the window holds the mouse, so the item follows the pointer even
// beyond the window and the next click, on the item or beside it, puts it down.
void ModelToolWindow::mousePressEvent(QMouseEvent* event) {
  dropAt(drawing_, twips(event->position().x()), twips(event->position().y()));
  refresh();
}

void ModelToolWindow::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter painter(this);
  painter.setPen(QPen(Qt::black, 2));
  // A vertical axis at kScaleX, from kScaleTop down to kScaleBottom.
  painter.drawLine(pixels(kScaleX), pixels(kScaleTop), pixels(kScaleX), pixels(kScaleBottom));
  // Four equal steps give five ticks: at the top, at each quarter and at the bottom of the scale.
  const double tickStep = (kScaleBottom - kScaleTop) / 4;
  for (int tick = 0; tick <= 4; ++tick) {
    const int y = pixels(kScaleTop + tick * tickStep);
    // Each tick reaches 120 twips, 8 pixels, to both sides of the axis.
    painter.drawLine(pixels(kScaleX - 120), y, pixels(kScaleX + 120), y);
  }
  painter.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
  // A dashed line across the full width marks the top of the scale.
  painter.drawLine(0, pixels(kScaleTop), width(), pixels(kScaleTop));
}

// The tool sees every key before the focused control: the held-key flags must follow key
// releases wherever the focus has gone meanwhile (a deleted box hands it to a command).
bool ModelToolWindow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::KeyPress) {
      pressKey(drawing_, keyCode(key));
    } else if (!key->isAutoRepeat()) {
      releaseKey(drawing_, keyCode(key));
    }
  }
  // The event is not consumed, so the focused control still receives the key.
  return QDialog::eventFilter(watched, event);
}

void ModelToolWindow::showEvent(QShowEvent* event) {
  // The filter is active only while the window is shown; `hideEvent` removes it again.
  qApp->installEventFilter(this);
  QDialog::showEvent(event);
}

void ModelToolWindow::hideEvent(QHideEvent* event) {
  qApp->removeEventFilter(this);
  // Releases after hiding go unseen, so the flags are cleared here; otherwise a key could still
  // count as held at the next opening.
  drawing_.keysDown.fill(false);
  // Dropping the picked item and refreshing release the mouse grab before the window goes.
  dropPicked(drawing_);
  refresh();
  QDialog::hideEvent(event);
}

}  // namespace talvorgui
