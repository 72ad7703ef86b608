/*
 * Runs one kernel call on a std::thread and turns the runner's progress handler and the call's end
 * into queued signals on the worker's thread; start, cancel and the destructor coordinate through
 * the running and cancelled flags.
 */
#include "core/kernel_worker.h"

#include <QMetaObject>

namespace talvorgui {

KernelWorker::KernelWorker(KernelRunner& runner, QObject* parent) : QObject(parent), runner_(runner) {
  qRegisterMetaType<talvorgui::KernelProgress>();
  qRegisterMetaType<talvorgui::KernelRunOutcome>();
}

KernelWorker::~KernelWorker() {
  if (running()) cancel();
  wait();
  runner_.setProgressHandler({});
}

bool KernelWorker::start(const KernelFolders& folders, const KernelCall& call) {
  if (running()) return false;
  // Joins a finished thread that has not yet been joined, so thread_ can be assigned again.
  wait();
  call_ = call;
  cancelled_ = false;
  running_ = true;
  runner_.setProgressHandler([this](const KernelProgress& p) {
    // The library drops a request made before its call got under way: ask again.
    if (cancelled_) runner_.cancel();
    QMetaObject::invokeMethod(
        this, [this, p] { emit progress(p); }, Qt::QueuedConnection);
  });
  thread_ = std::thread([this, folders] {
    // call_ is passed by reference, so the levels the kernel writes stay readable through call().
    outcome_ = runner_.run(folders, call_);
    running_ = false;
    QMetaObject::invokeMethod(
        this, [this] { emit finished(outcome_); }, Qt::QueuedConnection);
  });
  return true;
}

void KernelWorker::cancel() {
  if (!running()) return;
  cancelled_ = true;
  runner_.cancel();
}

void KernelWorker::wait() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace talvorgui
