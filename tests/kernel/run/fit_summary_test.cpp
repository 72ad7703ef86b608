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
#include <random>
#include <regex>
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
  // Only the field that matches `type` is filled and the others keep their defaults: a string
  // value sets `text` and leaves `items` and `members` empty, and `null` changes nothing, so a
  // default Json is a JSON null.
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject } type = Type::kNull;
  bool boolean = false;
  double number = 0.0;
  std::string text;
  std::vector<Json> items;
  // Object members stay in document order in a vector, so duplicate keys are both kept and lookups
  // find the first one.
  std::vector<std::pair<std::string, Json>> members;

  // Linear search by key. A missing key adds a test failure but returns a static null Json rather
  // than throwing, so a chain like json["a"]["b"] on a missing "a" goes on and reports a second
  // missing key.
  const Json& operator[](const std::string& key) const {
    for (const auto& [k, v] : members)
      if (k == key) return v;
    static const Json missing;
    ADD_FAILURE() << "no key " << key;
    return missing;
  }
  // Collects the member names into a set, so key checks ignore the order the writer used and
  // collapse duplicates.
  std::set<std::string> keys() const {
    std::set<std::string> out;
    for (const auto& m : members) out.insert(m.first);
    return out;
  }
};

// A recursive-descent parser with a single cursor `i_` over the whole text. `document` accepts
// only when one value, plus optional trailing whitespace, uses up the whole input, so text after a
// valid value fails.
class JsonReader {
 public:
  explicit JsonReader(std::string s) : s_(std::move(s)) {}
  bool document(Json& out) {
    if (!value(out)) return false;
    // Trailing whitespace, such as a final newline from the writer, is allowed; anything else
    // after the value makes the document fail.
    blank();
    return i_ == s_.size();
  }

 private:
  // The byte is cast to unsigned char first, so bytes of 0x80 and above don't reach `isspace` as
  // negative values.
  void blank() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
  }
  // Advances the cursor only on a full match. `compare` clamps the length to what is left, so a
  // word cut off by the end of the text is a mismatch rather than an out-of-range read.
  bool literal(const char* word) {
    const std::string w(word);
    if (s_.compare(i_, w.size(), w) != 0) return false;
    i_ += w.size();
    return true;
  }
  // Expects the opening quote at `i_`, appends decoded characters to `out` without clearing it,
  // and on success leaves the cursor just past the closing quote.
  bool string(std::string& out) {
    if (s_[i_] != '"') return false;
    for (++i_; i_ < s_.size(); ++i_) {
      const char c = s_[i_];
      if (c == '"') {
        ++i_;
        return true;
      }
      // JSON forbids raw control characters below 0x20 inside a string, so an unescaped newline or
      // tab in the writer's output fails the parse.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c == '\\') {
        if (++i_ >= s_.size()) return false;
        if (s_[i_] == 'u') {
          out += static_cast<char>(std::stoi(s_.substr(i_ + 1, 4), nullptr, 16));
          // The cursor moves onto the last hex digit, and the loop's increment then steps past it.
          // From the `u` at position i, the digits sit at i+1 to i+4, and the cursor ends at i+4.
          i_ += 4;
        } else {
          out += s_[i_];
        }
      } else {
        out += c;
      }
    }
    // The text ended before a closing quote.
    return false;
  }
  // Chooses the kind of value from its first non-blank character: object, array, string, the three
  // literals, and otherwise a number.
  bool value(Json& out) {
    blank();
    if (i_ >= s_.size()) return false;
    const char c = s_[i_];
    if (c == '{') {
      out.type = Json::Type::kObject;
      ++i_;
      blank();
      // An empty object `{}`.
      if (s_[i_] == '}') return ++i_, true;
      for (;;) {
        blank();
        std::string key;
        // A trailing comma such as {"a":1,} fails here, because the next member must start with a
        // quote.
        if (!string(key)) return false;
        blank();
        // The index is post-incremented, so the colon is consumed before the value is parsed.
        if (s_[i_++] != ':') return false;
        Json v;
        if (!value(v)) return false;
        out.members.emplace_back(key, v);
        blank();
        if (s_[i_] == ',') {
          ++i_;
          continue;
        }
        // After a member the parser needs either a comma, which loops on, or the closing brace,
        // which is consumed. Any other character fails the document.
        return s_[i_++] == '}';
      }
    }
    if (c == '[') {
      out.type = Json::Type::kArray;
      ++i_;
      blank();
      // An empty array `[]`. A trailing comma as in [1,] fails on the next pass, because `]` does
      // not start any value.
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
    // `null` leaves `type` at its default, kNull.
    if (literal("null")) return true;
    if (literal("true") || literal("false")) {
      out.type = Json::Type::kBool;
      // Both literals have just been consumed, and only "true" ends in "ue" ("false" ends in
      // "se"), so the last two bytes give the truth value.
      out.boolean = s_[i_ - 1] == 'e' && s_[i_ - 2] == 'u';
      return true;
    }
    // JSON numbers only: no NaN, no inf, no leading '+'.
    const size_t start = i_;
    // An optional minus, then a digit is required. This rejects "+1", ".5", "nan" and "inf", which
    // the NaN test relies on.
    if (s_[i_] == '-') ++i_;
    if (i_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[i_]))) return false;
    while (i_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[i_])) || std::strchr(".eE+-", s_[i_]))) ++i_;
    // Digits and the characters .eE+- are taken greedily. The stream then parses the span.
    std::istringstream in(s_.substr(start, i_ - start));
    // The classic locale makes '.' the decimal point whatever the process-wide locale is.
    in.imbue(std::locale::classic());
    out.type = Json::Type::kNumber;
    return static_cast<bool>(in >> out.number);
  }

  std::string s_;
  size_t i_ = 0;
};

// Reads the file as raw bytes. A missing file gives empty text, which fails to parse, so `ok`
// comes back false. The returned Json may hold only what was parsed before the failure.
Json readJson(const std::filesystem::path& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Json json;
  ok = JsonReader(text).document(json);
  return json;
}

// The example read and fitted as the run sequence does it.
struct FittedExample {
  // Members are built in declaration order, so the temporary project and the console exist before
  // the constructor body copies and reads the example.
  TempDir dir;
  RecordingConsole console;
  // The state is owned here and handed out by reference. Later code reads and even rewrites it, as
  // the two-site case does when it reuses the state for the 1:1 covariance.
  std::unique_ptr<KernelState> state = std::make_unique<KernelState>();
  FitState fit;
  FitSummary summary;

  // `change` may rewrite the copied project and `settings` adjust the settings before the fit.
  explicit FittedExample(const std::string& name, const std::function<void(const TempDir&)>& change = {},
                         const std::function<void(KernelSettings&)>& settings = {}) {
    // The copy comes first and `change` runs next, so any file it rewrites, such as the answer
    // file, is what the readers below see.
    dir.copyExample(name, "nosim.tbl");
    if (change) change(dir);
    EXPECT_TRUE(readSettings("global.tbl", state->settings, console));
    // The settings hook runs after the settings are read and before anything uses them. For
    // example, `maxIterations = 1` takes effect in the fit below.
    if (settings) settings(state->settings);
    EXPECT_EQ(readAnswerFile(*state, console), ReadResult::kOk);
    // The fit state's `flamde` is seeded from the settings that are now final, before `Fit` runs.
    fit.flamde = state->settings.initialFlamde;
    EquilibriumEvaluator evaluator(*state, console);
    // The evaluator built on this state serves both the fit and the summary, and only the fit's
    // end reason is kept from the result.
    const FitEnd end = Fit(*state, fit, evaluator, console).end;
    EXPECT_TRUE(buildFitSummary(*state, fit, end, evaluator, console, summary));
  }
  // Looks a parameter up by logic number. If none matches, a test failure is added and a static
  // default is returned.
  const SummaryParameter& parameter(int logic) const {
    for (const auto& p : summary.parameters)
      if (p.logic == logic) return p;
    static const SummaryParameter none;
    ADD_FAILURE() << "no parameter " << logic;
    return none;
  }
  // Correlations are stored by position in `summary.order`, so both logic numbers are first mapped
  // to positions. With order {1, 2}, correlation(2, 1) returns matrix[1][0].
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

// The curvature J^T W J in double precision, J by central differences of the closed form at q.
std::vector<std::vector<double>> closedFormCurvature(const KernelState& state, const std::vector<double>& q,
                                                     const ClosedForm& model) {
  // Sums w * d_r * d_s over every point of every experiment, where d is the model's derivative.
  // The sign of d doesn't matter in the product, so the model's derivative gives the same J^T W J
  // as the residual's.
  const size_t n = q.size();
  std::vector<std::vector<double>> a(n, std::vector<double>(n, 0.0));
  for (int e = 1; e <= state.experimentCount; ++e) {
    // Each experiment's points come from the curve its `timeDomainIndex` names, taken from
    // `firstPoint` to `lastPoint` inclusive.
    const CurveData& c = state.curve[state.experiment[e].timeDomainIndex];
    for (int i = c.firstPoint; i <= c.lastPoint; ++i) {
      std::vector<double> d(n);
      for (size_t k = 0; k < n; ++k) {
        // The step is relative with a floor: q = 7.0 gives h = 7e-6, while q = 0.1 gives h = 1e-6
        // rather than 1e-7.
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
  return a;
}

// Covariance (J^T W J)^-1 in double precision at the kernel's fitted values; returns standard
// errors and the correlation matrix.
void closedFormCovariance(const KernelState& state, const std::vector<int>& logic, const ClosedForm& model,
                          std::vector<double>& se, std::vector<std::vector<double>>& corr) {
  // The free parameters' fitted values are read from the kernel state in the order `logic` gives,
  // so that q[k] matches the closed form's k-th argument.
  const size_t n = logic.size();
  std::vector<double> q(n);
  for (size_t k = 0; k < n; ++k) q[k] = state.parameters.value[static_cast<size_t>(logic[k])];
  std::vector<std::vector<double>> a = closedFormCurvature(state, q, model);
  // Gauss-Jordan inverse.
  std::vector<std::vector<double>> inv(n, std::vector<double>(n, 0.0));
  for (size_t r = 0; r < n; ++r) inv[r][r] = 1.0;
  // Gauss-Jordan elimination with partial pivoting. Swapping the rows of `a` and `inv` together
  // keeps `inv` equal to the row operations applied to the identity, so `inv` becomes the inverse
  // once `a` reaches the identity.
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
  // These standard errors are unscaled, meaning the square roots of the inverse curvature's
  // diagonal. Callers multiply by sqrt(chi-square) where they compare against the scaled ones.
  for (size_t r = 0; r < n; ++r) se[r] = std::sqrt(inv[r][r]);
  for (size_t r = 0; r < n; ++r)
    for (size_t s = 0; s < n; ++s) corr[r][s] = inv[r][s] / (se[r] * se[s]);
}

// Used as 1/R, so exp(G * kInverseR / T) is the K = exp(G / (R T)) of the derived-constant check
// below.
constexpr double kInverseR = 503.2206;

// P + L = PL, ligand titrated into protein (uM): signal fb X(PL) + (1 - fb) X(P), X(P) fixed 1.
double binding(const KernelState& state, int e, const std::vector<double>& q, double ligandMicromolar) {
  const GroundState& g = state.experiment[e].ground;
  // q[0] is the free energy and g.temperature is T, so `k` is the association constant per mol/L.
  const double k = std::exp(q[0] * kInverseR / g.temperature);
  const double p = g.total[1] * 1e-6, l = ligandMicromolar * 1e-6;
  const double b = p + l + 1 / k;
  // `pl` is the smaller root of x^2 - b x + p l = 0, the root that cannot exceed p or l. With no
  // ligand (l = 0) it gives pl = 0, so fb = 0 and the signal is the free protein's 1.0.
  const double pl = (b - std::sqrt(b * b - 4 * p * l)) / 2;
  const double fb = pl / p;
  return fb * q[1] + (1 - fb) * 1.0;
}

// P + L = PL seen three ways (uM): the protein's signal fb X(PL) + (1 - fb) in ligand
// titrations (experiments 1 and 3), the ligand's signal fl Y(PL) + (1 - fl) as protein is titrated
// into ligand (experiment 2); q holds deltaG, X(PL) and Y(PL).
double linkedBinding(const KernelState& state, int e, const std::vector<double>& q, double x) {
  const GroundState& g = state.experiment[e].ground;
  const double k = std::exp(q[0] * kInverseR / g.temperature);
  // In experiment 2 the roles swap: x is the protein concentration and the ligand total comes from
  // `total[2]`. The signal is then the ligand's, weighted by the bound fraction pl / l.
  const bool proteinTitrated = e == 2;
  const double p = (proteinTitrated ? x : g.total[1]) * 1e-6, l = (proteinTitrated ? g.total[2] : x) * 1e-6;
  const double b = p + l + 1 / k;
  const double pl = (b - std::sqrt(b * b - 4 * p * l)) / 2;
  return proteinTitrated ? pl / l * q[2] + (1 - pl / l) : pl / p * q[1] + (1 - pl / p);
}

// Two-state unfolding against denaturant D: S - (S - E) w / (1 + w), w = exp(-(G - m D) / RT).
double twoState(const KernelState& state, int e, const std::vector<double>& q, double d) {
  // `rt` is 0.00199 times the experiment's temperature, taken as the model's RT. q holds G, m, S
  // and E in that order.
  const double rt = 0.00199 * state.experiment[e].ground.temperature;
  // At denaturant d = G / m the exponent is zero, so w = 1 and the signal lies halfway between S
  // and E.
  const double w = std::exp(-(q[0] - q[1] * d) / rt);
  return q[2] - (q[2] - q[3]) * w / (1 + w);
}

struct ClosedFormCase {
  const char* example;
  std::vector<int> logic;
  ClosedForm model;
};

class AgainstClosedForm : public ::testing::TestWithParam<ClosedFormCase> {};

// Standard errors, unscaled and scaled, must agree within 5 % of the double-precision values, and
// each correlation within 0.05 absolute.
TEST_P(AgainstClosedForm, StandardErrorsAndCorrelations) {
  FittedExample run(GetParam().example);
  std::vector<double> se;
  std::vector<std::vector<double>> corr;
  closedFormCovariance(*run.state, GetParam().logic, GetParam().model, se, corr);
  const auto& logic = GetParam().logic;
  // The kernel's correlation order must equal `logic` exactly, order included, because the closed
  // forms index q positionally.
  ASSERT_EQ(run.summary.order, logic);
  // The scaled errors are the unscaled ones times sqrt(chi-square) of the kernel's fit.
  const double scale = std::sqrt(static_cast<double>(run.fit.chiSquare));
  for (size_t k = 0; k < logic.size(); ++k) {
    const SummaryParameter& p = run.parameter(logic[k]);
    EXPECT_NEAR(p.standardError, se[k], 0.05 * se[k]) << "logic " << logic[k];
    EXPECT_NEAR(p.standardErrorScaled, se[k] * scale, 0.05 * se[k] * scale) << "logic " << logic[k];
    for (size_t j = 0; j < logic.size(); ++j)
      EXPECT_NEAR(run.correlation(logic[k], logic[j]), corr[k][j], 0.05) << logic[k] << " " << logic[j];
  }
}

// The name generator maps each example to a name of letters only, because test names may not
// contain the hyphens that the example folder names have.
INSTANTIATE_TEST_SUITE_P(Examples, AgainstClosedForm,
                         ::testing::Values(ClosedFormCase{"two-titrations", {1, 2}, binding},
                                           ClosedFormCase{"denaturation", {1, 2, 3, 4}, twoState},
                                           ClosedFormCase{"three-experiments", {1, 2, 5}, linkedBinding}),
                         [](const auto& info) {
                           const std::string example = info.param.example;
                           return std::string(example == "two-titrations" ? "Binding"
                                              : example == "denaturation" ? "Denaturation"
                                                                          : "LinkedBinding");
                         });

// Parameters 3 and 4 of the binding example are fixed, so their standard error is NaN rather than
// zero.
TEST(FitSummary, FixedParametersHaveNoErrors) {
  FittedExample binding("two-titrations");
  for (int logic : {3, 4}) {
    EXPECT_TRUE(binding.parameter(logic).fixed);
    EXPECT_TRUE(std::isnan(binding.parameter(logic).standardError));
  }
  // Logic 1, the free energy, is shared by both experiments, so both appear in its list.
  EXPECT_EQ(binding.parameter(1).experiments, (std::vector<int>{1, 2}));
  EXPECT_EQ(binding.parameter(2).kind, "Xval");
  EXPECT_EQ(binding.parameter(1).descriptor, "bindm.ans deltaG");
  FittedExample denaturation("denaturation");
  EXPECT_EQ(denaturation.parameter(2).kind, "mslope");
}

// The association constant that made the binding data: K = exp(G / (R T)) per mol/L at
// G = 7.0 kcal/mol, T = 291 K; in uM^-1 that is K * 1e-6, and Kd its inverse in uM.
TEST(DerivedConstants, OneToOneBindingGivesTheSimulatingAssociationConstant) {
  FittedExample run("two-titrations");
  // `p` is a copy of the parameter values (see the note further down), so setting the free energy
  // to 7.0 leaves the fitted state untouched.
  auto p = run.state->parameters.value;
  p[1] = 7.0f;
  // Only the free energy is given an error (0.01), so the propagated error of K comes from G
  // alone.
  std::array<double, kMaxParameters + 1> error{};
  error[1] = 0.01;
  const auto constants = deriveConstants(*run.state, p, error, run.console);
  // One constant per experiment that uses logic 1: the two titrations give two.
  ASSERT_EQ(constants.size(), 2u);  // one per experiment that uses the free energy
  // This is 1/R written as 1 / 503.2206, the same constant the closed forms use, at T = 291 K.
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
  // The power is 1 - units at the scaler's prefix: scaler 6 with 2 units gives uM^-1, scaler 9
  // with 3 gives nM^-2, and 1 unit leaves no concentration dimension.
  EXPECT_EQ(concentrationUnitPower(6, 2.0), "uM^-1");
  EXPECT_EQ(concentrationUnitPower(9, 3.0), "nM^-2");
  EXPECT_EQ(concentrationUnitPower(3, 1.0), "dimensionless");
}

TEST(FitSummary, NumbersThatAreNotFiniteAreWrittenAsNull) {
  FitSummary s;
  // A file name with embedded quotes must come back unchanged through the writer's escaping and
  // this reader's unescaping.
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
  // No number written as nan or inf (a key such as "information" may hold the letters).
  EXPECT_FALSE(std::regex_search(text, std::regex(R"([:\[,]\s*-?(nan|inf))"))) << text;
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

// Reads in text mode and drops line endings. A missing file gives an empty vector.
std::vector<std::string> linesOf(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Parses the text that `columns` cuts from `first` to `last`. A field that holds no number reads
// as 0.
float numberAt(const std::string& line, int first, int last) {
  return std::strtof(columns(line, first, last).c_str(), nullptr);
}

TEST(FitSummaryRun, AnalysisLeavesASummaryThatAgreesWithTheResultFile) {
  TempDir dir;
  dir.copyExample("two-titrations", "nosim.tbl");
  RecordingConsole console;
  // With a default request and no scripted input, the run does a plain analysis with no scan.
  RunSequence(console, RunRequest{});
  ASSERT_TRUE(console.saw("Return from global KERNEL"));
  bool ok = false;
  const Json json = readJson(dir.path() / "t.json", ok);
  ASSERT_TRUE(ok) << dir.read("t.json");
  // No leftover t.json.part remains, and no limits file is written without a scan.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "t.json.part"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "t.lim"));
  EXPECT_EQ(json.keys(),
            (std::set<std::string>{"answer_file", "end", "chisquare", "degrees_of_freedom", "converged", "end_detail",
                                   "predicted_decrease", "points", "free_parameters", "degrees_of_freedom_free",
                                   "chisquare_free", "information", "undetermined", "experiments", "parameters", "correlation",
                                   "constants"}));
  const auto res = linesOf(dir.path() / "t.res");
  EXPECT_EQ(json["answer_file"].text, "t.ans");
  EXPECT_TRUE((std::set<std::string>{"converged", "iteration limit", "no improvement"}).count(json["end"].text));
  // The summary's chi-square must match the value printed on the second line of t.res in columns
  // 19 to 35.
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
                                                    "K_unit", "unit", "Kd_unit", "standard_error",
                                                    "standard_error_scaled"}));
  // Two experiments of 15 points, two free parameters.
  EXPECT_EQ(json["degrees_of_freedom_free"].number, 28);
  // Both chi-squares are the same weighted sum divided by different degrees of freedom, so their
  // products with those counts must agree.
  EXPECT_NEAR(json["chisquare_free"].number * 28, json["chisquare"].number * json["degrees_of_freedom"].number,
              1e-5 * json["chisquare_free"].number * 28);
  EXPECT_EQ(constant["unit"].text, "uM^-1");
  // The dissociation constant is the inverse of the association constant in the same units.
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
  // Logic 1 from 6.9 to 7.1 in steps of 0.01 is 21 grid values around the fitted free energy.
  request.scanRange[1] = {6.9, 7.1, 0.01};
  RunSequence(console, request);
  EXPECT_TRUE(console.saw("Confidence interval analysis complete."));
  EXPECT_TRUE(console.saw("Confidence limits on parameter  1 at p = 0.67"));
  bool ok = false;
  const Json json = readJson(dir.path() / "t.json", ok);
  ASSERT_TRUE(ok) << dir.read("t.json");
  const auto& limits = json["limits"].items;
  // The JSON `limits` hold only the two specified levels. The standard levels appear in the limits
  // file.
  ASSERT_EQ(limits.size(), 2u);
  const double best = json["parameters"].items[0]["value"].number;
  for (const Json& l : limits) {
    EXPECT_EQ(l.keys(),
              (std::set<std::string>{"logic", "p", "level", "lower", "upper", "lower_coarse", "upper_coarse"}));
    EXPECT_EQ(l["logic"].number, 1);
    EXPECT_LT(l["lower"].number, best);
    EXPECT_GT(l["upper"].number, best);
  }
  // The level is written so that it reads back as exactly the double 0.67.
  EXPECT_EQ(limits[0]["p"].number, 0.67);
  EXPECT_EQ(limits[1]["p"].number, 0.9772);
  // The wider level gives the wider interval.
  EXPECT_LT(limits[1]["lower"].number, limits[0]["lower"].number);
  const auto lim = linesOf(dir.path() / "t.lim");
  ASSERT_EQ(lim.size(), 6u);  // the two specified levels, then 0.6827 and 0.95 on both bases
  EXPECT_EQ(lim[2].substr(0, 9), "1 0.6827 ");
  EXPECT_EQ(lim[2].substr(lim[2].size() - 10), " estimated");
  EXPECT_EQ(lim[5].substr(lim[5].size() - 6), " known");
  std::istringstream first(lim[0]);
  int logic = 0;
  double p = 0, level = 0, lower = 0, upper = 0;
  // Each limits-file line begins with logic, p, level, lower and upper, separated by whitespace.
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
  ASSERT_EQ(lim.size(), 6u);
  EXPECT_NE(lim[1].find("not reached not reached fine fine"), std::string::npos) << lim[1];
  bool ok = false;
  const Json json = readJson(dir.path() / "t.json", ok);
  ASSERT_TRUE(ok);
  // An unreached limit is written as the string "not reached" where a number would stand, so the
  // reader sees a string, not a number.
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
  // Scripted dialogue for two scans: logic 1 with field 1 over 6.8 to 7.2 by 0.02, and logic 2
  // with field 2 over 1.5 to 1.7 by 0.01, each confirmed with "t".
  console.input = {"t", "2", "1 1", "t", "6.8 7.2 0.02", "2 2", "t", "1.5 1.7 0.01"};
  RunSequence(console, RunRequest{});
  ASSERT_TRUE(console.saw("Confidence interval analysis complete."));
  const std::filesystem::path before = std::string(TALVOR_FIXTURE_DIR) + "/results-before-summary";
  // Drops every line that begins " Analysis " or " At time: ", so the clock lines alone may
  // differ.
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
    // An empty or missing fixture would compare equal to an empty output, so it must be present.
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
  // The queued 'S' keypress stops the fit, so no step is taken and the parameters keep their
  // starting values.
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
  // The library request answers the simulation's questions itself, so the run needs no console
  // input.
  request.library = true;  // answers the simulation's questions: no noise
  RunSequence(console, request);
  ASSERT_TRUE(console.saw("Simulation complete."));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "t.json"));
}

// ---------------------------------------------------------------------------------------------
// Uncertainties checked against calculations made here in double precision.

// Quantiles by other means than the kernel's: the normal by bisection on erfc, Student t by
// Simpson integration of its density.
double normalQuantile(double p) {
  // Bisection on [0, 10] for Phi(x) = 1 - erfc(x / sqrt 2) / 2, which only covers p in [0.5, 1).
  // For example, p = 0.975 gives about 1.96. 200 halvings go well past double resolution.
  double lo = 0.0, hi = 10.0;
  for (int i = 0; i < 200; ++i) {
    const double mid = (lo + hi) / 2;
    (1.0 - 0.5 * std::erfc(mid / std::sqrt(2.0)) < p ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

double tQuantile(double p, double nu) {
  // `c` is the Student t density's normalising constant, computed through lgamma so large nu
  // doesn't overflow the gamma function.
  const double c = std::exp(std::lgamma((nu + 1) / 2) - std::lgamma(nu / 2)) / std::sqrt(nu * std::acos(-1.0));
  const auto density = [&](double t) { return c * std::pow(1 + t * t / nu, -(nu + 1) / 2); };
  // P(T <= t) = 1/2 + the integral from 0 to t by Simpson's rule with n = 4000, an even count as
  // Simpson's rule needs. This holds for t >= 0 by symmetry.
  const auto cdf = [&](double t) {
    const int n = 4000;
    const double h = t / n;
    double sum = density(0) + density(t);
    for (int i = 1; i < n; ++i) sum += (i % 2 ? 4 : 2) * density(i * h);
    return 0.5 + sum * h / 3;
  };
  // Bisection on [0, 50]: p must be at least 0.5, and each of the 100 steps recomputes the whole
  // integral.
  double lo = 0.0, hi = 50.0;
  for (int i = 0; i < 100; ++i) {
    const double mid = (lo + hi) / 2;
    (cdf(mid) < p ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

// The raw sum of weighted squares of the closed form over all experiments of `state`.
double closedFormSum(const KernelState& state, const ClosedForm& model, const std::vector<double>& q) {
  // The weighted residual sum over every point of every experiment, in the same order as
  // `closedFormCurvature`. This is the quantity the kernel's chi-square is based on.
  double sum = 0.0;
  for (int e = 1; e <= state.experimentCount; ++e) {
    const CurveData& c = state.curve[state.experiment[e].timeDomainIndex];
    for (int i = c.firstPoint; i <= c.lastPoint; ++i) {
      const double r = c.points[i].y - model(state, e, q, c.points[i].x);
      sum += c.points[i].w * r * r;
    }
  }
  return sum;
}

// Levenberg-Marquardt in double over the entries of q that `free` marks; returns the minimum sum.
double minimise(const KernelState& state, const ClosedForm& model, std::vector<double>& q,
                const std::vector<bool>& free) {
  // `idx` maps the n free positions back into q. With n = 0 the loop never runs and the sum at q
  // is returned as it is.
  std::vector<size_t> idx;
  for (size_t k = 0; k < q.size(); ++k)
    if (free[k]) idx.push_back(k);
  const size_t n = idx.size();
  double s = closedFormSum(state, model, q), lambda = 1e-3;
  for (int iteration = 0; iteration < 500 && n > 0; ++iteration) {
    std::vector<std::vector<double>> a(n, std::vector<double>(n, 0.0));
    std::vector<double> g(n, 0.0);
    for (int e = 1; e <= state.experimentCount; ++e) {
      const CurveData& c = state.curve[state.experiment[e].timeDomainIndex];
      for (int i = c.firstPoint; i <= c.lastPoint; ++i) {
        const double x = c.points[i].x, w = c.points[i].w;
        const double r = c.points[i].y - model(state, e, q, x);
        std::vector<double> d(n);
        for (size_t k = 0; k < n; ++k) {
          const double h = 1e-6 * std::max(1.0, std::fabs(q[idx[k]]));
          auto up = q, down = q;
          up[idx[k]] += h;
          down[idx[k]] -= h;
          d[k] = (model(state, e, up, x) - model(state, e, down, x)) / (2 * h);
        }
        for (size_t r1 = 0; r1 < n; ++r1) {
          // With r = y - model and d the model's derivative, g = J^T W r, so solving (A + lambda
          // diag A) delta = g moves q towards a smaller sum.
          g[r1] += w * r * d[r1];
          for (size_t r2 = 0; r2 < n; ++r2) a[r1][r2] += w * d[r1] * d[r2];
        }
      }
    }
    bool improved = false;
    // Each failed trial multiplies lambda by 10, up to 30 times, which shortens the step and turns
    // it towards the gradient. A success divides lambda by 10, with a floor of 1e-12.
    for (int attempt = 0; attempt < 30 && !improved; ++attempt) {
      auto m = a;
      auto b = g;
      // Marquardt's damping scales the diagonal by 1 + lambda, so every parameter is damped in its
      // own units.
      for (size_t k = 0; k < n; ++k) m[k][k] *= 1 + lambda;
      for (size_t col = 0; col < n; ++col) {  // Gaussian elimination; m is positive definite
        for (size_t r = col + 1; r < n; ++r) {
          const double f = m[r][col] / m[col][col];
          for (size_t c2 = col; c2 < n; ++c2) m[r][c2] -= f * m[col][c2];
          b[r] -= f * b[col];
        }
      }
      std::vector<double> delta(n);
      // Back substitution on the upper-triangular system. `k-- > 0` counts an unsigned index down
      // to 0 without wrapping.
      for (size_t k = n; k-- > 0;) {
        double v = b[k];
        for (size_t c2 = k + 1; c2 < n; ++c2) v -= m[k][c2] * delta[c2];
        delta[k] = v / m[k][k];
      }
      auto trial = q;
      for (size_t k = 0; k < n; ++k) trial[idx[k]] += delta[k];
      const double st = closedFormSum(state, model, trial);
      // An equal sum is accepted. The relative test then ends the minimisation once a step gains
      // no more than 1e-13 of the sum.
      if (st <= s) {
        improved = true;
        const bool done = s - st <= 1e-13 * s;
        q = trial;
        s = st;
        lambda = std::max(lambda / 10, 1e-12);
        if (done) return s;
      } else {
        lambda *= 10;
      }
    }
    // No lambda within 30 tries lowered the sum, so q is taken as the minimum.
    if (!improved) break;
  }
  return s;
}

// Where the profile of q[0] (the rest refitted) crosses `level` on the side `direction`,
// starting from the minimum q and stepping by `step`: bisection once the level is passed.
double profileCrossing(const KernelState& state, const ClosedForm& model, const std::vector<double>& best,
                       double level, double direction, double step) {
  // Only q[0] is held. Each profile value refits all the others from `best`, not from the previous
  // point.
  std::vector<bool> rest(best.size(), true);
  rest[0] = false;
  const auto profile = [&](double v) {
    auto q = best;
    q[0] = v;
    return minimise(state, model, q, rest);
  };
  // Steps outward from the minimum until the profile reaches `level`, then bisects the last
  // bracket 60 times. The level must be reached on that side, or the walk does not end.
  double inside = best[0], outside = best[0] + direction * step;
  while (profile(outside) < level) {
    inside = outside;
    outside += direction * step;
  }
  for (int i = 0; i < 60; ++i) {
    const double mid = (inside + outside) / 2;
    (profile(mid) < level ? inside : outside) = mid;
  }
  return (inside + outside) / 2;
}

struct ProfileCase {
  const char* name;
  const char* example;
  ClosedForm model;
  // These values serve both to simulate the data and as the local fit's starting point.
  std::vector<double> truth;  // free parameters in logic order, the scanned one first
  unsigned seed;
};

class AgainstIndependentProfile : public ::testing::TestWithParam<ProfileCase> {};

// Data simulated here from the closed form with Gaussian noise, fitted and scanned by the
// kernel; the standard profile limits against the crossings of a profile refitted here.
TEST_P(AgainstIndependentProfile, StandardLimitsOnBothBases) {
  const ProfileCase& c = GetParam();
  // The seed goes into the test report, so a failing draw can be reproduced.
  RecordProperty("seed", static_cast<int>(c.seed));
  SCOPED_TRACE(::testing::Message() << "seed " << c.seed);
  TempDir dir;
  dir.copyExample(c.example, "nosim.tbl");
  RecordingConsole console;
  {
    auto state = std::make_unique<KernelState>();
    ASSERT_TRUE(readSettings("global.tbl", state->settings, console));
    ASSERT_EQ(readAnswerFile(*state, console), ReadResult::kOk);
    std::mt19937 random(c.seed);
    for (int e = 1; e <= state->experimentCount; ++e) {
      const CurveData& curve = state->curve[state->experiment[e].timeDomainIndex];
      std::string text;
      for (int i = curve.firstPoint; i <= curve.lastPoint; ++i) {
        // Sigma is 1/sqrt(w) of the example's weights, so the noise matches the weighting. The
        // kernel then reads the rounded sigma written in the third column.
        const double sigma = 1.0 / std::sqrt(curve.points[i].w);
        std::normal_distribution<double> noise(0.0, sigma);
        char line[96];
        std::snprintf(line, sizeof line, "%.6g %.7f %.4f\n", curve.points[i].x,
                      c.model(*state, e, c.truth, curve.points[i].x) + noise(random), sigma);
        text += line;
      }
      dir.write(state->experiment[e].dataFileName, text);
    }
  }
  RunRequest analysis;
  analysis.library = true;
  RunSequence(console, analysis);
  bool ok = false;
  const Json fitted = readJson(dir.path() / "t.json", ok);
  ASSERT_TRUE(ok);
  const double best = fitted["parameters"].items[0]["value"].number;
  const double se = fitted["parameters"].items[0]["standard_error"].number;
  // The grid spans the wider of the two standard-error bases: 4.5 of them on each side in steps of
  // a tenth, 91 values in all.
  const double wide = std::max(se, fitted["parameters"].items[0]["standard_error_scaled"].number);
  RunRequest scan;
  scan.library = true;
  scan.mode = 1;
  scan.scanCount = 1;
  scan.scanLogic[1] = 1;
  scan.scanRange[1] = {best - 4.5 * wide, best + 4.5 * wide, wide / 10};
  RunSequence(console, scan);
  const Json json = readJson(dir.path() / "t.json", ok);
  ASSERT_TRUE(ok) << dir.read("t.json");
  const auto& kernel = json["profile_limits"].items;
  // Four standard limits: 0.6827 and 0.95, each with sigma estimated and with sigma known.
  ASSERT_EQ(kernel.size(), 4u);

  // The same data, fitted and profiled here.
  auto state = std::make_unique<KernelState>();
  ASSERT_TRUE(readSettings("global.tbl", state->settings, console));
  ASSERT_EQ(readAnswerFile(*state, console), ReadResult::kOk);
  std::vector<double> q = c.truth;
  const double sMin = minimise(*state, c.model, q, std::vector<bool>(q.size(), true));
  int points = 0;
  for (int e = 1; e <= state->experimentCount; ++e) {
    const CurveData& curve = state->curve[state->experiment[e].timeDomainIndex];
    points += curve.lastPoint - curve.firstPoint + 1;
  }
  // nu' = points - free parameters. The kernel's `degrees_of_freedom_free` must equal it.
  const double nuFree = points - static_cast<double>(q.size());
  EXPECT_EQ(json["degrees_of_freedom_free"].number, nuFree);
  for (const Json& limit : kernel) {
    const double confidence = limit["confidence"].number;
    const std::string sigma = limit["sigma"].text;
    SCOPED_TRACE(::testing::Message() << confidence << " " << sigma);
    // With sigma known the level is sMin + z^2 for the two-sided normal point. For confidence
    // 0.95, z is about 1.96, so the level is sMin + 3.84. With sigma estimated it is sMin (1 + t^2
    // / nu'), using Student t on nu' degrees of freedom.
    const double level = sigma == "known" ? sMin + std::pow(normalQuantile((1 + confidence) / 2), 2)
                                          : sMin * (1 + std::pow(tQuantile((1 + confidence) / 2, nuFree), 2) / nuFree);
    // Stepping by half the wider error reaches these levels within a few refits before the
    // bisection starts.
    const double lower = profileCrossing(*state, c.model, q, level, -1.0, wide / 2);
    const double upper = profileCrossing(*state, c.model, q, level, +1.0, wide / 2);
    const double width = upper - lower;
    // Each side must agree within 2 % of the local interval's width.
    EXPECT_NEAR(limit["lower"].number, lower, 0.02 * width);
    EXPECT_NEAR(limit["upper"].number, upper, 0.02 * width);
    // On a grid of a tenth of an error, no limit should be flagged as coarse.
    EXPECT_EQ(limit["lower_coarse"].boolean, false);
    EXPECT_EQ(limit["upper_coarse"].boolean, false);
  }
}

INSTANTIATE_TEST_SUITE_P(Simulated, AgainstIndependentProfile,
                         ::testing::Values(ProfileCase{"Binding", "two-titrations", binding, {7.0, 1.6}, 20261},
                                           ProfileCase{"Denaturation", "denaturation", twoState,
                                                       {5.0, 1.25, 10.0, 2.0}, 20262}),
                         [](const auto& info) { return std::string(info.param.name); });

// The binding data are nearly linear in the free energy: its estimated 68.3 % limits lie at
// -+ t(nu', 0.84135) standard errors scaled by the chi-square over nu' = points - free
// parameters; and the constants' limits are the free energy's carried through K(G).
TEST(FitSummaryRun, NearlyLinearLimitsAreTStandardErrorsAndConstantsFollowTheirEnergy) {
  TempDir dir;
  dir.copyExample("two-titrations", "nosim.tbl");
  RecordingConsole console;
  RunRequest analysis;
  analysis.library = true;
  RunSequence(console, analysis);
  bool ok = false;
  const Json fitted = readJson(dir.path() / "t.json", ok);
  ASSERT_TRUE(ok);
  const double best = fitted["parameters"].items[0]["value"].number;
  const double se = fitted["parameters"].items[0]["standard_error"].number;
  RunRequest scan;
  scan.library = true;
  scan.mode = 1;
  scan.scanCount = 1;
  scan.scanLogic[1] = 1;
  // Plus and minus 4 unscaled errors in steps of se / 10.
  scan.scanRange[1] = {best - 4 * se, best + 4 * se, se / 10};
  RunSequence(console, scan);
  const Json json = readJson(dir.path() / "t.json", ok);
  ASSERT_TRUE(ok);
  // The scan's own fit, from the rewritten answer file, is the one its limits belong to; the
  // value is the float the kernel holds, written in its shortest form.
  const double fittedValue = static_cast<float>(json["parameters"].items[0]["value"].number);
  const double nuFree = json["degrees_of_freedom_free"].number;
  const double scaled = se * std::sqrt(json["chisquare_free"].number);
  // (1 + 0.6827) / 2 = 0.84135, so this is the one-sided t point for a two-sided 68.27 % interval,
  // times the error scaled by the reduced chi-square.
  const double half = tQuantile(0.84135, nuFree) * scaled;
  const Json& estimated = json["profile_limits"].items[0];
  ASSERT_EQ(estimated["confidence"].number, 0.6827);
  ASSERT_EQ(estimated["sigma"].text, "estimated");
  EXPECT_NEAR(fittedValue - estimated["lower"].number, half, 0.02 * half);
  EXPECT_NEAR(estimated["upper"].number - fittedValue, half, 0.02 * half);

  const Json& constant = json["constants"].items.at(0);
  const double temperature = constant["temperature"].number;
  // K at free energy g, found from the reported K: K(g) = K(G) exp((g - G) / (R T)).
  const auto kUnit = [&](double g) {
    return constant["K_unit"].number * std::exp((g - fittedValue) * kInverseR / temperature);
  };
  // The constant's limits follow the specified limits and then the standard ones, in that order.
  std::vector<const Json*> energyLimits;
  for (const Json& l : json["limits"].items) energyLimits.push_back(&l);
  for (const Json& l : json["profile_limits"].items) energyLimits.push_back(&l);
  const auto& limits = constant["limits"].items;
  ASSERT_EQ(limits.size(), energyLimits.size());
  for (size_t i = 0; i < limits.size(); ++i) {
    const Json& g = *energyLimits[i];
    SCOPED_TRACE(i);
    // K rises with G, so the lower energy limit gives K's lower and Kd's upper limit. A limit that
    // is not a number, such as "not reached", is carried over as the same text.
    if (g["lower"].type != Json::Type::kNumber || g["upper"].type != Json::Type::kNumber) {
      EXPECT_EQ(limits[i]["K_unit_lower"].text, g["lower"].text);
      EXPECT_EQ(limits[i]["Kd_unit_upper"].text, g["lower"].text);
      continue;
    }
    EXPECT_NEAR(limits[i]["K_unit_lower"].number, kUnit(g["lower"].number), 1e-7 * kUnit(g["lower"].number));
    EXPECT_NEAR(limits[i]["K_unit_upper"].number, kUnit(g["upper"].number), 1e-7 * kUnit(g["upper"].number));
    // Kd = 1 / K, so Kd's lower limit comes from the upper energy limit.
    EXPECT_NEAR(limits[i]["Kd_unit_lower"].number, 1 / kUnit(g["upper"].number), 1e-7 / kUnit(g["upper"].number));
    EXPECT_NEAR(limits[i]["Kd_unit_upper"].number, 1 / kUnit(g["lower"].number), 1e-7 / kUnit(g["lower"].number));
  }
  // The constant's scaled error uses sqrt of `chisquare`, not of `chisquare_free`.
  EXPECT_NEAR(constant["standard_error_scaled"]["K_unit"].number,
              constant["standard_error"]["K_unit"].number * std::sqrt(json["chisquare"].number),
              1e-6 * constant["standard_error_scaled"]["K_unit"].number);
}

// Cm = G / m with the delta-method error, from the closed-form covariance of the two-state curve.
TEST(FitSummary, DenaturationMidpointAndItsError) {
  FittedExample run("denaturation");
  std::vector<double> se;
  std::vector<std::vector<double>> corr;
  closedFormCovariance(*run.state, {1, 2, 3, 4}, twoState, se, corr);
  ASSERT_FALSE(run.summary.constants.empty());
  const DerivedConstant& c = run.summary.constants[0];
  ASSERT_EQ(c.slopeLogic, 2);
  const double g = run.state->parameters.value[1], m = run.state->parameters.value[2];
  const double cm = g / m;
  EXPECT_NEAR(c.cm, cm, 1e-6 * cm);
  EXPECT_NEAR(c.cm, 4.0, 0.1);  // the midpoint that made the data
  // Delta-method variance of G / m: (sigma_G^2 - 2 Cm rho sigma_G sigma_m + Cm^2 sigma_m^2) / m^2,
  // from the unscaled closed-form errors and correlation.
  const double variance = (se[0] * se[0] - 2 * cm * corr[0][1] * se[0] * se[1] + cm * cm * se[1] * se[1]) / (m * m);
  EXPECT_NEAR(c.cmError, std::sqrt(variance), 0.05 * std::sqrt(variance));
  // The scaled midpoint error is the unscaled one times sqrt of the fit's chi-square.
  EXPECT_NEAR(c.cmErrorScaled, c.cmError * std::sqrt(run.fit.chiSquare), 1e-9);
}

// Every bundled example stops at a minimum; one accepted step from the binding example's start
// does not.
TEST(FitSummary, ConvergedSaysWhetherTheFitSitsAtAMinimum) {
  for (const char* example : {"two-titrations", "dimer-titration", "denaturation"}) {
    FittedExample run(example);
    EXPECT_TRUE(run.summary.converged) << example << ": " << run.summary.endDetail;
    // Every example must also end with a predicted decrease below `kConvergedDecrease`.
    EXPECT_LT(run.summary.predictedDecrease, kConvergedDecrease) << example;
    EXPECT_TRUE(run.console.saw("Fit converged")) << example;
  }
  // One iteration is allowed, so the fit stops at the iteration limit after its first step and the
  // summary must say it is not converged.
  FittedExample early("two-titrations", {}, [](KernelSettings& s) { s.maxIterations = 1; });
  EXPECT_EQ(fitEndText(FitEnd::kIterationLimit), "iteration limit");
  EXPECT_FALSE(early.summary.converged) << early.summary.endDetail;
  EXPECT_GT(early.summary.predictedDecrease, 1.0);
  EXPECT_EQ(early.summary.endDetail.rfind("iteration limit, ", 0), 0u) << early.summary.endDetail;
  EXPECT_TRUE(early.console.saw("Fit stopped before a minimum: iteration limit"));
}

// P + L = PL with PL binding at two sites, each with its own free energy and signal: the data
// see only the isomer-averaged energy and signal, so those four are undetermined; the free
// protein's signal is determined, and its error is the same as with the two site signals fixed,
// and as in the 1:1 closed form that makes the same curve.
TEST(FitSummary, TwoSitesWithFreeSignalsNameTheUndeterminedAndKeepTheOthersErrors) {
  // Fixed-column model text written over bindm.ans in the copied project. Lines of 75 stars
  // separate its sections.
  const std::string model =
      "Number of Free Energy Equations:1\nNumber of Possible Species:3\nNumber of Elements:2\n"
      "Concentration Scaler(3=mM,6=uM,9=nM):6\nSolver:EQS\n" +
      std::string(75, '*') + "\n                01(01.00)(01.00)(00.00)(02.00)\n" +
      "                02(01.00)(00.00)(00.00)(01.00)\n                03(00.00)(01.00)(00.00)(01.00)\n" +
      std::string(75, '*') + "\n                01(0.00)(0.00)(0.00)\n                02(0.00)(0.00)(0.00)\n" +
      "                03(0.00)(0.00)(0.00)\n" + std::string(75, '*') +
      "\n                01(1.00)\n                01(1.00)\n                02(1.00)\n                03(1.00)\n";
  // Builds t.ans for two experiments that share the same six-parameter block. `fixSignals` marks
  // logic 3 and 4 as fixed, and logic 6 is fixed in both versions. Values are text so the second
  // run can start from the first run's printed results.
  const auto answer = [](bool fixSignals, const std::array<std::string, 6>& values) {
    const auto line = [](const char* kind, bool fix, int logic, const std::string& value) {
      char text[96];
      // The kind is padded to 7 columns and the "fix" flag to 16, then the logic number is written
      // twice as two digits, before the initial value.
      std::snprintf(text, sizeof text, "   bindm.ans %-7s%-16s%02d  %02d       %s\n", kind, fix ? "fix" : "", logic,
                    logic, value.c_str());
      return std::string(text);
    };
    std::string block = " -------parameter type-  P  L   ---logic #---  ---initial value---\n" +
                        line("xsiteG", false, 1, values[0]) + line("xsiteG", false, 2, values[1]) +
                        line("Xval", fixSignals, 3, values[2]) + line("Xval", fixSignals, 4, values[3]) +
                        line("Xval", false, 5, values[4]) + line("Xval", true, 6, values[5]) + " " +
                        std::string(65, '-') + "\n";
    return " Total number of experiments = 2\n Data type:TIMEGS\n Filename:binding1.dat\n" + block +
           " Data type:TIMEGS\n Filename:binding2.dat\n" + block +
           " grstate parameters follow:\n"
           " obspr 00 00 lig1  0002.000000 0000.000000 0000.000000 0000.000000 0000.000000\n 291.00\n"
           " obspr 00 00 lig1  0010.000000 0000.000000 0000.000000 0000.000000 0000.000000\n 291.00\n";
  };
  FittedExample freeSignals("two-titrations", [&](const TempDir& dir) {
    dir.write("bindm.ans", model);
    dir.write("t.ans", answer(false, {"7.0", "6.5", "1.5", "1.7", "1.0", "1.0"}));
  });
  EXPECT_EQ(freeSignals.summary.undetermined, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(freeSignals.console.saw("ill-conditioned in parameters 1 2 3 4;"));
  for (int l : {1, 2, 3, 4}) EXPECT_TRUE(std::isnan(freeSignals.parameter(l).standardError)) << l;
  std::array<std::string, 6> values;
  for (int l = 1; l <= 6; ++l) {
    char text[32];
    // %.7E gives eight significant digits, enough to carry each fitted float to the fixed run
    // without change.
    std::snprintf(text, sizeof text, "%.7E", static_cast<double>(freeSignals.state->parameters.value[l]));
    values[static_cast<size_t>(l - 1)] = text;
  }
  FittedExample fixedSignals("two-titrations", [&](const TempDir& dir) {
    dir.write("bindm.ans", model);
    dir.write("t.ans", answer(true, values));
  });
  EXPECT_TRUE(fixedSignals.summary.undetermined.empty());
  // Free protein signal (logic 5): its error must be the same, within 1 %, whether the site
  // signals are free and undetermined or fixed.
  const double withFree = freeSignals.parameter(5).standardError, withFixed = fixedSignals.parameter(5).standardError;
  EXPECT_NEAR(withFree, withFixed, 0.01 * withFixed);

  // The 1:1 curve with G and the bound signal that the isomer average gives, and the free
  // protein's signal: (G, X(PL), X(P)) is a full-rank parametrisation of the same curves.
  const ClosedForm oneToOne = [](const KernelState& state, int e, const std::vector<double>& q, double x) {
    // `binding` with X(PL) = 2 returns 2 fb + (1 - fb) = 1 + fb, so subtracting 1 leaves the
    // fraction bound.
    const double fb = (binding(state, e, {q[0], 2.0}, x) - 1.0);  // fraction bound, from X(PL) = 2
    return fb * q[1] + (1 - fb) * q[2];
  };
  const ParameterVector p = freeSignals.state->parameters.value;  // a copy: the state is reused below
  const double rt = 0.00199 * 291.0;
  // Isomer weights f = exp(G_i / RT) / sum, with RT as in `twoState` at 291 K. These give the
  // averaged energy and bound signal that the 1:1 curve sees.
  const double w1 = std::exp(p[1] / rt), w2 = std::exp(p[2] / rt);
  const double f1 = w1 / (w1 + w2), f2 = w2 / (w1 + w2);
  KernelState& st = *freeSignals.state;
  // The first run's state is rewritten as a three-parameter 1:1 problem: averaged G, averaged
  // X(PL) and X(P).
  st.parameters.count = 3;
  st.parameters.value[1] = static_cast<float>(f1 * p[1] + f2 * p[2]);
  st.parameters.value[2] = static_cast<float>(f1 * p[3] + f2 * p[4]);
  st.parameters.value[3] = p[5];
  std::vector<double> se;
  std::vector<std::vector<double>> corr;
  closedFormCovariance(st, {1, 2, 3}, oneToOne, se, corr);
  // se[2] is the 1:1 error of X(P), the free protein's signal.
  EXPECT_NEAR(withFree, se[2], 0.02 * se[2]);

  // And literally: the pseudo-inverse of the two-site curvature in double precision (Jacobi
  // eigenvectors of its unit-diagonal form, eigenvalues below 1e-9 of the largest dropped).
  const ClosedForm twoSites = [](const KernelState& state, int e, const std::vector<double>& q, double x) {
    const double rt = 0.00199 * state.experiment[e].ground.temperature;
    const double w1 = std::exp(q[0] / rt), w2 = std::exp(q[1] / rt);
    const double f1 = w1 / (w1 + w2), f2 = w2 / (w1 + w2);
    const double fb = binding(state, e, {f1 * q[0] + f2 * q[1], 2.0}, x) - 1.0;
    return fb * (f1 * q[2] + f2 * q[3]) + (1 - fb) * q[4];
  };
  const size_t n = 5;
  std::vector<double> q(n);
  for (size_t k = 0; k < n; ++k) q[k] = p[k + 1];
  std::vector<std::vector<double>> a = closedFormCurvature(st, q, twoSites);
  std::vector<double> scale(n);
  // Scaling to a unit diagonal puts every parameter in comparable units. The scale is undone at
  // the end by dividing by scale[4].
  for (size_t r = 0; r < n; ++r) scale[r] = std::sqrt(a[r][r]);
  for (size_t r = 0; r < n; ++r)
    for (size_t c = 0; c < n; ++c) a[r][c] /= scale[r] * scale[c];
  std::vector<std::vector<double>> v(n, std::vector<double>(n, 0.0));
  for (size_t r = 0; r < n; ++r) v[r][r] = 1.0;
  // Cyclic Jacobi rotations: each one zeroes a[r][c], and applying it to columns then rows keeps
  // `a` symmetric. `v` gathers the eigenvectors as columns, and 60 sweeps are many more than a 5 x
  // 5 matrix needs.
  for (int sweep = 0; sweep < 60; ++sweep) {
    for (size_t r = 0; r < n; ++r) {
      for (size_t c = r + 1; c < n; ++c) {
        // Off-diagonal values already at zero are skipped, which also avoids dividing by zero in
        // theta.
        if (std::fabs(a[r][c]) < 1e-300) continue;
        const double theta = (a[c][c] - a[r][r]) / (2 * a[r][c]);
        // `t` is the smaller root of t^2 + 2 theta t - 1 = 0, the choice that keeps the rotation
        // numerically stable.
        const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double cs = 1 / std::sqrt(t * t + 1), sn = t * cs;
        for (size_t k = 0; k < n; ++k) {
          const double akr = a[k][r], akc = a[k][c];
          a[k][r] = cs * akr - sn * akc;
          a[k][c] = sn * akr + cs * akc;
        }
        for (size_t k = 0; k < n; ++k) {
          const double ark = a[r][k], ack = a[c][k];
          a[r][k] = cs * ark - sn * ack;
          a[c][k] = sn * ark + cs * ack;
        }
        for (size_t k = 0; k < n; ++k) {
          const double vkr = v[k][r], vkc = v[k][c];
          v[k][r] = cs * vkr - sn * vkc;
          v[k][c] = sn * vkr + cs * vkc;
        }
      }
    }
  }
  // After the sweeps, the diagonal of `a` holds the eigenvalues.
  double largest = 0.0;
  for (size_t k = 0; k < n; ++k) largest = std::max(largest, a[k][k]);
  double variance = 0.0;
  int dropped = 0;
  for (size_t k = 0; k < n; ++k) {
    if (a[k][k] < 1e-9 * largest) {
      ++dropped;
      continue;
    }
    // Row 4 is X(P). Its pseudo-inverse variance sums v[4][k]^2 / lambda_k over the kept
    // eigenvalues only.
    variance += v[4][k] * v[4][k] / a[k][k];
  }
  // Two near-zero eigenvalues are expected: the data constrain only the averaged energy and signal
  // out of the four site parameters.
  EXPECT_EQ(dropped, 2);  // the two combinations the data cannot see
  // Dividing by scale[4] brings the error back from the unit-diagonal form to X(P)'s own units.
  const double pseudoInverse = std::sqrt(variance) / scale[4];
  EXPECT_NEAR(withFree, pseudoInverse, 0.02 * pseudoInverse);
}

}  // namespace
}  // namespace talvor
