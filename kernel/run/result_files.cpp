/*
 * Builds the curve (tmp), result (res) and graphics index (dis) files of a finished fit as
 * strings. It then replaces all three at once and, only if that succeeds and there is an
 * experiment, rewrites the answer file. Each target is checked for replacement before its text is
 * built, and the first refusal ends the call. Also supplies the run's timestamps and the file
 * names derived from the answer file.
 */
#include "kernel/run/result_files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include "kernel/base/console.h"
#include "kernel/base/file_replacement.h"
#include "kernel/base/fixed_format.h"
#include "kernel/base/run_folder.h"
#include "kernel/model/answer_file_writer.h"
#include "kernel/model/equilibrium_model.h"

namespace talvor {
namespace {

void put(std::ostream& out, const std::string& line) { out << line << '\n'; }

// From yyyymmdd builds dd/mm/yyyy by taking characters 7-8, 5-6 and 1-4.
std::string dateText(const DateTime& t) {
  return t.date.substr(6, 2) + "/" + t.date.substr(4, 2) + "/" + t.date.substr(0, 4);
}

// From hhmmss.sss builds hh:mm:ss followed by the point and the tenths digit: 123456.789 gives
// 12:34:56.7.
std::string timeText(const DateTime& t) {
  return t.time.substr(0, 2) + ":" + t.time.substr(2, 2) + ":" + t.time.substr(4, 2) + t.time.substr(6, 2);
}

// A target that may not be replaced gives the file's own open message, then the reason.
bool openFailed(Console& console, const char* first, const std::string& reason, int error) {
  // Returns false so a caller can return its result directly; the pause comes after all three
  // lines.
  console.errorLine(ListLine() << first);
  console.errorLine(ListLine() << "Error = " << error);
  console.errorLine(ListLine() << reason);
  console.pause();
  return false;
}

// Point numbers span the widest experiment: every experiment gets R lines in the curve file.
void pointRange(const KernelState& state, int& first, int& last) {
  // Starts past any possible point so that the first time-domain curve sets both ends; curves
  // 5..80 and 1..60 give 1..80.
  first = kMaxPoints + 1;
  last = 0;
  for (int e = 1; e <= state.experimentCount; ++e) {
    const ExperimentRecord& ex = state.experiment[e];
    if (!ex.isTimeDomain()) continue;
    const CurveData& c = state.curve[ex.timeDomainIndex];
    first = std::min(first, c.firstPoint);
    last = std::max(last, c.lastPoint);
  }
  // With no time-domain experiment last stays 0 and first becomes 1, so the channel count is 0.
  if (last < first) first = last + 1;
}

// Used only for the zero rows of channels outside an experiment's curve.
std::string channelLine(int i, float y, float f, float scaledResidual, float x) {
  return blanks(6) + formatI(i, 4) + blanks(3) + formatE(y, 12, 6) + blanks(2) + formatE(f, 12, 6) + blanks(4) +
         formatE(scaledResidual, 12, 6) + blanks(2) + formatE(x, 10, 6);
}

void writeResultFile(std::ostream& res, const KernelState& state, const FitState& fit, const RunTimes& times) {
  const ParameterTable& table = state.parameters;
  put(res, " Number of iterations = " + formatI(fit.iteration, 4));
  put(res, ListLine() << "Final chisquare = " << fit.chiSquare);
  put(res, " Answer file = " + formatA(state.answerFileName, kAnswerFileNameWidth));
  put(res, " Analysis begun on:" + dateText(times.begin));
  put(res, " At time: " + timeText(times.begin));
  put(res, " Analysis completed on:" + dateText(times.end));
  put(res, " At time: " + timeText(times.end));
  put(res, ListLine() << "Total degrees of freedom = " << fit.degreesOfFreedom);
  put(res, ListLine() << "Total number of fitting parameters = " << table.count);
  put(res, ListLine() << "Total number of fixed parameters = " << table.fixedCount());
  put(res, ListLine() << "Final fitting parameters are: ");
  for (int e = 1; e <= state.experimentCount; ++e) {
    const ExperimentRecord& ex = state.experiment[e];
    put(res, ListLine() << "Experiment # " << e << " results: ");
    put(res, ListLine() << "Local chisquare = " << fit.localChiSquare[e]);
    // Sum of this experiment's values whose bounds mark them as sas; a non-time-domain experiment
    // reports the remainder to 1 as the dependent one.
    float sas = 0.0f;
    for (int j = 1; j <= kMaxLocalParameters; ++j) {
      const ParameterSlot& slot = ex.slots[j];
      // Unused slots and slots with a blank descriptor print nothing and add nothing to the sum.
      if (slot.logic == 0) continue;
      const Descriptor& descriptor = table.descriptor[slot.descriptor];
      if (descriptor.blank()) continue;
      put(res, " " + formatA(descriptor.text(), kDescriptorWidth) + blanks(5) + "=  " +
                   formatG(table.value[slot.logic], 14, 7));
      if (descriptor.bounds().sas) sas += table.value[slot.logic];
    }
    // Listed sas of 0.3 and 0.5 give a dependent sas of 0.2.
    if (!ex.isTimeDomain()) put(res, ListLine() << "Dependent sas = " << 1.0f - sas);
  }
  if (!state.settings.intensityWeighting) put(res, ListLine() << "sas represent fractional intensities.");
}

}  // namespace

DateTime now() {
  const auto clock = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(clock);
  // Milliseconds since the epoch modulo 1000 are the fraction of the current second, which time_t
  // drops.
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(clock.time_since_epoch()).count() % 1000;
  std::tm local{};
  // localtime_r fills a caller-owned tm, so concurrent calls do not share a buffer.
  localtime_r(&seconds, &local);
  char date[32], time[32];
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
  std::snprintf(date, sizeof date, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  std::snprintf(time, sizeof time, "%02d%02d%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(millis));
  return DateTime{date, time};
}

std::string DerivedFileName(const std::string& answerFileName, const std::string& extension, Console& console) {
  const std::string name = formatA(answerFileName, kAnswerFileNameWidth);
  // The point that counts is the file's own, not one of a folder such as ../ before it, so that
  // the results of ../a.ans are ../a.tmp and so on, beside their answer file.
  const size_t slash = name.find_last_of('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // The first point after the last slash counts, so a.b.ans gives a.tmp.
  const size_t point = name.find('.', nameStart);
  if (point != std::string::npos) return name.substr(0, point + 1) + extension;
  console.line(ListLine() << "No extension given in the filename.");
  // Without a point the name is cut at its first blank after the slash; with no blank, npos keeps
  // it whole before the point and extension are added.
  const size_t blank = name.find(' ', nameStart);
  return name.substr(0, blank) + "." + extension;
}

bool writeResults(KernelState& state, const FitState& fit, const RunTimes& times, Console& console) {
  int first = 1, last = 0;
  pointRange(state, first, last);
  // Rows per experiment in the curve file; 0 when no experiment is time-domain.
  const int channels = last - first + 1;

  // Every file is built whole in memory and replaces its old version only when complete, so a
  // failure leaves the previous results as they were.
  const std::string tmpName = DerivedFileName(state.answerFileName, "tmp", console);
  // Set by replacementRefusal to the number shown as Error = when a target cannot be replaced.
  int refused = 0;
  std::string refusal = replacementRefusal(inRunFolder(state.folder, tmpName), refused);
  if (!refusal.empty()) return openFailed(console, "Error in opening *.tmp file.", refusal, refused);
  std::ostringstream tmp;
  put(tmp, " Number of iterations = " + formatI(fit.iteration, 4));
  put(tmp, " " + formatA(state.answerFileName, kAnswerFileNameWidth) +
               "  Number of channels per exp. = " + formatI(channels, 5));
  // The column header appears only when the last experiment is time-domain.
  if (state.experimentCount > 0 && state.experiment[state.experimentCount].isTimeDomain()) {
    put(tmp, ListLine() << std::string(63, '*'));
    put(tmp, ListLine() << "channel #      exp. data   fit      residuals          lamp");
    put(tmp, ListLine() << std::string(63, '*'));
  }

  const std::string resName = DerivedFileName(state.answerFileName, "res", console);
  refusal = replacementRefusal(inRunFolder(state.folder, resName), refused);
  if (!refusal.empty()) return openFailed(console, "Error in opening result file in auto-mode.", refusal, refused);
  std::ostringstream res;
  writeResultFile(res, state, fit, times);

  const std::string disName = DerivedFileName(state.answerFileName, "dis", console);
  refusal = replacementRefusal(inRunFolder(state.folder, disName), refused);
  if (!refusal.empty()) {
    console.errorLine(ListLine() << "Error in creating graphics index file " << disName << ".");
    console.errorLine(ListLine() << "Error = " << refused);
    console.errorLine(ListLine() << refusal);
    return false;
  }
  std::ostringstream dis;
  EvaluationResult evaluation;
  for (int e = 1; e <= state.experimentCount; ++e) {
    const ExperimentRecord& ex = state.experiment[e];
    put(dis, " Experiment # = " + formatI(e, 3));
    console.line(ListLine() << "Saving graphics file # " << e);
    // Cleared for each experiment so values left from an earlier one never reach its rows.
    evaluation.model.fill(0.0f);
    // A failed evaluation ends the call before anything on disk is replaced.
    if (ex.isEquilibrium() && !EvaluateExperiment(state, e, state.parameters.value, evaluation, console)) return false;
    // Every experiment gets its separator in the curve file; only time-domain ones then add rows.
    put(tmp, " " + std::string("          --------------Experiment ") + formatI(e, 3) + " ------------");
    if (!ex.isTimeDomain()) continue;
    const CurveData& curve = state.curve[ex.timeDomainIndex];
    // Each time-domain experiment writes the same first..last rows; channels outside its own curve
    // get a zero row, so rows line up across experiments.
    for (int i = first; i <= last; ++i) {
      if (i < curve.firstPoint || i > curve.lastPoint) {
        put(tmp, channelLine(0, 0.0f, 0.0f, 0.0f, 0.0f));
        continue;
      }
      const DataPoint& pt = curve.points[i];
      const float f = evaluation.model[i];
      // Where the data are zero or negative the residual is written as 0.
      const float residual = pt.y <= 0.0f ? 0.0f : pt.y - f;
      put(tmp, formatE(pt.x, 10, 4) + blanks(3) + formatE(pt.y, 12, 6) + blanks(2) + formatE(f, 12, 6) + blanks(4) +
                   formatF(residual, 12, 6) + blanks(2) + formatF(pt.x, 12, 6));
    }
  }
  // The curve, result and graphics index files describe one fit: they replace the previous
  // three together or not at all, and only then is the answer file rewritten with the values.
  FileSetError error;
  // Kept to tell a graphics index failure from a curve or result file failure.
  const std::string disPath = inRunFolder(state.folder, disName);
  if (!replaceFiles({{inRunFolder(state.folder, tmpName), tmp.str()},
                     {inRunFolder(state.folder, resName), res.str()},
                     {disPath, dis.str()}},
                    Durability::kRegenerable, error)) {
    // A graphics index failure prints its messages without the pause the other failures give.
    if (error.path == disPath) {
      console.errorLine(ListLine() << "Error in creating graphics index file " << disName << ".");
      console.errorLine(ListLine() << error.message);
      return false;
    }
    console.errorLine(ListLine() << "Error on writing out graphics file. ");
    console.errorLine(ListLine() << "Error #= " << error.number);
    console.errorLine(ListLine() << error.message);
    console.errorLine(ListLine() << "Probably out of disk space.");
    console.pause();
    return false;
  }
  // An answer file that held no experiment is not worth a rewrite: keep the user's text.
  std::string answerError;
  // A failed answer-file rewrite is only reported: the result files are already in place and the
  // call still succeeds.
  if (state.experimentCount > 0 && !writeAnswerFile(state, inRunFolder(state.folder, state.answerFileName), answerError))
    console.errorLine(ListLine() << answerError);
  return true;
}

}  // namespace talvor
