#include "project/run_progress.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/kernel_worker.h"

namespace talvorgui {

namespace {

// Esc and the title bar's close control cancel too; the window stays until the kernel returns.
class RunDialog : public QDialog {
 public:
  using QDialog::QDialog;
  std::function<void()> onCancel;

 protected:
  void reject() override {
    if (onCancel) onCancel();
  }
};

}  // namespace

QString progressText(const KernelProgress& progress) {
  QString text;
  if (progress.refits > 0)
    return QStringLiteral("Refits after the fit: %1 of %2 ended").arg(progress.refit).arg(progress.refits);
  if (progress.scanParameter > 0)
    text = QStringLiteral("Scan parameter %1: point %2 of %3, ")
               .arg(progress.scanParameter)
               .arg(progress.scanPoint)
               .arg(progress.scanPoints);
  text += QStringLiteral("Iteration %1, chi-square %2")
              .arg(progress.iteration)
              .arg(QString::number(progress.chiSquare, 'E', 3));
  return text;
}

ProgressRun runWithProgress(QWidget* parent, KernelRunner& runner, const KernelFolders& folders, KernelCall& call,
                            const QString& title) {
  RunDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("frmRunProgress"));
  dialog.setWindowTitle(title);
  dialog.setWindowModality(Qt::ApplicationModal);
  auto* caption = new QLabel(title);
  caption->setObjectName(QStringLiteral("lblRunTitle"));
  auto* label = new QLabel(QStringLiteral("Starting..."));
  label->setObjectName(QStringLiteral("lblRunProgress"));
  label->setMinimumWidth(
      label->fontMetrics().horizontalAdvance(progressText({9999, -1.234e-12, 20, 100, 100}) + QStringLiteral("    ")));
  auto* cancel = new QPushButton(QStringLiteral("Cancel"));
  cancel->setObjectName(QStringLiteral("cmdCancelRun"));
  cancel->setAutoDefault(false);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(caption);
  layout->addWidget(label);
  layout->addWidget(cancel, 0, Qt::AlignRight);

  KernelWorker worker(runner);
  ProgressRun result;
  QEventLoop loop;
  const auto stop = [&] {
    if (!worker.running()) return;
    worker.cancel();
    cancel->setEnabled(false);
    label->setText(QStringLiteral("Stopping after the current step..."));
  };
  dialog.onCancel = stop;
  QObject::connect(cancel, &QPushButton::clicked, &dialog, stop);
  QObject::connect(&worker, &KernelWorker::progress, &dialog, [&](const KernelProgress& p) {
    if (!worker.cancelRequested()) label->setText(progressText(p));
  });
  QObject::connect(&worker, &KernelWorker::finished, &loop, &QEventLoop::quit);
  worker.start(folders, call);
  dialog.show();
  loop.exec();
  // The loop also ends when the program is asked to end (every event loop is told to quit):
  // the run is cancelled then, and the kernel is waited for, since it works in the process's
  // current folder.
  stop();
  worker.wait();
  call = worker.call();
  result.outcome = worker.outcome();
  result.cancelled = worker.cancelRequested();
  dialog.hide();
  return result;
}

}  // namespace talvorgui
