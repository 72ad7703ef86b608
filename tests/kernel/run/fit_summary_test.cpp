// The fit summary: standard errors and correlations against a double-precision covariance of the
// closed-form models that made the example data, the derived constants against the closed-form
// association constant, and whole runs that leave a summary (and after a scan, limits) a JSON
// reader accepts.

#include "kernel/run/fit_summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "kernel/base/fixed_format.h"
#include "kernel/base/kernel_settings.h"
#include "kernel/model/answer_file_reader.h"
#include "kernel/run/model_evaluator.h"
#include "kernel/run/run_sequence.h"
#include "support/recording_console.h"
#include "support/temp_dir.h"

namespace talvor {
namespace {

using testing::RecordingConsole;
using testing::TempDir;

// A minimal JSON reader: enough to prove the file is well formed and to look values up.
struct Json {
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject } type = Type::kNull;
  bool boolean = false;
  double number = 0.0;
  std::string text;
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> members;

  const Json& operator[](const std::string& key) const {
    for (const auto& [k, v] : members)
      if (k == key) return v;
    static const Json missing;
    ADD_FAILURE() << "no key " << key;
    return missing;
  }
  std::set<std::string> keys() const {
    std::set<std::string> out;
    for (const auto& m : members) out.insert(m.first);
    return out;
  }
};

class JsonReader {
 public:
  explicit JsonReader(std::string s) : s_(std::move(s)) {}
  bool document(Json& out) {
    if (!value(out)) return false;
    blank();
    return i_ == s_.size();
  }

 private:
  void blank() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
  }
  bool literal(const char* word) {
    const std::string w(word);
    if (s_.compare(i_, w.size(), w) != 0) return false;
    i_ += w.size();
    return true;
  }
  bool string(std::string& out) {
    if (s_[i_] != '"') return false;
    for (++i_; i_ < s_.size(); ++i_) {
      const char c = s_[i_];
      if (c == '"') {
        ++i_;
        return true;
      }
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c == '\\') {
        if (++i_ >= s_.size()) return false;
        if (s_[i_] == 'u') {
          out += static_cast<char>(std::stoi(s_.substr(i_ + 1, 4), nullptr, 16));
          i_ += 4;
        } else {
          out += s_[i_];
        }
      } else {
        out += c;
      }
    }
    return false;
  }
  bool value(Json& out) {
    blank();
    if (i_ >= s_.size()) return false;
    const char c = s_[i_];
    if (c == '{') {
      out.type = Json::Type::kObject;
      ++i_;
      blank();
      if (s_[i_] == '}') return ++i_, true;
      for (;;) {
        blank();
        std::string key;
        if (!string(key)) return false;
        blank();
        if (s_[i_++] != ':') return false;
        Json v;
        if (!value(v)) return false;
        out.members.emplace_back(key, v);
        blank();
        if (s_[i_] == ',') {
          ++i_;
          continue;
        }
        return s_[i_++] == '}';
      }
    }
    if (c == '[') {
      out.type = Json::Type::kArray;
      ++i_;
      blank();
      if (s_[i_] == ']') return ++i_, true;
      for (;;) {
        Json v;
        if (!value(v)) return false;
        out.items.push_back(v);
        blank();
        if (s_[i_] == ',') {
          ++i_;
          continue;
        }
        return s_[i_++] == ']';
      }
    }
    if (c == '"') {
      out.type = Json::Type::kString;
      return string(out.text);
    }
    if (literal("null")) return true;
    if (literal("true") || literal("false")) {
      out.type = Json::Type::kBool;
      out.boolean = s_[i_ - 1] == 'e' && s_[i_ - 2] == 'u';
      return true;
    }
    // JSON numbers only: no NaN, no inf, no leading '+'.
    const size_t start = i_;
    if (s_[i_] == '-') ++i_;
    if (i_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[i_]))) return false;
    while (i_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[i_])) || std::strchr(".eE+-", s_[i_]))) ++i_;
    std::istringstream in(s_.substr(start, i_ - start));
    in.imbue(std::locale::classic());
    out.type = Json::Type::kNumber;
    return static_cast<bool>(in >> out.number);
  }

  std::string s_;
  size_t i_ = 0;
};

Json readJson(const std::filesystem::path& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Json json;
  ok = JsonReader(text).document(json);
  return json;
}

// The example read and fitted as the run sequence does it.
struct FittedExample {
  TempDir dir;
  RecordingConsole console;
  std::unique_ptr<KernelState> state = std::make_unique<KernelState>();
  FitState fit;
  FitSummary summary;

  explicit FittedExample(const std::string& name) {
    dir.copyExample(name, "nosim.tbl");
    EXPECT_TRUE(readSettings("global.tbl", state->settings, console));
    EXPECT_EQ(readAnswerFile(*state, console), ReadResult::kOk);
    fit.flamde = state->settings.initialFlamde;
    EquilibriumEvaluator evaluator(*state, console);
    const FitEnd end = Fit(*state, fit, evaluator, console).end;
    EXPECT_TRUE(buildFitSummary(*state, fit, end, evaluator, console, summary));
  }
  const SummaryParameter& parameter(int logic) const {
    for (const auto& p : summary.parameters)
      if (p.logic == logic) return p;
    static const SummaryParameter none;
    ADD_FAILURE() << "no parameter " << logic;
    return none;
  }
  double correlation(int a, int b) const {
    for (size_t i = 0; i < summary.order.size(); ++i)
      for (size_t j = 0; j < summary.order.size(); ++j)
        if (summary.order[i] == a && summary.order[j] == b) return summary.matrix[i][j];
    ADD_FAILURE() << "no correlation " << a << " " << b;
    return 0.0;
  }
};

// Closed-form model of experiment e at parameters q (free parameters only, in `logic` order).
using ClosedForm = std::function<double(const KernelState&, int e, const std::vector<double>& q, double x)>;

// Covariance (J^T W J)^-1 in double precision with J by central differences of the closed form,
// at the kernel's fitted values; returns standard errors and the correlation matrix.
void closedFormCovariance(const KernelState& state, const std::vector<int>& logic, const ClosedForm& model,
                          std::vector<double>& se, std::vector<std::vector<double>>& corr) {
  const size_t n = logic.size();
  std::vector<double> q(n);
  for (size_t k = 0; k < n; ++k) q[k] = state.parameters.value[static_cast<size_t>(logic[k])];
  std::vector<std::vector<double>> a(n, std::vector<double>(n, 0.0));
  for (int e = 1; e <= state.experimentCount; ++e) {
    const CurveData& c = state.curve[state.experiment[e].timeDomainIndex];
    for (int i = c.firstPoint; i <= c.lastPoint; ++i) {
      std::vector<double> d(n);
      for (size_t k = 0; k < n; ++k) {
        const double h = 1e-6 * std::max(1.0, std::fabs(q[k]));
        auto up = q, down = q;
        up[k] += h;
        down[k] -= h;
        d[k] = (model(state, e, up, c.points[i].x) - model(state, e, down, c.points[i].x)) / (2 * h);
      }
      for (size_t r = 0; r < n; ++r)
        for (size_t s = 0; s < n; ++s) a[r][s] += c.points[i].w * d[r] * d[s];
    }
  }
  // Gauss-Jordan inverse.
  std::vector<std::vector<double>> inv(n, std::vector<double>(n, 0.0));
  for (size_t r = 0; r < n; ++r) inv[r][r] = 1.0;
  for (size_t col = 0; col < n; ++col) {
    size_t pivot = col;
    for (size_t r = col + 1; r < n; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    std::swap(a[col], a[pivot]);
    std::swap(inv[col], inv[pivot]);
    const double p = a[col][col];
    for (size_t s = 0; s < n; ++s) a[col][s] /= p, inv[col][s] /= p;
    for (size_t r = 0; r < n; ++r) {
      if (r == col) continue;
      const double f = a[r][col];
      for (size_t s = 0; s < n; ++s) a[r][s] -= f * a[col][s], inv[r][s] -= f * inv[col][s];
    }
  }
  se.assign(n, 0.0);
  corr.assign(n, std::vector<double>(n, 0.0));
  for (size_t r = 0; r < n; ++r) se[r] = std::sqrt(inv[r][r]);
  for (size_t r = 0; r < n; ++r)
    for (size_t s = 0; s < n; ++s) corr[r][s] = inv[r][s] / (se[r] * se[s]);
}

constexpr double kInverseR = 503.2206;

// P + L = PL, ligand titrated into protein (uM): signal fb X(PL) + (1 - fb) X(P), X(P) fixed 1.
double binding(const KernelState& state, int e, const std::vector<double>& q, double ligandMicromolar) {
  const GroundState& g = state.experiment[e].ground;
  const double k = std::exp(q[0] * kInverseR / g.temperature);
  const double p = g.total[1] * 1e-6, l = ligandMicromolar * 1e-6;
  const double b = p + l + 1 / k;
  const double pl = (b - std::sqrt(b * b - 4 * p * l)) / 2;
  const double fb = pl / p;
  return fb * q[1] + (1 - fb) * 1.0;
}

// Two-state unfolding against denaturant D: S - (S - E) w / (1 + w), w = exp(-(G - m D) / RT).
double twoState(const KernelState& state, int e, const std::vector<double>& q, double d) {
  const double rt = 0.00199 * state.experiment[e].ground.temperature;
  const double w = std::exp(-(q[0] - q[1] * d) / rt);
  return q[2] - (q[2] - q[3]) * w / (1 + w);
}

struct ClosedFormCase {
  const char* example;
  std::vector<int> logic;
  ClosedForm model;
};

class AgainstClosedForm : public ::testing::TestWithParam<ClosedFormCase> {};

TEST_P(AgainstClosedForm, StandardErrorsAndCorrelations) {
  FittedExample run(GetParam().example);
  std::vector<double> se;
  std::vector<std::vector<double>> corr;
  closedFormCovariance(*run.state, GetParam().logic, GetParam().model, se, corr);
  const auto& logic = GetParam().logic;
  ASSERT_EQ(run.summary.order, logic);
  const double scale = std::sqrt(static_cast<double>(run.fit.chiSquare));
  for (size_t k = 0; k < logic.size(); ++k) {
    const SummaryParameter& p = run.parameter(logic[k]);
    EXPECT_NEAR(p.standardError, se[k], 0.05 * se[k]) << "logic " << logic[k];
    EXPECT_NEAR(p.standardErrorScaled, se[k] * scale, 0.05 * se[k] * scale) << "logic " << logic[k];
    for (size_t j = 0; j < logic.size(); ++j)
      EXPECT_NEAR(run.correlation(logic[k], logic[j]), corr[k][j], 0.05) << logic[k] << " " << logic[j];
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, AgainstClosedForm,
                         ::testing::Values(ClosedFormCase{"two-titrations", {1, 2}, binding},
                                           ClosedFormCase{"denaturation", {1, 2, 3, 4}, twoState}),
                         [](const auto& info) {
                           return std::string(info.param.example[0] == 't' ? "Binding" : "Denaturation");
                         });

TEST(FitSummary, FixedParametersHaveNoErrorsAndTwoStateModelsNoConstants) {
  FittedExample binding("two-titrations");
  for (int logic : {3, 4}) {
    EXPECT_TRUE(binding.parameter(logic).fixed);
    EXPECT_TRUE(std::isnan(binding.parameter(logic).standardError));
  }
  EXPECT_EQ(binding.parameter(1).experiments, (std::vector<int>{1, 2}));
  EXPECT_EQ(binding.parameter(2).kind, "Xval");
  EXPECT_EQ(binding.parameter(1).descriptor, "bindm.ans deltaG");
  FittedExample denaturation("denaturation");
  EXPECT_TRUE(denaturation.summary.constants.empty());
  EXPECT_EQ(denaturation.parameter(2).kind, "mslope");
}

// The association constant that made the binding data: K = exp(G / (R T)) per mol/L at
// G = 7.0 kcal/mol, T = 291 K; in uM^-1 that is K * 1e-6, and Kd its inverse in uM.
TEST(DerivedConstants, OneToOneBindingGivesTheSimulatingAssociationConstant) {
  FittedExample run("two-titrations");
  auto p = run.state->parameters.value;
  p[1] = 7.0f;
  std::array<double, kMaxParameters + 1> error{};
  error[1] = 0.01;
  const auto constants = deriveConstants(*run.state, p, error, run.console);
  ASSERT_EQ(constants.size(), 2u);  // one per experiment that uses the free energy
  const double k = std::exp(7.0 / ((1.0 / 503.2206) * 291.0));
  for (const DerivedConstant& c : constants) {
    EXPECT_EQ(c.logic, 1);
    EXPECT_EQ(c.species, 1);
    EXPECT_EQ(c.units, 2.0);
    EXPECT_EQ(c.unit, "uM^-1");
    EXPECT_NEAR(c.k, k, 1e-9 * k);
    EXPECT_NEAR(c.kUnit, k * 1e-6, 1e-9 * k * 1e-6);
    ASSERT_TRUE(c.hasKd);
    EXPECT_NEAR(c.kdUnit, 1e6 / k, 1e-9 * 1e6 / k);
    // Propagation agrees with the spread of K over G -+ its error (small, so nearly linear).
    const double spread = (std::exp(7.01 * 503.2206 / 291.0) - std::exp(6.99 * 503.2206 / 291.0)) / 2 * 1e-6;
    EXPECT_NEAR(c.kUnitError, spread, 1e-3 * spread);
  }
  EXPECT_EQ(constants[0].experiment, 1);
  EXPECT_EQ(constants[1].experiment, 2);
}

TEST(DerivedConstants, UnitTexts) {
  EXPECT_EQ(concentrationUnitPower(6, 2.0), "uM^-1");
  EXPECT_EQ(concentrationUnitPower(9, 3.0), "nM^-2");
  EXPECT_EQ(concentrationUnitPower(3, 1.0), "dimensionless");
}

TEST(FitSummary, NumbersThatAreNotFiniteAreWrittenAsNull) {
  FitSummary s;
  s.answerFile = "a \"quoted\" name.ans";
  s.chiSquare = std::nanf("");
  SummaryParameter p;
  p.logic = 1;
  p.value = INFINITY;
  p.standardError = std::nan("");
  s.parameters.push_back(p);
  const std::string text = renderFitSummary(s);
  Json json;
  ASSERT_TRUE(JsonReader(text).document(json)) << text;
  EXPECT_EQ(json["chisquare"].type, Json::Type::kNull);
  EXPECT_EQ(json["answer_file"].text, s.answerFile);
  EXPECT_EQ(json["parameters"].items[0]["value"].type, Json::Type::kNull);
  EXPECT_EQ(text.find("nan"), std::string::npos);
  EXPECT_EQ(text.find("inf"), std::string::npos);
}

// Descriptors and paths hold what the user's editor saved: a Latin-1 byte becomes its character,
// well-formed UTF-8 stays as it is, and a broken sequence is taken byte by byte.
TEST(FitSummary, TextsAreWrittenAsValidUtf8) {
  struct Case {
    std::string bytes;
    std::string written;
  };
  const Case cases[] = {
      {"prot\xE9ine.ans", "prot\\u00e9ine.ans"},
      {"prot\xC3\xA9ine.ans", "prot\xC3\xA9ine.ans"},
      {"\xE2\x82\xAC and \xF0\x9F\x98\x80", "\xE2\x82\xAC and \xF0\x9F\x98\x80"},
      {"cut \xE2\x82", "cut \\u00e2\\u0082"},
      {"overlong \xC0\xAF", "overlong \\u00c0\\u00af"},
      {"surrogate \xED\xA0\x80", "surrogate \\u00ed\\u00a0\\u0080"},
  };
  for (const Case& c : cases) {
    FitSummary s;
    s.answerFile = c.bytes;
    const std::string text = renderFitSummary(s);
    EXPECT_NE(text.find("\"answer_file\": \"" + c.written + "\""), std::string::npos) << text;
  }
}

std::vector<std::string> linesOf(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

float numberAt(const std::string& line, int first, int last) {
  return std::strtof(columns(line, first, last).c_str(), nullptr);
}

TEST(FitSummaryRun, AnalysisLeavesASummaryThatAgreesWithTheResultFile) {
  TempDir dir;
  dir.copyExample("two-titrations", "nosim.tbl");
  RecordingConsole console;
  RunSequence(console, RunRequest{});
  ASSERT_TRUE(console.saw("Return from global KERNEL"));
  bool ok = false;
  const Json json = readJson(dir.path() / "t.json", ok);
  ASSERT_TRUE(ok) << dir.read("t.json");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "t.json.part"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "t.lim"));
  EXPECT_EQ(json.keys(), (std::set<std::string>{"answer_file", "end", "chisquare", "degrees_of_freedom", "experiments",
                                                "parameters", "correlation", "constants"}));
  const auto res = linesOf(dir.path() / "t.res");
  EXPECT_EQ(json["answer_file"].text, "t.ans");
  EXPECT_TRUE((std::set<std::string>{"converged", "iteration limit", "no improvement"}).count(json["end"].text));
  EXPECT_NEAR(json["chisquare"].number, numberAt(res[1], 19, 35), 1e-6);
  EXPECT_EQ(json["degrees_of_freedom"].number, numberAt(res[7], 29, 48));
  ASSERT_EQ(json["experiments"].items.size(), 2u);
  EXPECT_EQ(json["experiments"].items[1]["data_file"].text, "binding2.dat");
  EXPECT_EQ(json["experiments"].items[1]["points"].number, 15);
  // Parameter lines of experiment 1 in t.res: lines 14..17, value at columns 38..57.
  const auto& parameters = json["parameters"].items;
  ASSERT_EQ(parameters.size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(parameters[k].keys(), (std::set<std::string>{"logic", "descriptor", "kind", "fixed", "value",
                                                           "experiments", "standard_error", "standard_error_scaled"}));
    EXPECT_NEAR(parameters[k]["value"].number, numberAt(res[13 + k], 38, 57), 1e-5);
  }
  EXPECT_EQ(parameters[2]["standard_error"].type, Json::Type::kNull);
  EXPECT_GT(parameters[0]["standard_error"].number, 0.0);
  EXPECT_EQ(json["correlation"]["order"].items.size(), 2u);
  EXPECT_EQ(json["correlation"]["matrix"].items[0].items[0].number, 1.0);
  const Json& constant = json["constants"].items.at(0);
  EXPECT_EQ(constant.keys(), (std::set<std::string>{"logic", "experiment", "species", "units", "temperature", "K",
                                                    "K_unit", "unit", "Kd_unit", "standard_error"}));
  EXPECT_EQ(constant["unit"].text, "uM^-1");
  EXPECT_NEAR(constant["Kd_unit"].number * constant["K_unit"].number, 1.0, 1e-9);
}

TEST(FitSummaryRun, ScanAddsLimitsToTheSummaryAndALimFile) {
  TempDir dir;
  dir.copyExample("two-titrations", "nosim.tbl");
  RecordingConsole console;
  RunRequest request;
  request.library = true;
  request.mode = 1;
  request.scanCount = 1;
  request.scanLogic[1] = 1;
  request.scanRange[1] = {6.9, 7.1, 0.01};
  RunSequence(console, request);
  EXPECT_TRUE(console.saw("Confidence interval analysis complete."));
  EXPECT_TRUE(console.saw("Confidence limits on parameter  1 at p = 0.67"));
  bool ok = false;
  const Json json = readJson(dir.path() / "t.json", ok);
  ASSERT_TRUE(ok) << dir.read("t.json");
  const auto& limits = json["limits"].items;
  ASSERT_EQ(limits.size(), 2u);
  const double best = json["parameters"].items[0]["value"].number;
  for (const Json& l : limits) {
    EXPECT_EQ(l.keys(), (std::set<std::string>{"logic", "p", "level", "lower", "upper"}));
    EXPECT_EQ(l["logic"].number, 1);
    EXPECT_LT(l["lower"].number, best);
    EXPECT_GT(l["upper"].number, best);
  }
  EXPECT_EQ(limits[0]["p"].number, 0.67);
  EXPECT_EQ(limits[1]["p"].number, 0.9772);
  // The wider level gives the wider interval.
  EXPECT_LT(limits[1]["lower"].number, limits[0]["lower"].number);
  const auto lim = linesOf(dir.path() / "t.lim");
  ASSERT_EQ(lim.size(), 2u);
  std::istringstream first(lim[0]);
  int logic = 0;
  double p = 0, level = 0, lower = 0, upper = 0;
  first >> logic >> p >> level >> lower >> upper;
  EXPECT_EQ(logic, 1);
  EXPECT_EQ(p, 0.67);
  EXPECT_NEAR(level, limits[0]["level"].number, 1e-6 * level);
  EXPECT_NEAR(lower, limits[0]["lower"].number, 1e-9);
  EXPECT_NEAR(upper, limits[0]["upper"].number, 1e-9);
}

TEST(FitSummaryRun, ScanThatStaysBelowALevelReportsNotReached) {
  TempDir dir;
  dir.copyExample("two-titrations", "nosim.tbl");
  RecordingConsole console;
  RunRequest request;
  request.library = true;
  request.mode = 1;
  request.scanCount = 1;
  request.scanLogic[1] = 2;
  request.scanRange[1] = {1.598, 1.6015, 0.001};  // a narrow grid around the best value
  RunSequence(console, request);
  const auto lim = linesOf(dir.path() / "t.lim");
  ASSERT_EQ(lim.size(), 2u);
  EXPECT_NE(lim[1].find("not reached not reached"), std::string::npos) << lim[1];
  bool ok = false;
  const Json json = readJson(dir.path() / "t.json", ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(json["limits"].items[1]["upper"].text, "not reached");
}

// The result files of an analysis and a two-parameter scan of the binding example, as the
// kernel wrote them before it wrote a summary, are written the same to the byte (date and
// time lines aside) now that it does. The answer file's data-file field holds the 90 characters
// the reader takes.
TEST(FitSummaryRun, SpecifiedResultFilesAreUnchanged) {
  TempDir dir;
  dir.copyExample("two-titrations", "nosim.tbl");
  RecordingConsole console;
  console.input = {"t", "2", "1 1", "t", "6.8 7.2 0.02", "2 2", "t", "1.5 1.7 0.01"};
  RunSequence(console, RunRequest{});
  ASSERT_TRUE(console.saw("Confidence interval analysis complete."));
  const std::filesystem::path before = std::string(TALVOR_FIXTURE_DIR) + "/results-before-summary";
  const auto withoutClock = [](const std::string& text) {
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line))
      if (line.rfind(" Analysis ", 0) != 0 && line.rfind(" At time: ", 0) != 0) out += line + "\n";
    return out;
  };
  for (const char* name : {"t.res", "t.tmp", "t.dis", "t.ans", "t.con", "t.cov"}) {
    std::ifstream in(before / name, std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(expected.empty()) << name;
    EXPECT_EQ(withoutClock(dir.read(name)), withoutClock(expected)) << name;
  }
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "t.json"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "t.lim"));
}

TEST(FitSummaryRun, FitStoppedByTheOperatorIsSummarisedAsStopped) {
  TempDir dir;
  dir.copyExample("two-titrations", "nosim.tbl");
  RecordingConsole console;
  console.keys.push_back('S');
  RunSequence(console, RunRequest{});
  bool ok = false;
  const Json json = readJson(dir.path() / "t.json", ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(json["end"].text, "stopped");
  EXPECT_EQ(json["parameters"].items[0]["value"].number, 6.0);  // the starting value
}

TEST(FitSummaryRun, SimulationWritesNoSummary) {
  TempDir dir;
  dir.copyExample("two-titrations", "sim.tbl");
  RecordingConsole console;
  RunRequest request;
  request.library = true;  // answers the simulation's questions: no noise
  RunSequence(console, request);
  ASSERT_TRUE(console.saw("Simulation complete."));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "t.json"));
}

}  // namespace
}  // namespace talvor
