#pragma once

#include <QObject>
#include <QString>

#include "core/kernel_runner.h"

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace talvorgui {

class KernelWorker;

// How a kernel call ended: the outcome (with the kernel's own status), the call as the kernel
// left it (a scan's levels) and whether Cancel was asked for.
struct ProgressRun {
  KernelRunOutcome outcome;
  KernelCall call;
  bool cancelled = false;
};

// The program's one kernel call at a time, on a worker thread, with a small progress window that
// shows where the fit or the scan has got to and offers Cancel. `start` returns at once; the end
// arrives by `finished`. The program keeps answering meanwhile: EXIT, Cancel and a new load stay
// possible, and a second start is refused while a call runs.
class RunProgress : public QObject {
  Q_OBJECT
 public:
  // `window` is the progress window's parent (it may be null).
  RunProgress(KernelRunner& runner, QWidget* window, QObject* parent = nullptr);
  ~RunProgress() override;

  KernelRunner& runner() { return runner_; }
  bool running() const;
  // Starts `call` in `folders` under `title`; false when a call is still running.
  bool start(const KernelFolders& folders, const KernelCall& call, const QString& title);
  // Asks the running call to stop as the operator's S does; the end still arrives by `finished`.
  void cancel();

 signals:
  // True when a call starts, false just before its `finished`.
  void runningChanged(bool running);
  void finished(const talvorgui::ProgressRun& run);

 private:
  KernelRunner& runner_;
  KernelWorker* worker_ = nullptr;
  QDialog* dialog_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* label_ = nullptr;
  QPushButton* cancel_ = nullptr;
  bool busy_ = false;  // from start until `finished` has been sent
};

// The progress line: "Iteration 3, chi-square 1.234E-02", after "Scan parameter 1: point 4 of
// 21, " during a confidence scan.
QString progressText(const KernelProgress& progress);

}  // namespace talvorgui
