#include "kernel/run/run_sequence.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>

#include "kernel/base/console.h"
#include "kernel/base/file_replacement.h"
#include "kernel/base/fixed_format.h"
#include "kernel/base/run_folder.h"
#include "kernel/base/kernel_settings.h"
#include "kernel/fit/fit_engine.h"
#include "kernel/model/answer_file_reader.h"
#include "kernel/model/equilibrium_model.h"
#include "kernel/run/confidence_dialogue.h"
#include "kernel/run/confidence_limits.h"
#include "kernel/run/fit_summary.h"
#include "kernel/run/model_curve_file.h"
#include "kernel/run/further_analysis.h"
#include "kernel/run/model_evaluator.h"
#include "kernel/run/parallel_scan.h"
#include "kernel/run/result_files.h"
#include "kernel/run/run_interrupt.h"
#include "kernel/run/simulation.h"

namespace talvor {
namespace {

// A batch line is one plain file name: control characters other than tabs make it unreadable.
bool plainLine(const std::string& line) {
  for (unsigned char c : line)
    if (c < 0x20 && c != '\t') return false;
  return true;
}

}  // namespace

ListResult buildBatchList(AnswerFileList& list, std::ofstream& report, Console& console, bool debugEcho,
                          const std::string& folder) {
  const char* batchName = "batch.glb";
  const std::string batchPath = inRunFolder(folder, batchName);
  if (!std::filesystem::exists(batchPath)) std::ofstream(batchPath).close();
  // A folder opens as a stream on some systems and then reads as empty: only a regular file is a
  // list.
  std::error_code ec;
  const bool regular = std::filesystem::is_regular_file(batchPath, ec);
  std::ifstream batch;
  if (regular) batch.open(batchPath, std::ios::binary);
  if (!regular || !batch) {
    if (!regular) errno = EISDIR;
    console.errorLine(ListLine() << "Error in opening BATCH.GLB file.");
    console.errorLine(ListLine() << "Make sure that file exists in current directory.");
    console.errorLine(ListLine() << "Error = " << errno);
    console.pause();
    return ListResult::kEnd;
  }
  report.open(inRunFolder(folder, "batch.rpt"), std::ios::binary | std::ios::trunc);
  if (!report) {
    console.errorLine(ListLine() << "Error in opening BATCH.RPT file.");
    console.errorLine(ListLine() << "Error = " << errno);
    console.pause();
    return ListResult::kEnd;
  }
  std::string line;
  while (std::getline(batch, line)) {
    stripCarriageReturn(line);
    // A blank line (a trailing one, typically) names no file.
    if (line.substr(0, kAnswerFileNameWidth).find_first_not_of(" \t") == std::string::npos) continue;
    if (!plainLine(line)) {
      console.errorLine(ListLine() << "Error in reading BATCH.GLB file.");
      console.errorLine(ListLine() << "Should have only one simple ASCII filename per line.");
      console.pause();
      return ListResult::kEnd;
    }
    if (list.count == kMaxAnswerFiles) {
      console.errorLine(ListLine() << "Too many answer files in BATCH.GLB file: at most " << kMaxAnswerFiles
                                   << " names are allowed.");
      console.errorLine(ListLine() << "BATCH mode terminating.");
      return ListResult::kEnd;
    }
    list.names[++list.count] = formatA(line, kAnswerFileNameWidth);
  }
  if (list.count == 0) {
    console.errorLine(ListLine() << "Program running in BATCH mode but no filenames specified in BATCH.GLB file.");
    console.errorLine(ListLine() << "BATCH mode terminating.");
    return ListResult::kEnd;
  }
  if (debugEcho) console.line(ListLine() << "Total number of batch files = " << list.count);
  return ListResult::kOk;
}

namespace {

// Step 3.3 checks after the answer file is read; false when the run ends.
bool checkExperiments(const KernelState& state, ReadResult read, Console& console) {
  if (state.otherCount > kMaxOtherExperiments) {
    console.errorLine(ListLine() << "Fatal error: Number of frequency domain experiments = " << state.otherCount
                                 << " exceeds maximum of " << kMaxOtherExperiments);
    return false;
  }
  if (state.timeDomainCount > kMaxTimeDomainExperiments) {
    console.errorLine(ListLine() << "Fatal error: Number of time domain experiments = " << state.timeDomainCount
                                 << " exceeds maximum of " << kMaxTimeDomainExperiments);
    return false;
  }
  bool ok = read == ReadResult::kOk;
  // Only equilibrium experiments have a model; other time-domain types would be fitted to zeros.
  for (int e = 1; ok && e <= state.experimentCount; ++e) {
    const ExperimentRecord& ex = state.experiment[e];
    if (ex.isTimeDomain() && !ex.isEquilibrium()) {
      console.errorLine(ListLine() << "Experiment # " << e << " has data type " << ex.dataType
                                   << ": only TIMEGS experiments can be evaluated.");
      ok = false;
    }
  }
  if (!ok) {
    console.errorLine(ListLine() << "Fatal error reading answer file...");
    console.pause();
  }
  return ok;
}

void completionReport(const KernelState& state, const FitState& fit, Console& console) {
  const std::string stars46(46, '*');
  console.line(ListLine() << stars46);
  console.line("");
  console.line(ListLine() << "ANALYSIS COMPLETE: ");
  console.line("");
  console.line(ListLine() << stars46);
  console.line("");
  console.line(ListLine() << "Final chisquare = " << fit.chiSquare);
  console.line("");
  for (int e = 1; e <= state.experimentCount; ++e) {
    console.line("");
    console.line(ListLine() << "Experiment # = " << e);
    console.line(ListLine() << "Local chisquare = " << fit.localChiSquare[e]);
    console.line(ListLine() << "Local fitting parameters for this experiment are:");
    console.line("");
    const ExperimentRecord& ex = state.experiment[e];
    for (int j = 1; j <= kMaxLocalParameters && ex.slots[j].logic != 0; ++j) {
      const ParameterSlot& slot = ex.slots[j];
      console.line(" " + formatA(state.parameters.descriptor[slot.descriptor].text(), kDescriptorWidth) + blanks(5) +
                   "=  " + formatG(state.parameters.value[slot.logic], 14, 7));
    }
  }
  console.line("");
  console.line(ListLine() << std::string(44, '*'));
  console.line("");
  console.line("");
  console.line(ListLine() << "Saving results in answer file");
}

// Asks whether to scan for confidence intervals; t/T yes, f/F or blank no, anything else again.
bool askConfidence(const KernelState& state, Console& console, const RunRequest& request) {
  if (request.library) return request.mode == 1;
  if (state.settings.automaticMode) return false;
  for (;;) {
    console.line(ListLine() << "Perform confidence interval analysis (t/f)?  (f to quit shell)");
    std::string answer;
    if (!console.readLine(answer)) return false;
    const char c = answer.empty() ? ' ' : answer[0];
    if (c == 't' || c == 'T') return true;
    if (c == 'f' || c == 'F' || c == ' ') return false;
  }
}

// A new analysis makes the limits of an earlier scan wrong: they go before anything is fitted.
void removeScanFiles(const KernelState& state) {
  SilentConsole silent;
  for (const char* extension : {"con", "cov", "lim"}) {
    const std::string name = DerivedFileName(state.answerFileName, extension, silent);
    std::error_code error;
    const std::string path = inRunFolder(state.folder, name);
    if (std::filesystem::is_regular_file(path, error)) std::filesystem::remove(path, error);
  }
}

// Writes the scan's files and its limits as one set, then the summary with the limits.
RunOutcome saveScan(const KernelState& state, const ConfidenceScan& scan, const ScanProfiles& profiles, ScanRunEnd end,
                    FitSummary& summary, Console& console) {
  if (end == ScanRunEnd::kQuit) return RunOutcome::kQuit;
  if (end == ScanRunEnd::kFatal) return RunOutcome::kFailed;
  const bool stopped = end == ScanRunEnd::kStopped;
  std::string lim;
  reportConfidenceLimits(profiles, scan.x67, scan.x98, stopped, summary, console, lim);
  const std::string limName = DerivedFileName(state.answerFileName, "lim", console);
  FileSetError error;
  if (!replaceFiles({{inRunFolder(state.folder, scan.confidenceName), scan.confidence.str()},
                     {inRunFolder(state.folder, scan.covarianceName), scan.covariance.str()},
                     {inRunFolder(state.folder, limName), lim}},
                    Durability::kRegenerable, error)) {
    const std::string names = scan.confidenceName + ", " + scan.covarianceName + " and " + limName;
    console.errorLine(ListLine() << "Error in writing the confidence interval files " << names
                                 << ": none of them was written.");
    console.errorLine(ListLine() << "Error # = " << error.number);
    console.errorLine(ListLine() << error.message);
    return RunOutcome::kFailed;
  }
  finishScan(scan, stopped, console);
  if (summary.written && !writeFitSummary(state, summary, console)) return RunOutcome::kFailed;
  if (profiles.failureCount() > 0) return RunOutcome::kFailed;
  return stopped ? RunOutcome::kStopped : RunOutcome::kComplete;
}

// Everything done for one answer file, from reading to the batch report line. True when the
// next answer file is to be run.
bool runAnswerFile(KernelState& state, int k, std::ofstream& report, Console& console, const RunRequest& request,
                   RunOutcome& outcome) {
  const KernelSettings& settings = state.settings;
  outcome = RunOutcome::kFailed;
  FitState fit;
  fit.flamde = settings.initialFlamde;
  if (settings.performTrace) {
    console.line(ListLine() << "Reading in answer file:");
    console.line(" " + formatA(state.answerFileName, kAnswerFileNameWidth));
  }
  const ReadResult read = readAnswerFile(state, console);
  if (read == ReadResult::kStopped) return false;
  if (!checkExperiments(state, read, console)) return false;
  // Every experiment meets its model file once here; the fit and the simulation then only
  // compute.
  for (int e = 1; e <= state.experimentCount; ++e)
    if (state.experiment[e].isEquilibrium() && !PrepareExperiment(state, e, console)) return false;

  if (settings.automaticMode) {
    console.line(ListLine() << "Entering global KERNEL...");
    console.line(ListLine() << "Please wait for analysis to complete...");
  } else {
    console.line(ListLine() << "        GLOBAL ANALYSIS PROCEEDING...   ");
  }
  RunTimes times;
  times.begin = now();

  // The operator's keys and, behind the library, the caller's stop request and progress report.
  RunInterrupt interrupt(console, request.monitor, state, fit);
  if (settings.performSimulation) {
    SimulationNoise noise;
    const bool simulated = Simulate(state, noise, console, request, &interrupt);
    if (simulated) writeModelCurveFile(state, readElementNames(inRunFolder(state.folder, state.answerFileName)), console);
    if (!simulated)
      outcome = interrupt.quitKeySeen() ? RunOutcome::kQuit : RunOutcome::kFailed;
    else
      outcome = interrupt.stopped() || interrupt.stopKeySeen() ? RunOutcome::kStopped : RunOutcome::kComplete;
    return false;
  }

  removeScanFiles(state);
  EquilibriumEvaluator evaluator(state, console);
  auto scan = std::make_unique<ConfidenceScan>();
  auto summary = std::make_unique<FitSummary>();
  auto profiles = std::make_unique<ScanProfiles>();
  const ParameterVector start = state.parameters.value;
  const FitOutcome fitted = Fit(state, fit, evaluator, console, &interrupt);
  evaluator.reportUnconverged(console);
  if (fitted.end == FitEnd::kQuit) outcome = RunOutcome::kQuit;
  if (!fitted.usable()) return false;
  times.end = now();
  if (!settings.automaticMode) completionReport(state, fit, console);
  const auto elementNames = readElementNames(inRunFolder(state.folder, state.answerFileName));
  if (!writeResults(state, fit, times, console)) return false;
  writeModelCurveFile(state, elementNames, console);
  // Fit summary beside the result files; its covariance needs the model, like the fit.
  if (!buildFitSummary(state, fit, fitted.end, evaluator, console, *summary)) return false;
  writeFitSummary(state, *summary, console);
  const RunOutcome fitOutcome = fitted.end == FitEnd::kStoppedByUser ? RunOutcome::kStopped : RunOutcome::kComplete;
  // Beyond the fit the confidence question is not asked; stopped in the fit, nothing further
  // starts.
  const bool further = request.monteCarlo.samples > 0 || request.multistart.starts > 0;
  if (further && !interrupt.stopped() &&
      !runFurtherAnalysis(state, fit, start, *summary, evaluator, times, console, request, interrupt))
    return false;
  // Stopped in the fit before a scan: the results are saved and the scan does not start.
  if (!further && !interrupt.stopped() && askConfidence(state, console, request)) {
    const std::string con = DerivedFileName(state.answerFileName, "con", console);
    const std::string cov = DerivedFileName(state.answerFileName, "cov", console);
    if (!RIGINTInput(state, fit, *scan, con, cov, console, request)) return false;
    if (request.levels != nullptr) fillLevels(*scan, state.experimentCount, request.levels);
    interrupt.followScan(scan.get());
    // The refits at the grid values are independent: one per worker thread at a time.
    const ScanRunEnd end = runConfidenceScan(state, fit, *scan, *profiles, console, &interrupt, workerThreads());
    interrupt.followScan(nullptr);
    outcome = saveScan(state, *scan, *profiles, end, *summary, console);
    return false;
  }
  outcome = fitOutcome;

  console.line(ListLine() << "Batch run # " << k << " completed.");
  if (settings.automaticMode && report.is_open())
    report << " Global chisquare answer file: " << formatA(state.answerFileName, kAnswerFileNameWidth) << " = "
           << formatE(fit.chiSquare, 11, 5) << "\n";
  return true;
}

}  // namespace

namespace {

RunOutcome runSequence(Console& console, const RunRequest& request) {
  // Temporary files of a run killed while it replaced a file are of no use to anyone.
  removeStaleTemporaries(request.folder.empty() ? std::string(".") : request.folder);
  auto state = std::make_unique<KernelState>();
  state->folder = request.folder;
  if (!readSettings(inRunFolder(state->folder, "global.tbl").c_str(), state->settings, console)) return RunOutcome::kFailed;
  KernelSettings& settings = state->settings;
  if (settings.performSimulation) settings.automaticMode = false;

  AnswerFileList list;
  std::ofstream report;
  if (settings.automaticMode && !request.library) {
    if (buildBatchList(list, report, console, settings.debugEcho, state->folder) == ListResult::kEnd) return RunOutcome::kFailed;
  } else {
    // The library always analyses t.ans, so the desktop program's quiet mode is not a batch.
    console.line(ListLine() << "Answer file to be used: t.ans");
    list.names[1] = formatA("t.ans", kAnswerFileNameWidth);
    list.count = 1;
  }

  // A batch goes on after a fit stopped with S; its outcome then says so.
  const bool batch = settings.automaticMode && !request.library;
  bool stopped = false;
  for (int k = 1; k <= list.count; ++k) {
    state->answerFileName = std::string(trimmedRight(list.names[k]));
    // A misspelt name in the list must cost its own entry only, not an empty file fitted to zero.
    if (batch && !std::filesystem::exists(inRunFolder(state->folder, state->answerFileName))) {
      console.errorLine(ListLine() << "Answer file " << state->answerFileName
                                   << " of BATCH.GLB does not exist: skipped.");
      report << " Missing answer file:          " << formatA(list.names[k], kAnswerFileNameWidth) << "\n";
      continue;
    }
    RunOutcome outcome = RunOutcome::kFailed;
    const bool next = runAnswerFile(*state, k, report, console, request, outcome);
    stopped = stopped || outcome == RunOutcome::kStopped;
    if (!next) return outcome == RunOutcome::kComplete && stopped ? RunOutcome::kStopped : outcome;
  }
  console.line(ListLine() << "Return from global KERNEL. You can close this window now");
  return stopped ? RunOutcome::kStopped : RunOutcome::kComplete;
}

}  // namespace

RunOutcome RunSequence(Console& console, const RunRequest& request) {
  const RunOutcome outcome = runSequence(console, request);
  // Every way out, fatal ones included, shows the lines still held back.
  console.flush();
  return outcome;
}

}  // namespace talvor
