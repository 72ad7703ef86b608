#pragma once
// The import dialog's logic without widgets: the choices as the user enters them, read into the
// reader's choices; where the data file goes; writing it whole.

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "import/data_import.h"

namespace talvorgui {

enum class ImportSigmaKind { kNotChosen, kColumn, kReplicates, kConstant, kPercent };
enum class ImportDecimalChoice { kDetected, kPoint, kComma };

struct ImportForm {
  int xColumn = 1;
  QString yColumns = QStringLiteral("2");  // "2", or "2,3,4" for replicates
  // Never preset from the data: two columns without a standard deviation are the mistake the
  // dialog exists to stop, so the user always says where sigma comes from.
  ImportSigmaKind sigmaKind = ImportSigmaKind::kNotChosen;
  QString sigmaValue;  // the column, the constant or the percentage
  ImportDecimalChoice decimal = ImportDecimalChoice::kDetected;
  QString fromUnit, toUnit;  // both empty: no conversion
  QString rows;              // empty, or "A-B": the lines to keep
  bool thin = false;
};

// The units the dialog offers, the empty first one meaning "as in the file".
QStringList importUnits();

// False with `error` set when an entry cannot be read; numbers use "." whatever the locale.
bool readImportForm(const ImportForm& form, talvor::import::ImportChoices& choices, QString& error);

// The data file `name` beside the answer file `answerFile`.
QString dataFileBeside(const QString& answerFile, const QString& name);

// Writes `text` as it is into a new file renamed over `path`; false with `error` naming the file.
bool writeDataFile(const QString& path, const std::string& text, QString& error);

}  // namespace talvorgui
