#include "kernel/run/parallel_scan.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "kernel/base/console.h"
#include "kernel/base/fixed_format.h"
#include "kernel/fit/bounds.h"
#include "kernel/run/model_evaluator.h"

namespace talvor {
namespace {

constexpr float kRefitDamping = 0.01f;
// Far beyond any machine's cores: a mistyped TALVOR_THREADS must not start thousands of copies.
constexpr long kMaxWorkerThreads = 256;
// How often the caller's thread asks the callback while it waits for a refit.
constexpr auto kPollInterval = std::chrono::milliseconds(20);

// A refit's console: every line is kept, to be shown on the run's console in grid order. The
// texts follow one another in one string: a refit writes hundreds of lines.
class LineBuffer : public Console {
 public:
  enum class Kind { kLine, kError, kPause };

  void line(std::string_view text) override { add(Kind::kLine, text); }
  void errorLine(std::string_view text) override { add(Kind::kError, text); }
  bool readLine(std::string& text) override {
    text.clear();
    return false;
  }
  bool keyPressed() override { return false; }
  char readKey() override { return 0; }
  void pause() override { add(Kind::kPause, {}); }

  void replay(Console& console) const {
    size_t start = 0;
    for (const Entry& e : entries_) {
      const std::string_view text(texts_.data() + start, e.length);
      start += e.length;
      switch (e.kind) {
        case Kind::kLine:
          console.line(text);
          break;
        case Kind::kError:
          console.errorLine(text);
          break;
        case Kind::kPause:
          console.pause();
          break;
      }
    }
  }

 private:
  struct Entry {
    Kind kind;
    size_t length;
  };

  void add(Kind kind, std::string_view text) {
    entries_.push_back({kind, text.size()});
    texts_ += text;
  }

  std::vector<Entry> entries_;
  std::string texts_;
};

struct GridPoint {
  int interval = 0;
  int index = 0;  // grid value index of count of the interval, from 1
  int count = 0;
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

// Starts one worker thread; false when the system refuses it. TALVOR_THREAD_START_LIMIT, when
// set, makes every start beyond that many fail as a refusing system would, so that the
// fallback can be tried where process limits do not apply.
template <typename Work>
bool startWorker(std::vector<std::thread>& threads, Work work) {
  const char* limit = std::getenv("TALVOR_THREAD_START_LIMIT");
  if (limit != nullptr && *limit != '\0' && threads.size() >= std::strtoul(limit, nullptr, 10)) return false;
  try {
    threads.emplace_back(std::move(work));
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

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
        point.index = static_cast<int>(k) + 1;
        point.count = static_cast<int>(grid.size());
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
    // Every refit's speciation starts from the best fit's, which lies among the grid values,
    // instead of a cold search at every point: the same start whichever thread refits a value.
    bestSpeciation_ = EquilibriumEvaluator::solvedAt(state, scan.best);
  }

  ScanRunEnd run(FitState& fit, ScanProfiles& profiles, Console& console, IterationCallback* callback, int workers);

 private:
  // A worker: its own state and evaluator, grid points taken in order until none is left.
  void work(KernelState& state) {
    LineBuffer unused;
    EquilibriumEvaluator evaluator(state, unused);
    if (bestSpeciation_) evaluator.startFrom(*bestSpeciation_);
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
    // Every refit starts from the best fit with the grid value held: iteration 1, damping 0.01,
    // the held parameter named.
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
  std::unique_ptr<EvaluationCache> bestSpeciation_;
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

// A refit that ended without a usable minimum: its point is recorded in the files, which keep
// every grid value, but not in the profile that the limits are read from.
bool refitFailed(FitEnd end) { return end == FitEnd::kDecompositionFailed || end == FitEnd::kBoundsBlocked; }

ScanRunEnd ScanRunner::run(FitState& fit, ScanProfiles& profiles, Console& console, IterationCallback* callback,
                           int workers) {
  bool threaded = workers > 1 && points_.size() > 1;
  // Each worker's copy of the state is made here, before the recording below changes the
  // parameter values of the run's own.
  std::vector<std::unique_ptr<KernelState>> copies;
  size_t count = threaded ? std::min(static_cast<size_t>(workers), points_.size()) : 1;
  for (size_t t = 0; t < count; ++t) copies.push_back(std::make_unique<KernelState>(state_));
  std::vector<std::thread> threads;
  releasedUpTo_ = count;
  if (threaded) {
    // A system that refuses further threads leaves the scan to those started, or to this one.
    for (size_t t = 0; t < count; ++t) {
      if (!startWorker(threads, [this, &copies, t] { work(*copies[t]); })) break;
    }
    if (threads.empty()) {
      threaded = false;
      count = 1;
      releasedUpTo_ = count;
    }
  }
  LineBuffer unused;
  std::unique_ptr<EquilibriumEvaluator> evaluator =
      threaded ? nullptr : std::make_unique<EquilibriumEvaluator>(*copies[0], unused);
  if (evaluator && bestSpeciation_) evaluator->startFrom(*bestSpeciation_);
  RelayedCallback relay(callback, command_);
  int evaluations = 0;

  ScanRunEnd end = ScanRunEnd::kComplete;
  bool quitShown = false;
  int openInterval = 0;  // interval whose block has points but no closing lines yet
  size_t k = 0;
  for (; k < points_.size(); ++k) {
    const GridPoint& point = points_[k];
    Refit& refit = *refits_[k];
    // Where the scan stands, for the caller's progress report: only this thread moves it.
    scan_.current = point.interval;
    scan_.point = point.index;
    scan_.points = point.count;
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
        quitShown = true;
        break;
      }
      if (!refit.outcome.usable()) {
        end = ScanRunEnd::kFatal;
        break;
      }
      fit = refit.fit;
      evaluations += refit.fit.evaluations;
      state_.parameters.value = refit.value;
      if (refitFailed(refit.outcome.end))
        profiles.recordFailure(point.interval, held, point.value);
      else
        profiles.record(point.interval, held, refit.value[held], refit.fit.chiSquare);
      writeScanPoint(state_, refit.fit, scan_, point.interval);
      openInterval = point.interval;
    }
    const float next = point.value + scan_.interval[point.interval].step;
    console.line(ListLine() << "Current value = " << next << "  Target = " << scan_.interval[point.interval].upper
                            << point.interval);
    if (point.last) {
      closeScanInterval(state_, scan_, point.interval);
      profiles.complete(point.interval);
      openInterval = 0;
    }
    // The refit's lines have been shown: free them, a long scan would hold them all.
    refits_[k].reset();
    if (threaded) release(k + 1 + count);
  }
  // A grid value skipped after a quit ends the scan as the quit, not as a stop.
  if (end == ScanRunEnd::kComplete && command_.command.load() == FitCommand::kQuit) end = ScanRunEnd::kQuit;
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
  if (end == ScanRunEnd::kQuit && !quitShown)
    console.line(ListLine() << "Aborting GLOBAL KERNEL without saving results...");
  if (end == ScanRunEnd::kQuit || end == ScanRunEnd::kFatal) return end;
  if (openInterval != 0) closeScanInterval(state_, scan_, openInterval);
  return end;
}

}  // namespace

ScanRunEnd runConfidenceScan(KernelState& state, FitState& fit, ConfidenceScan& scan, ScanProfiles& profiles,
                             Console& console, IterationCallback* callback, int workers) {
  auto runner = std::make_unique<ScanRunner>(state, fit, scan);
  return runner->run(fit, profiles, console, callback, workers);
}

int workerThreads() {
  const char* setting = std::getenv("TALVOR_THREADS");
  if (setting != nullptr && *setting != '\0') {
    char* end = nullptr;
    const long n = std::strtol(setting, &end, 10);
    if (*end == '\0' && n >= 1) return static_cast<int>(std::min<long>(n, kMaxWorkerThreads));
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

}  // namespace talvor
