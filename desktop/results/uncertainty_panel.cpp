#include "results/uncertainty_panel.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "results/result_files.h"

namespace talvorgui {

namespace {

// Values with the precision of the kernel's floats, uncertainties with what they can carry.
constexpr int kValueDigits = 7;
constexpr int kErrorDigits = 3;

QTableWidget* table(const char* name, const QStringList& headers) {
  auto* grid = new QTableWidget(0, static_cast<int>(headers.size()));
  grid->setObjectName(QString::fromLatin1(name));
  grid->setHorizontalHeaderLabels(headers);
  grid->verticalHeader()->hide();
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  return grid;
}

QLabel* caption(const char* name, const char* text) {
  auto* label = new QLabel(QString::fromLatin1(text));
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

// Centred as in the results table.
void setRow(QTableWidget* grid, int row, const QStringList& cells) {
  for (int c = 0; c < cells.size(); ++c) {
    auto* item = new QTableWidgetItem(cells[c]);
    item->setTextAlignment(Qt::AlignCenter);
    grid->setItem(row, c, item);
  }
}

QString text(const std::optional<double>& value, int digits) {
  return QString::fromStdString(significantText(value, digits));
}

// A free parameter without an error is one the data do not determine.
QString errorText(const SummaryParameterRow& p, const std::optional<double>& error) {
  if (p.fixed) return QStringLiteral("fixed");
  if (!error) return QStringLiteral("not determined");
  return text(error, kErrorDigits);
}

// The descriptor names the kernel's working copy of the model file, not the user's; its kind
// and the experiments that share the parameter say which one it is.
QString experimentsText(const std::vector<int>& experiments) {
  QStringList numbers;
  for (int e : experiments) numbers << QString::number(e);
  return numbers.join(QStringLiteral(", "));
}

}  // namespace

UncertaintyPanel::UncertaintyPanel(QWidget* parent) : QWidget(parent) {
  status_ = caption("lblFitSummary", "");
  status_->setWordWrap(true);
  degrees_ = caption("lblDegreesOfFreedomFree", "");
  degrees_->setToolTip(QStringLiteral(
      "The kernel counts points - experiments - free parameters (one degree of freedom per experiment); "
      "the standard count, points - free parameters, is the one other fitting programs use."));
  errors_ =
      table("gridUncertainty", {QStringLiteral("Logic #"), QStringLiteral("Parameter"), QStringLiteral("Expt."),
                                QStringLiteral("Value"), QStringLiteral("Std. error"), QStringLiteral("Scaled error")});
  constants_ = table("gridConstants", {QStringLiteral("Logic #"), QStringLiteral("Expt."), QStringLiteral("Species"),
                                       QStringLiteral("T (K)"), QStringLiteral("K"), QStringLiteral("Std. error"),
                                       QStringLiteral("Unit"), QStringLiteral("Kd"), QStringLiteral("Std. error"),
                                       QStringLiteral("Kd unit")});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(caption("lblUncertainty", "Standard errors of the parameters:"));
  layout->addWidget(errors_, 1);
  layout->addWidget(caption("lblConstants", "Equilibrium constants from the free energies:"));
  layout->addWidget(constants_, 1);
  layout->addWidget(status_);
  layout->addWidget(degrees_);
}

void UncertaintyPanel::clear() {
  errors_->setRowCount(0);
  constants_->setRowCount(0);
  status_->clear();
  degrees_->clear();
}

void UncertaintyPanel::showSummaryBeside(const std::string& base) {
  clear();
  FitSummaryFile summary;
  const SummaryRead read = readFitSummary(existingIgnoringCase(base + ".json"), summary);
  if (read.status == SummaryReadStatus::kRead) showSummary(summary);
  if (read.status == SummaryReadStatus::kInvalid)
    status_->setText(QStringLiteral("Fit summary not shown: ") + QString::fromStdString(read.message));
}

void UncertaintyPanel::showSummary(const FitSummaryFile& summary) {
  clear();
  errors_->setRowCount(static_cast<int>(summary.parameters.size()));
  for (int r = 0; r < errors_->rowCount(); ++r) {
    const SummaryParameterRow& p = summary.parameters[static_cast<size_t>(r)];
    setRow(errors_, r,
           {QString::number(p.logic), QString::fromStdString(p.kind.empty() ? p.descriptor : p.kind),
            experimentsText(p.experiments), text(p.value, kValueDigits), errorText(p, p.standardError),
            errorText(p, p.standardErrorScaled)});
  }
  constants_->setRowCount(static_cast<int>(summary.constants.size()));
  for (int r = 0; r < constants_->rowCount(); ++r) {
    const SummaryConstantRow& c = summary.constants[static_cast<size_t>(r)];
    setRow(constants_, r,
           {QString::number(c.logic), QString::number(c.experiment), QString::number(c.species),
            text(c.temperature, kValueDigits), text(c.kUnit, kValueDigits), text(c.kUnitError, kErrorDigits),
            QString::fromStdString(c.unit), text(c.kdUnit, kValueDigits), text(c.kdUnitError, kErrorDigits),
            c.kdUnit ? QString::fromStdString(inverseUnit(c.unit)) : QString()});
  }
  QString status = QStringLiteral("Fit ended: ") + QString::fromStdString(summary.end);
  if (summary.converged)
    status += *summary.converged ? QStringLiteral("\nFit converged")
                                 : QStringLiteral("\nFit stopped before a minimum: ") +
                                       QString::fromStdString(summary.endDetail);
  status_->setText(status);
  if (summary.degreesOfFreedomFree)
    degrees_->setText(QStringLiteral("Degrees of freedom: %1 (points - experiments - free parameters), %2 "
                                     "(points - free parameters); chi-square over the latter: %3")
                          .arg(summary.degreesOfFreedom)
                          .arg(*summary.degreesOfFreedomFree)
                          .arg(text(summary.chiSquareFree, kValueDigits)));
}

}  // namespace talvorgui
