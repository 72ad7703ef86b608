/*
 * Turns delimited text into x, y and sigma triples and writes them as a data file. The constructor
 * detects the layout once, fills a preview of the first rows and builds the form; every change to
 * the form calls recompute, which reads the form through readImportForm, runs importTriples over
 * the whole stored text and refreshes the report, the ImportPlot and the write button. write uses
 * the result_ left by the last recompute, picks a file beside the answer file or asks for one,
 * confirms any replacement, writes it, emits written and closes the dialog.
 */
#include "importer/import_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/user_dialogs.h"
#include "import/delimited_text.h"

namespace talvorgui {

namespace im = talvor::import;

// The triples as points with their sigma bars, scaled to the widget.
class ImportPlot : public QWidget {
 public:
  explicit ImportPlot(QWidget* parent = nullptr) : QWidget(parent) { setMinimumSize(260, 180); }
  void setPoints(std::vector<im::Triple> points) {
    points_ = std::move(points);
    update();
  }
  const std::vector<im::Triple>& points() const { return points_; }

 protected:
  // The drawing area is inset 10 pixels on each side plus one text line at top and bottom, where
  // the ranges are written.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const int text = fontMetrics().height();
    const QRectF area = QRectF(rect()).adjusted(10, 10 + text, -10, -10 - text);
    painter.setPen(Qt::gray);
    painter.drawRect(area);
    // With no points only the empty frame is drawn.
    if (points_.empty()) return;
    // The ranges start from the first point; the y range spans the ends of the sigma bars, so
    // every bar fits inside the frame.
    double xLow = points_[0].x, xHigh = xLow, yLow = points_[0].y - points_[0].sigma,
           yHigh = points_[0].y + points_[0].sigma;
    for (const im::Triple& p : points_) {
      xLow = std::min(xLow, p.x);
      xHigh = std::max(xHigh, p.x);
      yLow = std::min(yLow, p.y - p.sigma);
      yHigh = std::max(yHigh, p.y + p.sigma);
    }
    // A zero span, as with one point or all x equal, becomes 1 so the division below stays finite;
    // such points then sit on the left or bottom edge.
    const double xSpan = xHigh > xLow ? xHigh - xLow : 1.0, ySpan = yHigh > yLow ? yHigh - yLow : 1.0;
    // Maps data to pixels with y flipped, since screen y grows downward: yLow lands on
    // area.bottom() and yHigh on area.top().
    const auto at = [&](double x, double y) {
      return QPointF(area.left() + (x - xLow) / xSpan * area.width(),
                     area.bottom() - (y - yLow) / ySpan * area.height());
    };
    // The ranges at the corners: enough to see the unit and the scale of what will be written.
    const auto number = [](double v) { return QString::number(v, 'g', 4); };
    painter.drawText(QRectF(area.left(), area.bottom(), area.width(), text), Qt::AlignLeft, number(xLow));
    painter.drawText(QRectF(area.left(), area.bottom(), area.width(), text), Qt::AlignRight, number(xHigh));
    painter.drawText(QRectF(area.left(), area.top() - text, area.width(), text), Qt::AlignLeft,
                     QStringLiteral("y ") + number(yLow) + QStringLiteral(" to ") + number(yHigh));
    // Antialiasing is switched on only after the frame and text, for the bars and dots.
    painter.setRenderHint(QPainter::Antialiasing);
    for (const im::Triple& p : points_) {
      painter.setPen(QPen(Qt::darkGray, 1));
      painter.drawLine(at(p.x, p.y - p.sigma), at(p.x, p.y + p.sigma));
      painter.setPen(Qt::NoPen);
      painter.setBrush(Qt::blue);
      painter.drawEllipse(at(p.x, p.y), 3, 3);
    }
  }

 private:
  std::vector<im::Triple> points_;
};

namespace {

// Only the preview table is capped; importTriples still reads every line of the text.
constexpr int kPreviewRows = 200;

}  // namespace

ImportDialog::ImportDialog(const std::string& text, const QString& sourceName, const QString& answerFile,
                           UserDialogs& dialogs, QWidget* parent)
    : QDialog(parent), text_(text), answerFile_(answerFile), dialogs_(dialogs) {
  setObjectName(QStringLiteral("frmImport"));
  setWindowTitle(QStringLiteral("Import data"));
  // The layout is detected once; its delimiter splits the preview and its description stays fixed
  // while the form changes.
  const im::Layout layout = im::detectLayout(text_);

  auto* source = new QLabel(sourceName.isEmpty() ? QStringLiteral("Pasted text") : sourceName);
  source->setObjectName(QStringLiteral("lblImportSource"));
  layout_ = new QLabel(QString::fromStdString(im::describeLayout(layout)));
  layout_->setObjectName(QStringLiteral("lblImportLayout"));
  layout_->setWordWrap(true);

  preview_ = new QTableWidget;
  preview_->setObjectName(QStringLiteral("gridImportPreview"));
  preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  const std::vector<im::Row> rows = im::splitRows(text_, layout.delimiter);
  const int shown = std::min(static_cast<int>(rows.size()), kPreviewRows);
  int columns = 0;
  // The column count is that of the widest shown row, so ragged rows fit.
  for (int r = 0; r < shown; ++r) columns = std::max(columns, static_cast<int>(rows[r].cells.size()));
  preview_->setRowCount(shown);
  preview_->setColumnCount(columns);
  for (int r = 0; r < shown; ++r) {
    // The row header shows each row's line number in the text, the numbering the Rows field's
    // "lines A-B" refers to.
    preview_->setVerticalHeaderItem(r, new QTableWidgetItem(QString::number(rows[r].line)));
    for (int c = 0; c < static_cast<int>(rows[r].cells.size()); ++c) {
      auto* item = new QTableWidgetItem(QString::fromStdString(rows[r].cells[c]));
      if (layout.firstDataLine == 0 || rows[r].line < layout.firstDataLine) item->setBackground(QColor(230, 230, 230));
      preview_->setItem(r, c, item);
    }
  }
  plot_ = new ImportPlot;
  plot_->setObjectName(QStringLiteral("picImportPlot"));

  x_ = new QSpinBox;
  x_->setObjectName(QStringLiteral("spnImportX"));
  // Columns count from 1; the range stays at least 1 even when no column was detected.
  x_->setRange(1, std::max(1, layout.columns));
  y_ = new QLineEdit(QStringLiteral("2"));
  y_->setObjectName(QStringLiteral("txtImportY"));
  y_->setToolTip(QStringLiteral("One column, or several separated by commas: replicates, averaged"));
  sigmaKind_ = new QComboBox;
  sigmaKind_->setObjectName(QStringLiteral("cboImportSigma"));
  // form() casts the selected index straight to ImportSigmaKind, so this item order must follow
  // that enum, with "(choose)" at index 0; the decimal box below is cast the same way to
  // ImportDecimalChoice.
  sigmaKind_->addItems({QStringLiteral("(choose)"), QStringLiteral("from column"),
                        QStringLiteral("from the replicates"), QStringLiteral("constant"),
                        QStringLiteral("percent of |y|")});
  sigmaValue_ = new QLineEdit;
  sigmaValue_->setObjectName(QStringLiteral("txtImportSigma"));
  decimal_ = new QComboBox;
  decimal_->setObjectName(QStringLiteral("cboImportDecimal"));
  decimal_->addItems({QStringLiteral("as detected"), QStringLiteral("point"), QStringLiteral("comma")});
  fromUnit_ = new QComboBox;
  fromUnit_->setObjectName(QStringLiteral("cboImportUnitFrom"));
  fromUnit_->addItems(importUnits());
  toUnit_ = new QComboBox;
  toUnit_->setObjectName(QStringLiteral("cboImportUnitTo"));
  toUnit_->addItems(importUnits());
  rows_ = new QLineEdit;
  rows_->setObjectName(QStringLiteral("txtImportRows"));
  rows_->setPlaceholderText(QStringLiteral("all, or lines A-B"));
  thin_ = new QCheckBox(QStringLiteral("Thin more than 50 points to 50, evenly by row"));
  thin_->setObjectName(QStringLiteral("chkImportThin"));
  // completeBaseName drops only the last suffix, so "run.2.csv" becomes "run.2.dat".
  name_ = new QLineEdit(sourceName.isEmpty() ? QStringLiteral("pasted.dat")
                                             : QFileInfo(sourceName).completeBaseName() + QStringLiteral(".dat"));
  name_->setObjectName(QStringLiteral("txtImportName"));
  outcome_ = new QPlainTextEdit;
  outcome_->setObjectName(QStringLiteral("txtImportResult"));
  outcome_->setReadOnly(true);
  // The report area is six lines high whatever its length, and scrolls beyond that.
  outcome_->setFixedHeight(6 * outcome_->fontMetrics().lineSpacing());
  write_ = new QPushButton(QStringLiteral("Write data file"));
  write_->setObjectName(QStringLiteral("cmdImportWrite"));
  auto* cancel = new QPushButton(QStringLiteral("Cancel"));
  cancel->setObjectName(QStringLiteral("cmdImportCancel"));

  auto* units = new QHBoxLayout;
  units->addWidget(fromUnit_);
  units->addWidget(new QLabel(QStringLiteral("to")));
  units->addWidget(toUnit_);
  auto* sigma = new QHBoxLayout;
  sigma->addWidget(sigmaKind_);
  sigma->addWidget(sigmaValue_);
  auto* choices = new QFormLayout;
  choices->addRow(QStringLiteral("x column:"), x_);
  choices->addRow(QStringLiteral("y column(s):"), y_);
  choices->addRow(QStringLiteral("Standard deviation:"), sigma);
  choices->addRow(QStringLiteral("Decimal mark:"), decimal_);
  choices->addRow(QStringLiteral("Unit of x:"), units);
  choices->addRow(QStringLiteral("Rows:"), rows_);
  choices->addRow(thin_);
  choices->addRow(QStringLiteral("Data file name:"), name_);
  auto* upper = new QHBoxLayout;
  upper->addWidget(preview_, 3);
  auto* right = new QVBoxLayout;
  right->addWidget(plot_, 1);
  right->addLayout(choices);
  upper->addLayout(right, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(write_);
  buttons->addWidget(cancel);
  auto* main = new QVBoxLayout(this);
  main->addWidget(source);
  main->addWidget(layout_);
  main->addLayout(upper, 1);
  main->addWidget(outcome_);
  main->addLayout(buttons);
  resize(900, 560);

  connect(x_, &QSpinBox::valueChanged, this, &ImportDialog::recompute);
  // The name edit triggers recompute too, because an empty name disables the write button.
  for (QLineEdit* edit : {y_, sigmaValue_, rows_, name_})
    connect(edit, &QLineEdit::textChanged, this, &ImportDialog::recompute);
  for (QComboBox* box : {sigmaKind_, decimal_, fromUnit_, toUnit_})
    connect(box, &QComboBox::currentIndexChanged, this, &ImportDialog::recompute);
  connect(thin_, &QCheckBox::toggled, this, &ImportDialog::recompute);
  connect(write_, &QPushButton::clicked, this, &ImportDialog::write);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Runs once so the report, plot and button reflect the defaults before the dialog is shown.
  recompute();
}

// A plain copy of the controls' text and indices; checking and parsing are left to readImportForm.
ImportForm ImportDialog::form() const {
  ImportForm form;
  form.xColumn = x_->value();
  form.yColumns = y_->text();
  form.sigmaKind = static_cast<ImportSigmaKind>(sigmaKind_->currentIndex());
  form.sigmaValue = sigmaValue_->text();
  form.decimal = static_cast<ImportDecimalChoice>(decimal_->currentIndex());
  form.fromUnit = fromUnit_->currentText();
  form.toUnit = toUnit_->currentText();
  form.rows = rows_->text();
  form.thin = thin_->isChecked();
  return form;
}

// On a form error result_ is reset so an earlier successful import cannot be written; any error is
// appended below the report.
void ImportDialog::recompute() {
  im::ImportChoices choices;
  QString error;
  if (!readImportForm(form(), choices, error)) {
    result_ = {};
  } else {
    result_ = im::importTriples(text_, choices);
    if (!result_.ok) error = QString::fromStdString(result_.error);
  }
  QString report;
  // The first line repeats the layout shown above.
  for (size_t i = 1; i < result_.report.size(); ++i) report += QString::fromStdString(result_.report[i]) + u'\n';
  if (result_.ok) report += QString::fromStdString(im::describePoints(result_.points));
  outcome_->setPlainText(error.isEmpty() ? report : report + error);
  // An empty point list clears the plot whenever the import fails.
  plot_->setPoints(result_.ok ? result_.points : std::vector<im::Triple>{});
  write_->setEnabled(result_.ok && !name_->text().trimmed().isEmpty());
}

void ImportDialog::write() {
  // The button is disabled without a result, but this check keeps write from using a failed one if
  // called otherwise.
  if (!result_.ok) return;
  QString target;
  // Without an answer file there is no folder to write beside, so a full path is asked for and the
  // name field is not used; cancelling returns with the dialog still open.
  if (answerFile_.isEmpty()) {
    dialogs_.message(this,
                     QStringLiteral("The project is not saved yet: choose the folder and name of the data file."));
    target = dialogs_.saveFile(this, QStringLiteral("Data files (*.dat)"));
    if (target.isEmpty()) return;
  } else {
    target = dataFileBeside(answerFile_, name_->text().trimmed());
  }
  // Declining the replacement leaves the dialog open to change the name.
  if (QFileInfo::exists(target) &&
      !dialogs_.askYesNo(this, QStringLiteral("The file ") + target + QStringLiteral(" exists. Replace it?")))
    return;
  QString error;
  // A write failure is shown and the dialog stays open with its result intact.
  if (!writeDataFile(target, im::formatDataFile(result_.points), error)) {
    dialogs_.message(this, error);
    return;
  }
  // written is emitted before accept, so receivers get the path while the dialog is still open.
  emit written(target);
  accept();
}

}  // namespace talvorgui
