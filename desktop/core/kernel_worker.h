#pragma once

#include <QObject>
#include <atomic>
#include <thread>

#include "core/kernel_runner.h"

namespace talvorgui {

// Runs one kernel call through a runner on a thread of its own, so that the window keeps
// drawing and answering while the kernel works. Progress and the end arrive as signals on the
// worker object's thread. The kernel works in the process-wide current folder: a worker is never
// destroyed while its call runs (the destructor cancels and waits).
class KernelWorker : public QObject {
  Q_OBJECT
 public:
  explicit KernelWorker(KernelRunner& runner, QObject* parent = nullptr);
  ~KernelWorker() override;

  // Starts `call` in `folders`; false when a call is still running.
  bool start(const KernelFolders& folders, const KernelCall& call);
  bool running() const { return running_.load(); }
  // Asks the running call to stop as the operator's S does. The end still arrives by `finished`.
  void cancel();
  bool cancelRequested() const { return cancelled_.load(); }
  // Blocks until the call has returned (for the end of the program).
  void wait();
  // The call as the kernel left it (levels of a scan) and the run's outcome, valid once the
  // call has returned (after `finished`, or after `wait`).
  const KernelCall& call() const { return call_; }
  const KernelRunOutcome& outcome() const { return outcome_; }

 signals:
  void progress(const talvorgui::KernelProgress& progress);
  void finished(const talvorgui::KernelRunOutcome& outcome);

 private:
  KernelRunner& runner_;
  KernelCall call_;
  KernelRunOutcome outcome_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> cancelled_{false};
};

}  // namespace talvorgui
