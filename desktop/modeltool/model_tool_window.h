#pragma once

#include <QDialog>
#include <array>

#include "modeltool/model_drawing.h"
#include "project/master_table.h"
#include "project/project_model.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace talvorgui {

class ElementMarkWidget;
class SpeciesBoxWidget;
class Session;
class UserDialogs;

// The drawing is laid out in twips; a screen pixel is 15 of them at the usual 96 dots per inch.
inline constexpr double kToolTwipsPerPixel = 15;

// form7, "Model Making Tool": species boxes on a free-energy scale with element marks dropped
// inside them. The window is a view of a `ModelDrawing`; closing only hides it, so the drawing
// waits for the next opening.
class ModelToolWindow : public QDialog {
  Q_OBJECT
 public:
  ModelToolWindow(Session& session, UserDialogs& dialogs, QWidget* parent = nullptr);

  // Shows the window modally over its parent without blocking the caller.
  void openTool();
  const ModelDrawing& drawing() const { return drawing_; }

 signals:
  // The project's model was replaced by the drawing.
  void modelAccepted();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void createFurniture();
  void createSpecies();
  void createMark(int kind);
  void speciesKeyPressed(int slot);
  void markKeyPressed(int kind, int slot);
  void energyEntered();
  void acceptModel();
  void refresh();

  Session& session_;
  UserDialogs& dialogs_;
  ModelDrawing drawing_;
  QLineEdit* txtexptN_ = nullptr;
  QLineEdit* txtdeltaGmin_ = nullptr;
  QLineEdit* txtdeltaGmax_ = nullptr;
  QLineEdit* mskGvalue_ = nullptr;
  QPushButton* cmdspecies_ = nullptr;
  std::array<QPushButton*, kElementKinds> cmdele_{};
  std::array<QLabel*, kElementKinds> images_{};
  std::array<QLabel*, kScaleLabels> lblGscale_{};
  std::array<SpeciesBoxWidget*, kMaxDrawnSpecies> boxes_{};
  std::array<std::array<ElementMarkWidget*, kMarkSlots>, kElementKinds> marks_{};
};

}  // namespace talvorgui
