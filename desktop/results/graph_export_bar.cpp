/*
 * Puts "Save graph as..." and "Copy to clipboard" beside a graph picture and in that picture's
 * context menu, and both routes call the same two slots. Each action asks the figure callback for
 * a fresh GraphFigure. The print size keeps GraphExportSize's defaults, with only the resolution
 * taken from the spin box, and the result goes to exportGraph or renderGraph. The dialogs
 * interface supplies the save path and shows every failure message.
 */
#include "results/graph_export_bar.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

#include "core/user_dialogs.h"

namespace talvorgui {

namespace {
// The buttons and the context menu both use these captions, so they name the actions alike.
const char* const kSaveCaption = "Save graph as...";
const char* const kCopyCaption = "Copy to clipboard";
}  // namespace

// Qt's filter syntax: entries are separated by ";;", and each entry has its patterns in
// parentheses.
QString graphFileFilter() { return QStringLiteral("PNG image (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)"); }

GraphExportBar::GraphExportBar(QWidget* picture, std::function<GraphFigure()> figure, UserDialogs& dialogs,
                               QWidget* parent)
    : QWidget(parent), picture_(picture), figure_(std::move(figure)), dialogs_(dialogs) {
  setObjectName(QStringLiteral("graphExport"));
  auto* save = new QPushButton(QString::fromLatin1(kSaveCaption));
  save->setObjectName(QStringLiteral("cmdSaveGraph"));
  auto* copy = new QPushButton(QString::fromLatin1(kCopyCaption));
  copy->setObjectName(QStringLiteral("cmdCopyGraph"));
  auto* dpiLabel = new QLabel(QStringLiteral("PNG resolution (dpi):"));
  dpiLabel->setObjectName(QStringLiteral("lblGraphDpi"));
  dpi_ = new QSpinBox;
  dpi_->setObjectName(QStringLiteral("txtGraphDpi"));
  dpi_->setRange(kMinExportDpi, kMaxExportDpi);
  dpi_->setValue(GraphExportSize().dpi);
  dpiLabel->setBuddy(dpi_);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(save);
  layout->addWidget(copy);
  layout->addWidget(dpiLabel);
  layout->addWidget(dpi_);
  layout->addStretch();
  connect(save, &QPushButton::clicked, this, &GraphExportBar::saveAs);
  connect(copy, &QPushButton::clicked, this, &GraphExportBar::copyToClipboard);

  // Without the custom policy, the picture never emits customContextMenuRequested.
  picture_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(picture_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The menu lives on the stack, and exec blocks until an action is chosen or the menu closes.
    QMenu menu(picture_);
    menu.setObjectName(QStringLiteral("mnuGraph"));
    menu.addAction(QString::fromLatin1(kSaveCaption), this, &GraphExportBar::saveAs);
    menu.addAction(QString::fromLatin1(kCopyCaption), this, &GraphExportBar::copyToClipboard);
    menu.exec(picture_->mapToGlobal(at));
  });
}

// Width and height stay at the struct's defaults; only the dpi comes from the user.
GraphExportSize GraphExportBar::exportSize() const {
  GraphExportSize size;
  size.dpi = dpi_->value();
  return size;
}

void GraphExportBar::saveAs() {
  QString path = dialogs_.saveFile(window(), graphFileFilter());
  // An empty path means the dialog was cancelled. A name without an extension gets ".png", so
  // "fit" becomes "fit.png". A name such as "fit.txt" keeps its suffix and is refused below before
  // anything is written.
  if (path.isEmpty()) return;
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".png");
  if (graphFormatOf(path) == GraphFormat::kUnknown) {
    dialogs_.message(
        window(), QStringLiteral("Graph not saved: ") + path + QStringLiteral(" does not end in .png, .svg or .pdf."));
    return;
  }
  QString error;
  if (!exportGraph(figure_(), path, exportSize(), error))
    dialogs_.message(window(), QStringLiteral("Graph not saved: ") + path + QStringLiteral(": ") + error);
}

void GraphExportBar::copyToClipboard() {
  GraphExportSize size = exportSize();
  // A pasted picture is looked at on screen; print resolution would only make it heavy.
  size.dpi = std::min(size.dpi, 150);
  QGuiApplication::clipboard()->setImage(renderGraph(figure_(), size));
}

}  // namespace talvorgui
