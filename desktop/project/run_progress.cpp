/*
 * Runs one kernel call at a time through a KernelWorker and shows a progress window with a title,
 * a progress line and Cancel. The worker's progress signal rewrites the line until Cancel is asked
 * for; its finished signal clears the busy flag, hides the window and forwards outcome, call and
 * cancel flag as one ProgressRun. The Cancel button, Esc and the close control all go through the
 * same cancel method.
 */
#include "project/run_progress.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

#include "core/kernel_worker.h"

namespace talvorgui {

namespace {

// Esc and the title bar's close control cancel too; the window stays until the kernel returns.
class RunDialog : public QDialog {
 public:
  using QDialog::QDialog;
  // Set by RunProgress to its own cancel.
  std::function<void()> onCancel;

 protected:
  // Not forwarding to QDialog::reject is what keeps the window up after Esc or the close control.
  void reject() override {
    if (onCancel) onCancel();
  }
};

}  // namespace

QString progressText(const KernelProgress& progress) {
  QString text;
  // Refit progress takes precedence over the scan and iteration parts.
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

RunProgress::RunProgress(KernelRunner& runner, QWidget* window, QObject* parent)
    : QObject(parent), runner_(runner), worker_(new KernelWorker(runner, this)) {
  // Registering ProgressRun lets it travel through queued signal connections.
  qRegisterMetaType<talvorgui::ProgressRun>();
  auto* dialog = new RunDialog(window, Qt::Dialog);
  dialog_ = dialog;
  dialog_->setObjectName(QStringLiteral("frmRunProgress"));
  title_ = new QLabel;
  title_->setObjectName(QStringLiteral("lblRunTitle"));
  label_ = new QLabel;
  label_->setObjectName(QStringLiteral("lblRunProgress"));
  // The minimum width is measured on a wide sample line plus padding, so the window does not grow
  // as the numbers change.
  label_->setMinimumWidth(
      label_->fontMetrics().horizontalAdvance(progressText({9999, -1.234e-12, 20, 100, 100}) + QStringLiteral("    ")));
  cancel_ = new QPushButton(QStringLiteral("Cancel"));
  cancel_->setObjectName(QStringLiteral("cmdCancelRun"));
  // Without autoDefault, Enter in the dialog does not press Cancel.
  cancel_->setAutoDefault(false);
  auto* layout = new QVBoxLayout(dialog_);
  layout->addWidget(title_);
  layout->addWidget(label_);
  layout->addWidget(cancel_, 0, Qt::AlignRight);
  dialog->onCancel = [this] { cancel(); };
  connect(cancel_, &QPushButton::clicked, this, &RunProgress::cancel);
  connect(worker_, &KernelWorker::progress, this, [this](const KernelProgress& p) {
    // Progress arriving after Cancel is dropped so the stopping message stays visible.
    if (!worker_->cancelRequested()) label_->setText(progressText(p));
  });
  connect(worker_, &KernelWorker::finished, this, [this] {
    // busy_ drops before the signals go out, so a handler of finished may start the next call.
    busy_ = false;
    dialog_->hide();
    emit runningChanged(false);
    emit finished(ProgressRun{worker_->outcome(), worker_->call(), worker_->cancelRequested()});
  });
}

// The kernel works in the process's current folder: the program never leaves it running.
RunProgress::~RunProgress() {
  // Cancel, then wait, so the worker thread has ended before the worker, a child of this object,
  // is destroyed.
  worker_->cancel();
  worker_->wait();
  // A dialog created without a parent window has no owner but this object.
  if (!dialog_->parent()) delete dialog_;
}

bool RunProgress::running() const { return busy_; }

bool RunProgress::start(const KernelFolders& folders, const KernelCall& call, const QString& title) {
  if (busy_ || !worker_->start(folders, call)) return false;
  busy_ = true;
  dialog_->setWindowTitle(title);
  title_->setText(title);
  label_->setText(QStringLiteral("Starting..."));
  cancel_->setEnabled(true);
  dialog_->show();
  emit runningChanged(true);
  return true;
}

void RunProgress::cancel() {
  // Does nothing when no call runs; the button is disabled so a second press cannot repeat the
  // request.
  if (!worker_->running()) return;
  worker_->cancel();
  cancel_->setEnabled(false);
  label_->setText(QStringLiteral("Stopping after the current step..."));
}

}  // namespace talvorgui
