/*
 * Keeps a list of fit-summary paths and shows the kernel runner's comparison of them. Paths come
 * from the open-file dialog or a caller; compare hands them, in list order, with the session's
 * folders to KernelRunner::compare and puts the returned text in a read-only fixed-width box, from
 * which copyTable takes it.
 */
#include "results/compare_window.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/kernel_library.h"
#include "core/user_dialogs.h"
#include "project/named_button.h"
#include "project/session.h"

namespace talvorgui {
CompareWindow::CompareWindow(Session& session, UserDialogs& dialogs, KernelRunner& runner, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), dialogs_(dialogs), runner_(runner) {
  setObjectName(QStringLiteral("frmCompare"));
  setWindowTitle(QStringLiteral("Compare fits"));
  lstSummaries_ = new QListWidget;
  lstSummaries_->setObjectName(QStringLiteral("lstSummaries"));
  lstSummaries_->setMaximumHeight(110);
  txtComparison_ = new QPlainTextEdit;
  txtComparison_->setObjectName(QStringLiteral("txtComparison"));
  txtComparison_->setReadOnly(true);
  txtComparison_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // A fixed-width font keeps the kernel's column-aligned table lined up.
  txtComparison_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* cmdAdd = namedButton("cmdAddSummary", "Add fit summary...");
  auto* cmdRemove = namedButton("cmdRemoveSummary", "Remove");
  auto* cmdCompare = namedButton("cmdCompare", "Compare");
  auto* cmdCopy = namedButton("cmdCopyComparison", "Copy table");
  auto* commands = new QHBoxLayout;
  for (QPushButton* b : {cmdAdd, cmdRemove, cmdCompare, cmdCopy}) commands->addWidget(b);
  commands->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Fit summaries of the same data:")));
  layout->addWidget(lstSummaries_);
  layout->addLayout(commands);
  layout->addWidget(txtComparison_, 1);
  resize(860, 420);

  // qOverload picks the dialog overload of addSummary.
  connect(cmdAdd, &QPushButton::clicked, this, qOverload<>(&CompareWindow::addSummary));
  // Deletes the selected item; with nothing selected the pointer is null and nothing is deleted.
  connect(cmdRemove, &QPushButton::clicked, this, [this] { delete lstSummaries_->currentItem(); });
  connect(cmdCompare, &QPushButton::clicked, this, &CompareWindow::compare);
  connect(cmdCopy, &QPushButton::clicked, this, &CompareWindow::copyTable);
}

void CompareWindow::addSummary() {
  const QString path = dialogs_.openFile(this, QStringLiteral("Fit summaries (*.json)"));
  if (!path.isEmpty()) addSummary(path);
}

// Paths are not checked: the same file can be listed twice.
void CompareWindow::addSummary(const QString& path) { lstSummaries_->addItem(path); }

void CompareWindow::compare() {
  std::vector<std::string> paths;
  for (int i = 0; i < lstSummaries_->count(); ++i) paths.push_back(lstSummaries_->item(i)->text().toStdString());
  const QString folder = session_.applicationFolder();
  // The library path is the application folder joined with KernelLibrary::fileName, beside the
  // application and kernel folders taken from the session.
  const KernelFolders folders{folder.toStdString(), session_.kernelFolder().toStdString(),
                              (folder + u'/' + QString::fromLatin1(KernelLibrary::fileName())).toStdString()};
  std::string text;
  // Preset to non-zero, so only a code of 0 set by the runner shows the text as a plain table.
  int code = 2;
  // When the runner fails, its text is shown as it is, without the prefix.
  if (!runner_.compare(folders, paths, text, code)) {
    txtComparison_->setPlainText(QString::fromStdString(text));
    return;
  }
  txtComparison_->setPlainText(code == 0
                                   ? QString::fromStdString(text)
                                   : QStringLiteral("These fits cannot be compared: ") + QString::fromStdString(text));
}

QString CompareWindow::tableText() const { return txtComparison_->toPlainText(); }

// Copies whatever the box holds, including a failure text.
void CompareWindow::copyTable() { QGuiApplication::clipboard()->setText(tableText()); }

}  // namespace talvorgui
