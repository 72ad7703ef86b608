#include "kernel/run/parallel_scan.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kernel/base/console.h"
#include "kernel/base/fixed_format.h"
#include "kernel/fit/bounds.h"
#include "kernel/run/model_evaluator.h"

namespace talvor {
namespace {

constexpr float kRefitDamping = 0.01f;
// How often the caller's thread asks the callback while it waits for a refit.
constexpr auto kPollInterval = std::chrono::milliseconds(20);

// A refit's console: every line is kept, to be shown on the run's console in grid order.
class LineBuffer : public Console {
 public:
  enum class Kind { kLine, kError, kPause };
  struct Entry {
    Kind kind;
    std::string text;
  };
  std::vector<Entry> entries;

  void line(std::string_view text) override { entries.push_back({Kind::kLine, std::string(text)}); }
  void errorLine(std::string_view text) override { entries.push_back({Kind::kError, std::string(text)}); }
  bool readLine(std::string& text) override {
    text.clear();
    return false;
  }
  bool keyPressed() override { return false; }
  char readKey() override { return 0; }
  void pause() override { entries.push_back({Kind::kPause, {}}); }

  void replay(Console& console) const {
    for (const Entry& e : entries) {
      switch (e.kind) {
        case Kind::kLine:
          console.line(e.text);
          break;
        case Kind::kError:
          console.errorLine(e.text);
          break;
        case Kind::kPause:
          console.pause();
          break;
      }
    }
  }
};

struct GridPoint {
  int interval = 0;
  float value = 0.0f;
  bool last = false;     // the interval's last grid value
  bool outside = false;  // violates its parameter's bounds: not refitted
};

struct Refit {
  bool done = false;
  bool skipped = false;  // never started: the scan was stopped before it
  FitOutcome outcome;
  FitState fit;
  ParameterVector value{};
  LineBuffer console;
};

// The command every refit's fit sees, set from the caller's thread.
class SharedCommand : public IterationCallback {
 public:
  std::atomic<FitCommand> command{FitCommand::kContinue};
  FitCommand poll() override { return command.load(); }
};

class ScanRunner {
 public:
  ScanRunner(KernelState& state, const FitState& fit, ConfidenceScan& scan)
      : state_(state), scan_(scan), startFit_(fit), startBoundsP2_(state.boundsP2) {
    for (int i = 1; i <= scan.count; ++i) {
      const std::vector<float> grid = scanGrid(scan.interval[i]);
      for (size_t k = 0; k < grid.size(); ++k) {
        GridPoint point;
        point.interval = i;
        point.value = grid[k];
        point.last = k + 1 == grid.size();
        ParameterVector p = scan.best;
        p[scan.interval[i].logic] = point.value;
        int logic = 0;
        point.outside = firstOutOfBounds(state, p, logic);
        points_.push_back(point);
      }
    }
    refits_.resize(points_.size());
    for (auto& r : refits_) r = std::make_unique<Refit>();
  }

  ScanRunEnd run(FitState& fit, ScanProfiles& profiles, Console& console, IterationCallback* callback, int workers);

 private:
  // A worker: its own state and evaluator, grid points taken in order until none is left.
  void work(KernelState& state) {
    LineBuffer unused;
    EquilibriumEvaluator evaluator(state, unused);
    for (;;) {
      const size_t k = next_.fetch_add(1);
      if (k >= points_.size()) return;
      Refit& refit = *refits_[k];
      {
        // A grid value starts only once the one `workers` places before it has been recorded,
        // the caller having been asked about a stop in between: a stop then leaves at most the
        // refits under way to finish, whatever the threads' timing.
        std::unique_lock<std::mutex> lock(mutex_);
        released_.wait(lock, [&] { return k < releasedUpTo_ || command_.command.load() != FitCommand::kContinue; });
      }
      if (command_.command.load() != FitCommand::kContinue)
        refit.skipped = true;
      else if (!points_[k].outside)
        refitPoint(k, state, evaluator, command_);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        refit.done = true;
      }
      done_.notify_all();
    }
  }

  void refitPoint(size_t k, KernelState& state, EquilibriumEvaluator& evaluator, IterationCallback& callback) {
    Refit& refit = *refits_[k];
    const GridPoint& point = points_[k];
    const int held = scan_.interval[point.interval].logic;
    // Every refit starts where the record step leaves the one-at-a-time scan: the best fit,
    // the grid value, iteration 1, damping 0.01, the held parameter named.
    state.parameters.value = scan_.best;
    state.parameters.value[held] = point.value;
    state.boundsP2 = startBoundsP2_;
    refit.fit = startFit_;
    refit.fit.iteration = 1;
    refit.fit.flamde = kRefitDamping;
    refit.fit.heldLogic = held;
    refit.fit.evaluations = 0;
    evaluator.setConsole(refit.console);
    refit.outcome = Fit(state, refit.fit, evaluator, refit.console, &callback);
    evaluator.reportUnconverged(refit.console);
    refit.value = state.parameters.value;
  }

  // Asks the caller's callback, and passes a stop on to the workers.
  void ask(IterationCallback* callback) {
    if (callback == nullptr || command_.command.load() != FitCommand::kContinue) return;
    const FitCommand c = callback->poll();
    if (c == FitCommand::kContinue) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      command_.command.store(c);
    }
    released_.notify_all();
  }

  // Lets grid values up to `count` - 1 start.
  void release(size_t count) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      releasedUpTo_ = count;
    }
    released_.notify_all();
  }

  // Waits for refit k, asking the caller's callback before and while it waits.
  void await(size_t k, IterationCallback* callback) {
    ask(callback);
    std::unique_lock<std::mutex> lock(mutex_);
    while (!refits_[k]->done) {
      done_.wait_for(lock, kPollInterval);
      lock.unlock();
      ask(callback);
      lock.lock();
    }
  }

  KernelState& state_;
  ConfidenceScan& scan_;
  const FitState startFit_;
  const float startBoundsP2_;
  std::vector<GridPoint> points_;
  std::vector<std::unique_ptr<Refit>> refits_;
  std::atomic<size_t> next_{0};
  std::mutex mutex_;
  std::condition_variable done_;
  std::condition_variable released_;
  size_t releasedUpTo_ = 0;
  SharedCommand command_;
};

// On one thread the callback is asked between grid values as well as inside every refit.
class RelayedCallback : public IterationCallback {
 public:
  RelayedCallback(IterationCallback* callback, SharedCommand& shared) : callback_(callback), shared_(shared) {}
  FitCommand poll() override {
    if (callback_ != nullptr && shared_.command.load() == FitCommand::kContinue) {
      const FitCommand c = callback_->poll();
      if (c != FitCommand::kContinue) shared_.command.store(c);
    }
    return shared_.command.load();
  }

 private:
  IterationCallback* callback_;
  SharedCommand& shared_;
};

ScanRunEnd ScanRunner::run(FitState& fit, ScanProfiles& profiles, Console& console, IterationCallback* callback,
                           int workers) {
  const bool threaded = workers > 1 && points_.size() > 1;
  // Each worker's copy of the state is made here, before the recording below changes the
  // parameter values of the run's own.
  std::vector<std::unique_ptr<KernelState>> copies;
  const size_t count = threaded ? std::min(static_cast<size_t>(workers), points_.size()) : 1;
  for (size_t t = 0; t < count; ++t) copies.push_back(std::make_unique<KernelState>(state_));
  std::vector<std::thread> threads;
  releasedUpTo_ = count;
  if (threaded)
    for (size_t t = 0; t < count; ++t) threads.emplace_back([this, &copies, t] { work(*copies[t]); });
  LineBuffer unused;
  std::unique_ptr<EquilibriumEvaluator> evaluator =
      threaded ? nullptr : std::make_unique<EquilibriumEvaluator>(*copies[0], unused);
  RelayedCallback relay(callback, command_);
  int evaluations = 0;

  ScanRunEnd end = ScanRunEnd::kComplete;
  int openInterval = 0;  // interval whose block has points but no closing lines yet
  size_t k = 0;
  for (; k < points_.size(); ++k) {
    const GridPoint& point = points_[k];
    Refit& refit = *refits_[k];
    if (!threaded) {
      // A worker's work on the caller's thread, the caller's command asked between grid values
      // and inside every refit.
      if (relay.poll() != FitCommand::kContinue)
        refit.skipped = true;
      else if (!point.outside)
        refitPoint(k, *copies[0], *evaluator, relay);
      refit.done = true;
    } else {
      await(k, callback);
    }
    if (refit.skipped) break;
    const int held = scan_.interval[point.interval].logic;
    if (point.outside) {
      console.line(ListLine() << "Grid value" << point.value << " of parameter logic #" << held
                              << " is outside its bounds: left out of the scan.");
    } else {
      refit.console.replay(console);
      if (refit.outcome.end == FitEnd::kQuit) {
        end = ScanRunEnd::kQuit;
        break;
      }
      if (!refit.outcome.usable()) {
        end = ScanRunEnd::kFatal;
        break;
      }
      fit = refit.fit;
      evaluations += refit.fit.evaluations;
      state_.parameters.value = refit.value;
      profiles.record(point.interval, held, refit.value[held], refit.fit.chiSquare);
      writeScanPoint(state_, refit.fit, scan_, point.interval);
      openInterval = point.interval;
    }
    const float next = point.value + scan_.interval[point.interval].step;
    console.line(ListLine() << "Current value = " << next << "  Target = " << scan_.interval[point.interval].upper
                            << point.interval);
    if (point.last) {
      closeScanInterval(state_, scan_, point.interval);
      openInterval = 0;
    }
    // The refit's lines have been shown: free them, a long scan would hold them all.
    refits_[k].reset();
    if (threaded) release(k + 1 + count);
  }
  // Workers still refitting after a quit or a fatal end stop at their next poll.
  if (end != ScanRunEnd::kComplete) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      command_.command.store(FitCommand::kQuit);
    }
    released_.notify_all();
  }
  for (std::thread& t : threads) t.join();
  fit.evaluations = evaluations;
  if (end == ScanRunEnd::kComplete && k < points_.size()) end = ScanRunEnd::kStopped;

  state_.parameters.value = scan_.best;
  fit.heldLogic = 0;
  if (end == ScanRunEnd::kQuit || end == ScanRunEnd::kFatal) {
    scan_.confidence.close();
    scan_.covariance.close();
    return end;
  }
  if (openInterval != 0) closeScanInterval(state_, scan_, openInterval);
  if (end == ScanRunEnd::kStopped) console.line(ListLine() << "Confidence interval analysis stopped on request.");
  finishScan(scan_, console);
  return end;
}

}  // namespace

ScanRunEnd runConfidenceScan(KernelState& state, FitState& fit, ConfidenceScan& scan, ScanProfiles& profiles,
                             Console& console, IterationCallback* callback, int workers) {
  auto runner = std::make_unique<ScanRunner>(state, fit, scan);
  return runner->run(fit, profiles, console, callback, workers);
}

int scanWorkers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

}  // namespace talvor
