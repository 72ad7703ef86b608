/*
 * Shows a fit's summary file beside the results table. It has a table of parameter values with
 * standard errors, a table of equilibrium constants and a correlation view on three tabs, with
 * status and degrees-of-freedom lines below. showSummaryBeside reads the .json beside a result
 * base and passes it to showSummary, which clears the panel and fills every part from the summary,
 * the project and the master table. Rows holding a free energy carry the sign note in their
 * tooltips and on the tables' copy property.
 */
#include "results/uncertainty_panel.h"

#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/grid_copy.h"
#include "results/correlation_view.h"
#include "results/result_files.h"
#include "results/sign_note.h"

namespace talvorgui {

namespace {

// Values with the precision of the kernel's floats, uncertainties with what they can carry.
constexpr int kValueDigits = 7;
constexpr int kErrorDigits = 3;
// A column never grows wider than this many average characters: a longer cell is elided and
// shows itself whole in its tooltip, so Value and Std. error stay in view.
constexpr int kWidestColumnCharacters = 28;

QTableWidget* table(const char* name, const QStringList& headers) {
  auto* grid = new QTableWidget(0, static_cast<int>(headers.size()));
  grid->setObjectName(QString::fromLatin1(name));
  grid->setHorizontalHeaderLabels(headers);
  grid->verticalHeader()->hide();
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Columns fit their contents up to the cap, measured in the table's own font as 28 times its
  // average character width. Cells do not wrap; they lose their end instead.
  grid->horizontalHeader()->setMaximumSectionSize(kWidestColumnCharacters * grid->fontMetrics().averageCharWidth());
  grid->setTextElideMode(Qt::ElideRight);
  grid->setWordWrap(false);
  grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  return grid;
}

QLabel* caption(const char* name, const char* text) {
  auto* label = new QLabel(QString::fromLatin1(text));
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

// Centred as in the results table; every cell shows its whole text in its tooltip, or the sign
// note where the row holds a free energy.
void setRow(QTableWidget* grid, int row, const QStringList& cells, const QString& note = {}) {
  for (int c = 0; c < cells.size(); ++c) {
    auto* item = new QTableWidgetItem(cells[c]);
    item->setTextAlignment(Qt::AlignCenter);
    // The note follows a blank line, so a free-energy cell's tooltip shows the cell's text first
    // and the sign note after it.
    item->setToolTip(note.isEmpty() ? cells[c] : cells[c] + QStringLiteral("\n\n") + note);
    grid->setItem(row, c, item);
  }
}

QWidget* section(QLabel* caption, QWidget* content) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(caption);
  layout->addWidget(content, 1);
  return box;
}

QString text(const std::optional<double>& value, int digits) {
  // significantText renders the value to the given number of significant digits; an absent value
  // is passed on to it as it is.
  return QString::fromStdString(significantText(value, digits));
}

// A free parameter without an error is one the data do not determine.
QString errorText(const SummaryParameterRow& p, const std::optional<double>& error) {
  // A fixed parameter reads "fixed" whether or not the file gives it an error, so "not determined"
  // only ever marks a free parameter.
  if (p.fixed) return QStringLiteral("fixed");
  if (!error) return QStringLiteral("not determined");
  return text(error, kErrorDigits);
}

}  // namespace

UncertaintyPanel::UncertaintyPanel(QWidget* parent) : QWidget(parent) {
  status_ = caption("lblFitSummary", "");
  // The status line wraps because it can carry the kernel's whole stop detail.
  status_->setWordWrap(true);
  degrees_ = caption("lblDegreesOfFreedomFree", "");
  degrees_->setWordWrap(true);
  degrees_->setToolTip(
      QStringLiteral("The kernel counts points - experiments - free parameters (one degree of freedom per experiment); "
                     "the standard count, points - free parameters, is the one other fitting programs use."));
  errors_ =
      table("gridUncertainty", {QStringLiteral("Logic #"), QStringLiteral("Parameter"), QStringLiteral("Expt."),
                                QStringLiteral("Value"), QStringLiteral("Std. error"), QStringLiteral("Scaled error")});
  constants_ = table("gridConstants", {QStringLiteral("Logic #"), QStringLiteral("Expt."), QStringLiteral("Species"),
                                       QStringLiteral("T (K)"), QStringLiteral("K"), QStringLiteral("Std. error"),
                                       QStringLiteral("Unit"), QStringLiteral("Kd"), QStringLiteral("Std. error"),
                                       QStringLiteral("Kd unit")});
  correlation_ = new CorrelationView;
  // One table at a time, each with the whole height: at a scale of 1.5 a 1080-pixel screen
  // leaves the results tab room for a few rows only.
  auto* pages = new QTabWidget;
  pages->setObjectName(QStringLiteral("tabSummaryTables"));
  pages->addTab(section(caption("lblUncertainty", "Standard errors of the parameters:"), errors_),
                QStringLiteral("Standard errors"));
  pages->addTab(section(caption("lblConstants", "Equilibrium constants from the free energies:"), constants_),
                QStringLiteral("Constants"));
  pages->addTab(correlation_, QStringLiteral("Correlation"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pages, 1);
  layout->addWidget(status_);
  layout->addWidget(degrees_);
}

void UncertaintyPanel::clear() {
  // Rows go but columns and headers stay, and the copy notes are emptied too, so copying an empty
  // table carries no sign note.
  errors_->setRowCount(0);
  constants_->setRowCount(0);
  errors_->setProperty(kGridCopyNote, QString());
  constants_->setProperty(kGridCopyNote, QString());
  correlation_->clear();
  status_->clear();
  degrees_->clear();
}

void UncertaintyPanel::showSummaryBeside(const std::string& base, const ProjectModel& project,
                                         const MasterTable& master) {
  // The panel is cleared first, so a missing or unreadable summary leaves it blank. Only kInvalid
  // says so, with the reader's message.
  clear();
  FitSummaryFile summary;
  const SummaryRead read = readFitSummary(existingIgnoringCase(base + ".json"), summary);
  if (read.status == SummaryReadStatus::kRead) showSummary(summary, project, master);
  if (read.status == SummaryReadStatus::kInvalid)
    status_->setText(QStringLiteral("Fit summary not shown: ") + QString::fromStdString(read.message));
}

void UncertaintyPanel::showSummary(const FitSummaryFile& summary, const ProjectModel& project,
                                   const MasterTable& master) {
  clear();
  const std::map<int, ParameterLabel> labels = parameterLabels(project, master, summary);
  const QString note = QString::fromStdString(signNote());
  bool freeEnergies = false;
  // One row per parameter, in the file's order; the copy note is set when any of them is a free
  // energy.
  errors_->setRowCount(static_cast<int>(summary.parameters.size()));
  for (int r = 0; r < errors_->rowCount(); ++r) {
    const SummaryParameterRow& p = summary.parameters[static_cast<size_t>(r)];
    // labels.at throws std::out_of_range when a parameter's logic number has no label, so
    // parameterLabels must cover every parameter in the summary.
    const ParameterLabel& label = labels.at(p.logic);
    const bool freeEnergy = kindIsFreeEnergy(p.kind);
    freeEnergies = freeEnergies || freeEnergy;
    setRow(
        errors_, r,
        {QString::number(p.logic), QString::fromStdString(label.name), QString::fromStdString(label.experimentsText()),
         text(p.value, kValueDigits), errorText(p, p.standardError), errorText(p, p.standardErrorScaled)},
        freeEnergy ? note : QString());
  }
  errors_->setProperty(kGridCopyNote, freeEnergies ? note : QString());
  // Every constant comes from a free energy.
  constants_->setRowCount(static_cast<int>(summary.constants.size()));
  // The note is therefore on whenever there is at least one constant, and every constant row
  // carries it.
  constants_->setProperty(kGridCopyNote, summary.constants.empty() ? QString() : note);
  for (int r = 0; r < constants_->rowCount(); ++r) {
    const SummaryConstantRow& c = summary.constants[static_cast<size_t>(r)];
    // The Kd unit column is filled only when a Kd value is present, as the inverse of the K unit.
    setRow(constants_, r,
           {QString::number(c.logic), QString::number(c.experiment),
            QString::fromStdString(speciesName(project, c.species)), text(c.temperature, kValueDigits),
            text(c.kUnit, kValueDigits), text(c.kUnitError, kErrorDigits), QString::fromStdString(c.unit),
            text(c.kdUnit, kValueDigits), text(c.kdUnitError, kErrorDigits),
            c.kdUnit ? QString::fromStdString(inverseUnit(c.unit)) : QString()},
           note);
  }
  correlation_->showTable(correlationTable(summary, labels));
  QString status = QStringLiteral("Fit ended: ") + QString::fromStdString(summary.end);
  // converged is optional: when absent no line is added, true adds "Fit converged", and false adds
  // the stop detail.
  if (summary.converged)
    status += *summary.converged
                  ? QStringLiteral("\nFit converged")
                  : QStringLiteral("\nFit stopped before a minimum: ") + QString::fromStdString(summary.endDetail);
  status_->setText(status);
  // The second line appears only when the summary gives the standard count. For example, 100
  // points, 2 experiments and 5 free parameters give 93 and 95.
  if (summary.degreesOfFreedomFree)
    degrees_->setText(QStringLiteral("Degrees of freedom: %1 (points - experiments - free parameters), %2 "
                                     "(points - free parameters); chi-square over the latter: %3")
                          .arg(summary.degreesOfFreedom)
                          .arg(*summary.degreesOfFreedomFree)
                          .arg(text(summary.chiSquareFree, kValueDigits)));
}

}  // namespace talvorgui
