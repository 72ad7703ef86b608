/*
 * Shows the simulation grid as an editable table and writes the experiments' abscissa files from
 * it. Table row 0 holds headers and column 0 the experiment labels, so grid row k - 1 sits at
 * table row k. Cell edits go through formatSimulationCell into Session::editSimulationGrid, and
 * each Experiments announcement either switches the mode or repaints the cells. filling_ marks the
 * panel's own writes so cellChanged doesn't take them for user edits, and a written file's path is
 * entered into the experiments tab with setFileName.
 */
#include "project/simulation_panel.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "core/fixed_column.h"
#include "core/user_dialogs.h"
#include "core/widget_names.h"
#include "project/experiments_tab.h"
#include "project/session.h"

namespace talvorgui {

namespace {

// Column widths are given in twips: 2000 twips make 133 pixels for the name, 1500 make 100 for
// start, end and delta.
constexpr int kTwipsPerPixel = 15;

}  // namespace

SimulationPanel::SimulationPanel(Session& session, ExperimentsTab& tab, UserDialogs& dialogs, QWidget* parent)
    : QWidget(parent), session_(session), tab_(tab), dialogs_(dialogs) {
  table_ = new QTableWidget(this);
  table_->setObjectName(QStringLiteral("MSHFlexGrid5"));
  table_->setColumnCount(5);
  table_->horizontalHeader()->hide();
  table_->verticalHeader()->hide();
  create_ = new QPushButton(QStringLiteral("Create Data files for Simulation"), this);
  create_->setObjectName(QStringLiteral("cmdcreatefiles"));
  auto* locationLabel = new QLabel(QStringLiteral("Location of files to be created:"), this);
  locationLabel->setObjectName(QStringLiteral("lbllocation"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(table_, 1);
  auto* side = new QVBoxLayout;
  side->addWidget(locationLabel);
  side->addWidget(create_);
  side->addStretch();
  layout->addLayout(side);

  // Enter in a file box does the work of this hidden button; it stays reachable by name.
  auto* makeOne = new QPushButton(QStringLiteral("Makeone"), this);
  makeOne->setObjectName(QStringLiteral("cmdmakeone"));
  makeOne->hide();

  connect(create_, &QPushButton::clicked, this, &SimulationPanel::createAllFiles);
  // Acts only while simulating; createOneFile prefers the selected experiment over the number
  // passed.
  connect(makeOne, &QPushButton::clicked, this, [this] {
    if (session_.project().simulation) createOneFile(selectedExperiment(session_.project()));
  });
  connect(table_, &QTableWidget::cellChanged, this, &SimulationPanel::commitCell);
  connect(&tab_, &ExperimentsTab::fileEntered, this, [this](int k) {
    if (session_.project().simulation) createOneFile(k);
  });
  // Ticking or clearing the simulation flag changes the tab's mode at once.
  // An undo or redo shows the grid as it was.
  connect(&session_, &Session::changed, this, [this](Session::Changes what) {
    if (!what.testFlag(Session::Experiments)) return;
    // The flag equals isHidden exactly when visibility disagrees with it, so the mode is switched;
    // otherwise a visible panel only repaints its cells.
    if (session_.project().simulation == isHidden())
      setUpMode();
    else if (!isHidden())
      showGrid();
  });
  hide();
}

QString SimulationPanel::location() const { return tab_.simulationFolder(); }

// Adapts UserDialogs to the callbacks createAbscissaFile takes, with this panel as the dialogs'
// parent.
SavePrompts SimulationPanel::prompts() {
  return {[this](const std::string& text) { dialogs_.message(this, QString::fromStdString(text)); },
          [this](const std::string& text) { return dialogs_.askYesNo(this, QString::fromStdString(text)); }};
}

void SimulationPanel::setUpMode() {
  const bool simulation = session_.project().simulation;
  setVisible(simulation);
  if (!simulation) return;
  // The grid is sized to the current experiments before showGrid indexes it row by row.
  session_.setUpSimulationGrid();
  showGrid();
}

void SimulationPanel::showGrid() {
  const SimulationGrid& grid = session_.simulationGrid();
  const int rows = static_cast<int>(grid.rows.size()) + 1;
  filling_ = true;
  // The cells are kept while the rows stay: a cell may be the one whose edit is being stored.
  if (table_->rowCount() != rows) {
    table_->clearContents();
    table_->setRowCount(rows);
  }
  const QStringList headers{QString(), "Filename:", "Start:", "End:", "Delta:"};
  const auto show = [this](int row, int column, const QString& text) {
    QTableWidgetItem* item = table_->item(row, column);
    if (!item) {
      item = new QTableWidgetItem;
      table_->setItem(row, column, item);
    }
    // Text is set only when it differs, so an unchanged cell raises no change of its own.
    if (item->text() != text) item->setText(text);
    return item;
  };
  for (int c = 0; c < 5; ++c) show(0, c, headers[c])->setFlags(Qt::ItemIsEnabled);
  table_->setColumnWidth(1, 2000 / kTwipsPerPixel);
  for (int c = 2; c <= 4; ++c) table_->setColumnWidth(c, 1500 / kTwipsPerPixel);
  // A fresh item's flags serve as the editable set; locked cells are that set without
  // ItemIsEditable.
  const Qt::ItemFlags editable = QTableWidgetItem().flags();
  for (int k = 1; k < rows; ++k) {
    const SimulationRow& row = grid.rows[k - 1];
    const std::string texts[] = {"Expt. #: " + std::to_string(k), row.name, row.start, row.end, row.delta};
    for (int c = 0; c < 5; ++c) {
      QTableWidgetItem* item = show(k, c, QString::fromStdString(texts[c]));
      const bool locked = c == 0 || (c == 4 && row.deltaGrey);
      item->setFlags(locked ? editable & ~Qt::ItemIsEditable : editable);
      // Other cells get an empty brush, so a row that stops being a titration loses its grey.
      item->setBackground(c == 4 && row.deltaGrey ? palette().button() : QBrush());
    }
  }
  filling_ = false;
}

void SimulationPanel::commitCell(int row, int column) {
  // Skips the panel's own writes, the header row, rows past the grid and the label column;
  // excluding column 0 here keeps the null first entry of cells below from being written through.
  if (filling_ || row < 1 || row > static_cast<int>(session_.simulationGrid().rows.size()) || column < 1) return;
  const std::string text = formatSimulationCell(column, table_->item(row, column)->text().toStdString());
  session_.editSimulationGrid([&](SimulationGrid& grid) {
    SimulationRow& r = grid.rows[row - 1];
    std::string* cells[] = {nullptr, &r.name, &r.start, &r.end, &r.delta};
    *cells[column] = text;
  });
  // The formatted text goes back into the cell under filling_, so it doesn't come round as another
  // edit.
  filling_ = true;
  table_->item(row, column)->setText(QString::fromStdString(text));
  filling_ = false;
}

void SimulationPanel::createAllFiles() {
  // A copy: entering each file name changes the session meanwhile.
  const SimulationGrid grid = session_.simulationGrid();
  for (int k = 1; k <= static_cast<int>(grid.rows.size()); ++k) {
    const SimulationRow& row = grid.rows[k - 1];
    const QString path = location() + u'/' + QString::fromStdString(trimmed(row.name)) + QStringLiteral(".dat");
    const CreateOutcome outcome = createAbscissaFile(path.toStdString(), session_.project().experiments[k - 1].type,
                                                     row, tab_.overwriteFiles(), prompts());
    // The first file not written (declined, unreadable or failed) ends the run with one message;
    // files written before keep their entered names.
    if (outcome != CreateOutcome::kWritten) {
      dialogs_.message(this, QStringLiteral("Error in Create files routine!"));
      return;
    }
    tab_.setFileName(k, path);
  }
}

void SimulationPanel::createOneFile(int experiment) {
  const ProjectModel& project = session_.project();
  int k = selectedExperiment(project);
  // The selected experiment wins; only when none is selected (0) is the passed number used.
  if (k == 0) k = experiment;
  if (k < 1 || k > static_cast<int>(session_.simulationGrid().rows.size())) return;
  QString name = QFileInfo(QString::fromStdString(project.experiments[k - 1].file.text)).fileName();
  // ".dat" is added unless the name already ends in it in any case: "run1" becomes "run1.dat",
  // "RUN1.DAT" stays.
  if (QFileInfo(name).suffix().compare(QStringLiteral("dat"), Qt::CaseInsensitive) != 0) name += QStringLiteral(".dat");
  // Dropping four characters strips that extension for the row's name.
  const std::string rowName = trimmed(name.left(name.size() - 4).toStdString());
  session_.editSimulationGrid([&](SimulationGrid& grid) { grid.rows[k - 1].name = rowName; });
  // Read after the edit, so the row written carries the new name.
  const SimulationRow& row = session_.simulationGrid().rows[k - 1];
  // The item is missing when the grid hasn't been shown yet; the row's name is still stored.
  if (auto* item = table_->item(k, 1)) {
    filling_ = true;
    item->setText(QString::fromStdString(row.name));
    filling_ = false;
  }
  const QString path = location() + u'/' + name;
  const CreateOutcome outcome =
      createAbscissaFile(path.toStdString(), project.experiments[k - 1].type, row, tab_.overwriteFiles(), prompts());
  if (outcome == CreateOutcome::kUnreadable) {
    dialogs_.message(this, QStringLiteral("Error. A value in the table could not be read."));
    return;
  }
  // Declined and failed both end here with the same message.
  if (outcome != CreateOutcome::kWritten) {
    dialogs_.message(this, QStringLiteral("Error in File creation routine! Possible error in table"));
    return;
  }
  tab_.setFileName(k, path);
}

}  // namespace talvorgui
