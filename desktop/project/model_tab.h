#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "project/project_model.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace talvorgui {

class Session;
class UserDialogs;

// The "Model-1" tab: counts, element names and the species rows of the session's project.
class ModelTab : public QWidget {
  Q_OBJECT
 public:
  ModelTab(Session& session, UserDialogs& dialogs, QWidget* parent = nullptr);
  void refresh();

 signals:
  // "Model Making Tool": the main window opens the drawing tool.
  void modelToolRequested();

 private:
  struct SpeciesWidgets {
    QLabel* number = nullptr;
    std::array<QLineEdit*, kMaxElements> stoich{};
    QLineEdit* sites = nullptr;
    QLineEdit* yield = nullptr;
    QLabel* formula = nullptr;
  };

  void activate();
  // One step of the undo stack named `text`; the edits of one `field` in a row merge.
  void edit(const char* text, const QWidget* field, const std::function<void(ProjectModel&)>& change);

  Session& session_;
  UserDialogs& dialogs_;
  QLineEdit* txtNele_ = nullptr;
  QLineEdit* txtNsp_ = nullptr;
  QLineEdit* txt3dif_ = nullptr;
  QComboBox* comboNexp_ = nullptr;
  QComboBox* comboSolver_ = nullptr;
  QComboBox* comboScaler_ = nullptr;
  QLineEdit* txtModelFile_ = nullptr;
  std::array<QLineEdit*, kMaxElements> names_{};
  std::array<QLabel*, kMaxElements> nameLabels_{};
  std::array<SpeciesWidgets, kMaxSpecies> species_{};
  QPushButton* cmdok_ = nullptr;
  QPushButton* cmdNormalize_ = nullptr;
};

}  // namespace talvorgui
