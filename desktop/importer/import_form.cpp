/*
 * Turns the import dialog's typed entries into the reader's choices, checks each entry in turn and
 * stops at the first one that cannot be read, with a message for the user. The result is built in
 * a local copy and handed back only when every entry has been read, so a failed read leaves the
 * caller's choices as they were. The data file is placed in the answer file's folder and written
 * through a save file that replaces the target only once everything was written.
 */
#include "importer/import_form.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace talvorgui {

namespace im = talvor::import;

namespace {

// Reads a 1-based column or line number, ignoring surrounding spaces: "0", "-2" and "abc" fail.
// `column` is overwritten even on failure (Qt's toInt gives 0 then).
bool readColumn(const QString& text, int& column) {
  bool ok = false;
  column = text.trimmed().toInt(&ok);
  return ok && column >= 1;
}

// Always parsed with a point, whatever decimal mark the file uses, so "0,5" fails; "0" and
// negative values fail too.
bool readPositive(const QString& text, double& value) {
  return im::parseNumber(text.trimmed().toStdString(), im::DecimalMark::kPoint, value) && value > 0.0;
}

}  // namespace

QStringList importUnits() {
  QStringList units{QString()};
  for (const char* unit : {"nM", "uM", "mM", "M", "bar", "MPa", "C", "K"}) units << QString::fromLatin1(unit);
  return units;
}

bool readImportForm(const ImportForm& form, im::ImportChoices& choices, QString& error) {
  // Read into a copy so that an error part-way leaves `choices` untouched.
  im::ImportChoices read;
  read.xColumn = form.xColumn;
  // Cleared so that only the typed columns remain, whatever ImportChoices starts with.
  read.yColumns.clear();
  // "2,3,4" gives columns 2, 3 and 4; an empty entry, or "2," with its empty last part, fails.
  for (const QString& part : form.yColumns.split(u',')) {
    int column = 0;
    if (!readColumn(part, column)) {
      error = QStringLiteral("The y columns are numbers from 1, separated by commas.");
      return false;
    }
    read.yColumns.push_back(column);
  }
  switch (form.sigmaKind) {
    // No sigma source is set, so the reader's default stays.
    case ImportSigmaKind::kNotChosen:
      break;
    case ImportSigmaKind::kReplicates:
      read.sigma.source = im::SigmaSource::kReplicates;
      break;
    case ImportSigmaKind::kColumn:
      read.sigma.source = im::SigmaSource::kColumn;
      if (!readColumn(form.sigmaValue, read.sigma.column)) {
        error = QStringLiteral("The standard deviation's column is a number from 1.");
        return false;
      }
      break;
    case ImportSigmaKind::kConstant:
    case ImportSigmaKind::kPercent:
      // Constant and percentage share one check: a positive number.
      read.sigma.source =
          form.sigmaKind == ImportSigmaKind::kConstant ? im::SigmaSource::kConstant : im::SigmaSource::kPercent;
      if (!readPositive(form.sigmaValue, read.sigma.value)) {
        error = QStringLiteral("The standard deviation needs a number above 0, written with a point.");
        return false;
      }
      break;
  }
  // With kDetected neither line applies and the decimal mark keeps its default.
  if (form.decimal == ImportDecimalChoice::kPoint) read.decimal = im::DecimalMark::kPoint;
  if (form.decimal == ImportDecimalChoice::kComma) read.decimal = im::DecimalMark::kComma;
  // Exactly one unit chosen is refused; both empty means no conversion.
  if (form.fromUnit.isEmpty() != form.toUnit.isEmpty()) {
    error = QStringLiteral("Choose both units, the file's and the experiment's, or neither.");
    return false;
  }
  read.fromUnit = form.fromUnit.toStdString();
  read.toUnit = form.toUnit.toStdString();
  const QString rows = form.rows.trimmed();
  if (!rows.isEmpty()) {
    const QStringList bounds = rows.split(u'-');
    if (bounds.size() != 2 || !readColumn(bounds[0], read.firstLine) || !readColumn(bounds[1], read.lastLine)) {
      error = QStringLiteral("The rows to keep are two line numbers, as in 3-40.");
      return false;
    }
  }
  read.thin = form.thin;
  choices = read;
  return true;
}

QString dataFileBeside(const QString& answerFile, const QString& name) {
  return QFileInfo(answerFile).absoluteDir().filePath(name);
}

// QSaveFile writes to a temporary file and renames it over `path` only on commit, so a failed or
// short write leaves any existing file unchanged.
bool writeDataFile(const QString& path, const std::string& text, QString& error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) || !file.commit()) {
    error = QStringLiteral("The data file ") + path + QStringLiteral(" could not be written: ") + file.errorString();
    return false;
  }
  return true;
}

}  // namespace talvorgui
