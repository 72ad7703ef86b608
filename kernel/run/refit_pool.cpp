/*
 * Runs count independent jobs, either in a loop on the caller's thread or on worker threads. Each
 * worker owns a state copy and an evaluator and claims job numbers from one atomic counter. One
 * shared command carries the caller's S or Q to every job, and the caller joins every worker
 * before deciding how the pool ended.
 */
#include "kernel/run/refit_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "kernel/base/console.h"
#include "kernel/run/model_evaluator.h"

namespace talvor {
namespace {

// How often the caller's thread asks the callback while the workers refit.
constexpr auto kPollInterval = std::chrono::milliseconds(20);

// What every job's fit sees: continue, or quit after the caller's Q.
class SharedCommand : public IterationCallback {
 public:
  std::atomic<FitCommand> command{FitCommand::kContinue};
  // S is masked to continue here, so a stopped pool lets each fit under way run to its end; only Q
  // ends a fit early.
  FitCommand poll() override { return command.load() == FitCommand::kQuit ? FitCommand::kQuit : FitCommand::kContinue; }
};

// On one thread the caller is asked inside every refit as well as between them.
class RelayedCallback : public IterationCallback {
 public:
  RelayedCallback(IterationCallback* callback, SharedCommand& shared) : callback_(callback), shared_(shared) {}
  FitCommand poll() override {
    // Once a command is latched the caller is not asked again, so a later continue cannot undo an
    // S or Q.
    if (callback_ != nullptr && shared_.command.load() == FitCommand::kContinue) {
      const FitCommand c = callback_->poll();
      if (c != FitCommand::kContinue) shared_.command.store(c);
    }
    return shared_.poll();
  }

 private:
  IterationCallback* callback_;
  SharedCommand& shared_;
};

}  // namespace

RefitPoolEnd runRefitPool(const KernelState& state, int count, int workers, const RefitJob& job,
                          std::vector<char>& done, IterationCallback* callback,
                          const std::function<void(int, int)>& progress) {
  done.assign(static_cast<size_t>(std::max(count, 0)), 0);
  SharedCommand shared;
  std::atomic<int> next{0};
  std::atomic<int> ended{0};
  std::mutex mutex;
  std::condition_variable changed;
  SilentConsole silent;

  const auto work = [&](KernelState& copy, EquilibriumEvaluator& evaluator, IterationCallback& fitCallback) {
    for (;;) {
      if (shared.command.load() != FitCommand::kContinue) return;
      const int k = next.fetch_add(1);
      if (k >= count) return;
      job(k, copy, evaluator, fitCallback, silent);
      // After Q the finished job's result is dropped: it is neither marked done nor counted.
      if (shared.command.load() == FitCommand::kQuit) return;
      {
        // Marked and counted under the mutex the caller checks and waits with, so its wakeup
        // cannot be missed.
        std::lock_guard<std::mutex> lock(mutex);
        done[static_cast<size_t>(k)] = 1;
        ++ended;
      }
      changed.notify_all();
    }
  };

  // At least one thread and never more than the jobs: 8 workers for 3 jobs start 3 threads, and 0
  // jobs run on the caller's thread.
  const int threads = std::clamp(workers, 1, std::max(count, 1));
  if (threads == 1) {
    auto copy = std::make_unique<KernelState>(state);
    EquilibriumEvaluator evaluator(*copy, silent);
    RelayedCallback relay(callback, shared);
    // Asked between refits too, so that a stop takes effect before the next one starts.
    for (;;) {
      relay.poll();
      if (shared.command.load() != FitCommand::kContinue || next.load() >= count) break;
      const int k = next.fetch_add(1);
      job(k, *copy, evaluator, relay, silent);
      if (shared.command.load() == FitCommand::kQuit) break;
      done[static_cast<size_t>(k)] = 1;
      ++ended;
      if (progress) progress(ended.load(), count);
    }
  } else {
    std::vector<std::unique_ptr<KernelState>> copies;
    std::vector<std::unique_ptr<EquilibriumEvaluator>> evaluators;
    for (int t = 0; t < threads; ++t) {
      copies.push_back(std::make_unique<KernelState>(state));
      evaluators.push_back(std::make_unique<EquilibriumEvaluator>(*copies.back(), silent));
    }
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
      pool.emplace_back([&, t] { work(*copies[static_cast<size_t>(t)], *evaluators[static_cast<size_t>(t)], shared); });
    int reported = 0;
    std::unique_lock<std::mutex> lock(mutex);
    while (ended.load() < count) {
      // Wakes on a finished job or after kPollInterval, so the callback is asked about every 20 ms
      // even while every job is long.
      changed.wait_for(lock, kPollInterval);
      // Unlocked while the callback and progress run, so workers can record finished jobs
      // meanwhile.
      lock.unlock();
      if (callback != nullptr && shared.command.load() == FitCommand::kContinue) {
        const FitCommand c = callback->poll();
        if (c != FitCommand::kContinue) shared.command.store(c);
      }
      if (progress && ended.load() != reported) progress(reported = ended.load(), count);
      lock.lock();
      // On S or Q the waiting ends, but the join below still waits for every job under way.
      if (shared.command.load() != FitCommand::kContinue) break;
    }
    lock.unlock();
    for (std::thread& t : pool) t.join();
    if (progress && ended.load() != reported) progress(ended.load(), count);
  }
  const FitCommand c = shared.command.load();
  if (c == FitCommand::kQuit) return RefitPoolEnd::kQuit;
  // Without Q, any job that did not end means a stop: with 10 jobs and 7 ended the pool reports
  // kStopped.
  return ended.load() < count ? RefitPoolEnd::kStopped : RefitPoolEnd::kComplete;
}

}  // namespace talvor
