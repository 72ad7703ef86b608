#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <functional>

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

class Session;
class SystemOpener;

// The "Experiment-2" tab: one row per experiment (data file, type, observable, fixed
// conditions) and the browser from which data files are picked. It shows the session's project
// and changes it through the session.
class ExperimentsTab : public QWidget {
  Q_OBJECT
 public:
  ExperimentsTab(Session& session, SystemOpener& opener, QWidget* parent = nullptr);
  void refresh();
  // Drive of the application folder, its data folder in the folder list and as the location
  // of files to be created.
  void setDataLocation();
  // The folder shown in Dir1 and listed by File1.
  QString folder() const { return folder_; }
  void setFolder(const QString& folder);
  // After a load: the browser shows `folder` and its files ending in `suffix`.
  void showFilesOfKind(const QString& folder, const QString& suffix);
  // Where simulation files are created (txtlocation).
  const QString& simulationFolder() const { return simulationFolder_; }
  // "Always overwrite files?" (the filter's box while simulating).
  bool overwriteFiles() const;
  // Experiment `experiment`'s data file becomes `path`.
  void setFileName(int experiment, const QString& path);

 signals:
  // Enter in experiment `experiment`'s file box.
  void fileEntered(int experiment);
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
  void refreshFileList();
  void showSimulationMode(bool simulation);
  // One step of the undo stack named `text`; the edits of one `field` in a row merge.
  void edit(const char* text, const QWidget* field, const std::function<void(ProjectModel&)>& change);

  Session& session_;
  SystemOpener& opener_;
  QString applicationFolder_;
  QString folder_;
  QString pattern_ = QStringLiteral("*.dat");
  QString simulationFolder_;
  std::array<RowWidgets, kMaxExperiments> rows_{};
  std::array<QLabel*, kMaxElements> elementLabels_{};        // over the first page's columns
  std::array<QLabel*, kMaxElements> secondElementLabels_{};  // over the second page's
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
  QLabel* filterLabel_ = nullptr;
  QPushButton* refreshButton_ = nullptr;
};

}  // namespace talvorgui
