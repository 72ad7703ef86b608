#pragma once
// "Import data...": a file or a pasted block of delimited text becomes an experiment's data file.
// The dialog shows the detected layout, the text's cells and a plot of the triples the choices
// give; "Write data file" puts the file beside the answer file (or where the user says, for a
// project not saved yet) and reports the path by `written`.

#include <QDialog>
#include <string>

#include "import/data_import.h"
#include "importer/import_form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace talvorgui {

class ImportPlot;
class UserDialogs;

class ImportDialog : public QDialog {
  Q_OBJECT
 public:
  // `text` is the file's or the clipboard's content, `sourceName` its file name ("" when pasted);
  // `answerFile` the saved answer file, or "" when the project is not saved yet.
  ImportDialog(const std::string& text, const QString& sourceName, const QString& answerFile, UserDialogs& dialogs,
               QWidget* parent = nullptr);

 signals:
  void written(const QString& path);

 private:
  ImportForm form() const;
  void recompute();
  void write();

  std::string text_;
  QString answerFile_;
  UserDialogs& dialogs_;
  talvor::import::ImportResult result_;
  QLabel* layout_ = nullptr;
  QTableWidget* preview_ = nullptr;
  ImportPlot* plot_ = nullptr;
  QSpinBox* x_ = nullptr;
  QLineEdit* y_ = nullptr;
  QComboBox* sigmaKind_ = nullptr;
  QLineEdit* sigmaValue_ = nullptr;
  QComboBox* decimal_ = nullptr;
  QComboBox* fromUnit_ = nullptr;
  QComboBox* toUnit_ = nullptr;
  QLineEdit* rows_ = nullptr;
  QCheckBox* thin_ = nullptr;
  QLineEdit* name_ = nullptr;
  QPlainTextEdit* outcome_ = nullptr;
  QPushButton* write_ = nullptr;
};

}  // namespace talvorgui
