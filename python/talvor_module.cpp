// The compiled part of the Python module `talvor`: the kernel's own reader, writer and run
// sequence on a folder given by path. The pure-Python layer (talvor/*.py) copies projects into
// scratch folders, builds the run requests and reads the result files; nothing here keeps state
// between calls, so each call builds its run state fresh.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kernel/base/console.h"
#include "kernel/base/run_folder.h"
#include "kernel/model/answer_file_reader.h"
#include "kernel/model/answer_file_writer.h"
#include "kernel/model/kernel_data.h"
#include "kernel/run/kernel_settings.h"
#include "kernel/run/run_monitor.h"
#include "kernel/run/run_request.h"
#include "kernel/run/run_sequence.h"

namespace py = pybind11;

namespace talvor {
namespace {

// Nobody answers a module call at a keyboard: input never comes and nothing waits. The lines are
// kept for the caller, the error lines apart as well.
class CollectingConsole : public Console {
 public:
  void line(std::string_view text) override { lines.emplace_back(text); }
  void errorLine(std::string_view text) override {
    lines.emplace_back(text);
    errors.emplace_back(text);
  }
  bool readLine(std::string&) override { return false; }
  bool keyPressed() override { return false; }
  char readKey() override { return 0; }
  void pause() override {}

  std::vector<std::string> lines;
  std::vector<std::string> errors;
};

// Progress goes to the caller's Python function; the run stops as the operator's S stops it when
// that function raises or when the interpreter has a signal to deliver (a notebook's interrupt).
// The kernel runs without the GIL, so each visit to Python takes it for its length.
class PythonMonitor : public RunMonitor {
 public:
  explicit PythonMonitor(py::object callback) : callback_(std::move(callback)) {}

  void progress(const RunProgress& p) override {
    if (pending_ || callback_.is_none()) return;
    py::gil_scoped_acquire gil;
    try {
      py::dict report;
      report["iteration"] = p.iteration;
      report["chisquare"] = p.chiSquare;
      report["scan_parameter"] = p.scanParameter;
      report["scan_point"] = p.scanPoint;
      report["scan_points"] = p.scanPoints;
      callback_(report);
    } catch (...) {
      pending_ = std::current_exception();
    }
  }

  bool stopRequested() override {
    if (pending_) return true;
    // Taking the GIL may wait for another Python thread's turn: a tenth of a second between
    // looks keeps an interrupt prompt without slowing the fit beside a busy notebook.
    const auto now = std::chrono::steady_clock::now();
    if (now - lastLook_ < std::chrono::milliseconds(100)) return false;
    lastLook_ = now;
    py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() != 0) {
      try {
        throw py::error_already_set();
      } catch (...) {
        pending_ = std::current_exception();
      }
    }
    return static_cast<bool>(pending_);
  }

  // Raises, with the GIL held, what the callback or a signal raised during the run.
  void raisePending() {
    if (pending_) std::rethrow_exception(pending_);
  }

 private:
  py::object callback_;
  std::exception_ptr pending_;
  std::chrono::steady_clock::time_point lastLook_ = std::chrono::steady_clock::now();
};

py::dict consoleText(const CollectingConsole& console) {
  py::dict out;
  out["lines"] = console.lines;
  out["errors"] = console.errors;
  return out;
}

// Reads the answer file `answer` of `folder` with the kernel's reader (its data files too) and
// returns its experiments and parameters; "errors" holds the kernel's messages when it failed.
std::unique_ptr<KernelState> readProjectState(const std::string& folder, const std::string& answer,
                                              CollectingConsole& console, bool& ok) {
  auto state = std::make_unique<KernelState>();
  state->folder = folder;
  state->answerFileName = answer;
  state->settings.automaticMode = true;
  ok = readAnswerFile(*state, console) == ReadResult::kOk;
  return state;
}

py::dict readProject(const std::string& folder, const std::string& answer) {
  CollectingConsole console;
  bool ok = false;
  std::unique_ptr<KernelState> state;
  {
    py::gil_scoped_release release;
    state = readProjectState(folder, answer, console, ok);
  }
  py::dict out = consoleText(console);
  out["ok"] = ok;
  py::list experiments;
  for (int e = 1; e <= state->experimentCount && e <= kMaxExperiments; ++e) {
    const ExperimentRecord& ex = state->experiment[e];
    py::dict item;
    item["experiment"] = e;
    item["data_file"] = ex.dataFileName;
    item["data_type"] = ex.dataType;
    py::list slots;
    for (int j = 1; j <= ex.slotCount(); ++j) slots.append(py::make_tuple(ex.slots[j].logic, ex.slots[j].descriptor));
    item["slots"] = slots;
    std::vector<double> x, y, sd;
    if (ok && ex.timeDomainIndex >= 1 && ex.timeDomainIndex <= kMaxTimeDomainExperiments) {
      const CurveData& curve = state->curve[ex.timeDomainIndex];
      for (int i = curve.firstPoint; i <= curve.lastPoint; ++i) {
        x.push_back(curve.points[i].x);
        y.push_back(curve.points[i].y);
        sd.push_back(1.0 / std::sqrt(static_cast<double>(curve.points[i].w)));
      }
      item["first_point"] = curve.firstPoint;
    }
    item["x"] = x;
    item["y"] = y;
    item["sd"] = sd;
    experiments.append(item);
  }
  out["experiments"] = experiments;
  py::list descriptors;
  py::list values;
  for (int l = 0; l <= state->parameters.count && l <= kMaxParameters; ++l) values.append(state->parameters.value[l]);
  for (int d = 0; d <= kMaxDescriptors; ++d) descriptors.append(state->parameters.descriptor[d]);
  out["values"] = values;
  out["descriptors"] = descriptors;
  return out;
}

// Rewrites the answer file with new start values and fixed marks, by the kernel's writer.
// `descriptors` maps descriptor numbers to their new 30-character texts.
py::dict writeProject(const std::string& folder, const std::string& answer, const std::map<int, double>& values,
                      const std::map<int, std::string>& descriptors) {
  CollectingConsole console;
  bool ok = false;
  py::gil_scoped_release release;
  auto state = readProjectState(folder, answer, console, ok);
  if (ok) {
    for (const auto& [logic, value] : values)
      if (logic >= 1 && logic <= kMaxParameters) state->parameters.value[logic] = static_cast<float>(value);
    for (const auto& [d, text] : descriptors)
      if (d >= 1 && d <= kMaxDescriptors) state->parameters.descriptor[d] = text;
    std::string error;
    ok = writeAnswerFile(*state, inRunFolder(folder, answer), error);
    if (!ok) console.errorLine(error);
  }
  py::gil_scoped_acquire gil;
  py::dict out = consoleText(console);
  out["ok"] = ok;
  return out;
}

py::dict readSettingsTable(const std::string& path) {
  CollectingConsole console;
  KernelSettings settings;
  const bool ok = readSettings(path.c_str(), settings, console);
  py::dict out = consoleText(console);
  out["ok"] = ok;
  out["simulation"] = settings.performSimulation;
  out["automatic"] = settings.automaticMode;
  return out;
}

// One run of the kernel on `folder`, which must hold global.tbl and t.ans. `scans` lists
// (logic, lower, upper, step) for a confidence scan; empty for a fit or a simulation.
py::dict run(const std::string& folder, int seed, double noise,
             const std::vector<std::tuple<int, double, double, double>>& scans, py::object progress) {
  RunRequest request;
  request.library = true;
  request.folder = folder;
  request.seed = seed;
  request.noiseLevel = noise;
  if (!scans.empty()) {
    if (scans.size() > static_cast<size_t>(kMaxScanParameters))
      throw py::value_error("at most " + std::to_string(kMaxScanParameters) + " parameters can be scanned at once");
    request.mode = 1;
    request.scanCount = static_cast<int32_t>(scans.size());
    for (size_t i = 0; i < scans.size(); ++i) {
      const auto& [logic, lower, upper, step] = scans[i];
      request.scanLogic[i + 1] = logic;
      request.scanRange[i + 1] = {lower, upper, step};
    }
  }
  PythonMonitor monitor(std::move(progress));
  request.monitor = &monitor;
  CollectingConsole console;
  {
    py::gil_scoped_release release;
    RunSequence(console, request);
  }
  monitor.raisePending();
  return consoleText(console);
}

}  // namespace
}  // namespace talvor

PYBIND11_MODULE(_talvor, m) {
  m.doc() = "The talvor kernel on a folder given by path (use the package talvor, not this module).";
  m.def("read_project", &talvor::readProject, py::arg("folder"), py::arg("answer"));
  m.def("write_project", &talvor::writeProject, py::arg("folder"), py::arg("answer"), py::arg("values"),
        py::arg("descriptors"));
  m.def("read_settings", &talvor::readSettingsTable, py::arg("path"));
  m.def("run", &talvor::run, py::arg("folder"), py::arg("seed") = 0, py::arg("noise") = 0.0,
        py::arg("scans") = std::vector<std::tuple<int, double, double, double>>{}, py::arg("progress") = py::none());
  m.attr("descriptor_width") = talvor::kDescriptorWidth;
  m.attr("max_parameters") = talvor::kMaxParameters;
}
