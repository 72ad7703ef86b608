/*
 * Shows a CorrelationTable in a read-only Qt table with shaded cells and copies it to the
 * clipboard. showTable keeps a copy of the table in table_ and rebuilds the whole model from it.
 * copyAll and copySelection format from table_, not from the model, so copied text uses the full
 * labels rather than the shorter headers. The grid subclass sends Ctrl+C to copySelection, and the
 * Copy button sends its clicks to copyAll.
 */
#include "results/correlation_view.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <set>

namespace talvorgui {

namespace {

QColor colour(const PaletteColour& c) { return QColor(c.red, c.green, c.blue); }

// Not a QTableWidget, so the grid keys every table shares leave its Ctrl+C to it: its copy
// names rows and columns by the parameters' labels rather than the headers shown.
class CorrelationGrid : public QTableView {
 public:
  // Holds a reference to the view that creates it and keeps it as view_.
  explicit CorrelationGrid(const CorrelationView& owner) : owner_(owner) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Only the platform's Copy shortcut is taken here; every other key keeps the normal table
    // behaviour.
    if (event == QKeySequence::Copy) {
      owner_.copySelection();
      event->accept();
      return;
    }
    QTableView::keyPressEvent(event);
  }

 private:
  const CorrelationView& owner_;
};

// Skips empty text, so copying an empty table leaves the clipboard as it was.
void toClipboard(const std::string& text) {
  if (!text.empty()) QApplication::clipboard()->setText(QString::fromStdString(text));
}

}  // namespace

// Builds the grid, the model, the caption and the Copy button, and wires the button to copyAll.
CorrelationView::CorrelationView(QWidget* parent) : QWidget(parent) {
  auto* grid = new CorrelationGrid(*this);
  view_ = grid;
  view_->setObjectName(QStringLiteral("correlationView"));
  model_ = new QStandardItemModel(this);
  view_->setModel(model_);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  view_->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  view_->setToolTip(
      QStringLiteral("Correlation of the fitted parameters: blue positive, red negative, the "
                     "deeper the colour the larger |r|. Ctrl+C copies the selected cells."));
  copy_ = new QPushButton(QStringLiteral("Copy"));
  copy_->setObjectName(QStringLiteral("cmdCopyCorrelation"));
  copy_->setToolTip(QStringLiteral("Copies the whole matrix with the parameters' labels, tab-separated"));
  // Copy stays off until showTable receives a non-empty table.
  copy_->setEnabled(false);
  auto* caption = new QLabel(QStringLiteral("Correlation of the fitted parameters:"));
  caption->setObjectName(QStringLiteral("lblCorrelation"));
  auto* top = new QHBoxLayout;
  top->addWidget(caption);
  top->addStretch();
  top->addWidget(copy_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(top);
  layout->addWidget(view_, 1);
  connect(copy_, &QPushButton::clicked, this, &CorrelationView::copyAll);
}

// An empty table clears the model and turns Copy off again.
void CorrelationView::clear() { showTable({}); }

// table_ is set first, so the copy methods always match what the model shows.
void CorrelationView::showTable(const CorrelationTable& table) {
  table_ = table;
  const int n = table.size();
  // clear() also drops the header items, so a smaller matrix leaves no old headers behind.
  model_->clear();
  model_->setRowCount(n);
  model_->setColumnCount(n);
  for (int i = 0; i < n; ++i) {
    const QString label = QString::fromStdString(table.labels[static_cast<size_t>(i)]);
    const QString logic = QString::number(table.logic[static_cast<size_t>(i)]);
    // Column headers show only the logic number, with the label in a tooltip; row headers show "N:
    // label".
    auto* column = new QStandardItem(logic);
    column->setToolTip(label);
    model_->setHorizontalHeaderItem(i, column);
    model_->setVerticalHeaderItem(i, new QStandardItem(logic + QStringLiteral(": ") + label));
  }
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      const double value = table.r[static_cast<size_t>(r)][static_cast<size_t>(c)];
      const CorrelationShade shade = correlationShade(value);
      auto* item = new QStandardItem(QString::fromStdString(correlationText(value)));
      item->setTextAlignment(Qt::AlignCenter);
      item->setBackground(colour(shade.background));
      item->setForeground(colour(shade.text));
      item->setToolTip(
          QString::fromStdString(table.labels[static_cast<size_t>(r)] + "\n" + table.labels[static_cast<size_t>(c)]));
      model_->setItem(r, c, item);
    }
  copy_->setEnabled(n > 0);
}

void CorrelationView::copyAll() const { toClipboard(correlationCopyText(table_)); }

// A single cell or no selection copies the whole matrix.
void CorrelationView::copySelection() const {
  const QModelIndexList selected = view_->selectionModel()->selectedIndexes();
  if (selected.size() < 2) {
    copyAll();
    return;
  }
  // The sets remove duplicates and sort, which gives the ascending indices correlationCopyText
  // needs; a non-rectangular selection is copied as every pairing of its selected rows and
  // columns.
  std::set<int> rows;
  std::set<int> cols;
  for (const QModelIndex& index : selected) {
    rows.insert(index.row());
    cols.insert(index.column());
  }
  toClipboard(correlationCopyText(table_, {rows.begin(), rows.end()}, {cols.begin(), cols.end()}));
}

}  // namespace talvorgui
