#pragma once

#include <QString>
#include <QWidget>
#include <array>

#include "project/project_model.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;

namespace talvorgui {

class SystemOpener;

// The "Experiment-2" tab: one row per experiment (data file, type, observable, fixed
// conditions) and the browser from which data files are picked.
class ExperimentsTab : public QWidget {
  Q_OBJECT
 public:
  ExperimentsTab(ProjectModel& project, SystemOpener& opener, const QString& applicationFolder,
                 QWidget* parent = nullptr);
  void refresh();
  // Drive of the application folder, its data folder in the folder list and as the location
  // of files to be created.
  void setDataLocation();
  // The folder shown in Dir1 and listed by File1.
  QString folder() const { return folder_; }
  void setFolder(const QString& folder);

 signals:
  void projectChanged();
  void experimentTypeChanged();
  // "Import data...": a file is to be chosen and imported.
  void importRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct RowWidgets {
    QRadioButton* option = nullptr;
    QLineEdit* file = nullptr;
    QComboBox* type = nullptr;
    QComboBox* observable = nullptr;
    std::array<QLineEdit*, kConditionCount> conditions{};
  };

  QWidget* createRows(int first, int last, bool namedHeaders);
  QWidget* createBrowser();
  void refreshLists();
  void pickFile(QListWidgetItem* item);
  void enterFolder(QListWidgetItem* item);
  void previewFile();

  ProjectModel& project_;
  SystemOpener& opener_;
  QString applicationFolder_;
  QString folder_;
  QString pattern_ = QStringLiteral("*.dat");
  std::array<RowWidgets, kMaxExperiments> rows_{};
  std::array<QLabel*, kMaxElements> elementLabels_{};
  QButtonGroup* options_ = nullptr;
  QComboBox* drive_ = nullptr;
  QListWidget* dir_ = nullptr;
  QLabel* dirPath_ = nullptr;
  QListWidget* files_ = nullptr;
  QLineEdit* filter_ = nullptr;
  QCheckBox* filterOn_ = nullptr;
  QCheckBox* chsim_ = nullptr;
  QLineEdit* noise_ = nullptr;
  QLineEdit* seed_ = nullptr;
  QLineEdit* location_ = nullptr;
};

}  // namespace talvorgui
