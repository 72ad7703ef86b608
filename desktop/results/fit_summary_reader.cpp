/*
 * Reads the fit summary JSON and the confidence-limits text file into the structures of the
 * header, and turns their numbers and bounds into display text. JSON reading goes through Fields,
 * and every Fields of one read shares a single fault string. Each accessor records only the first
 * problem and still returns a default, so parseFitSummary can ask for every field in turn and
 * check the fault once at the end. The limits file is read word by word and stops at the first bad
 * line. Both read functions report an absent file as kMissing before reading anything.
 */
#include "results/fit_summary_reader.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "core/text_file.h"

namespace talvorgui {

namespace {

SummaryRead invalid(const std::string& fileName, const std::string& where, const std::string& what) {
  return {SummaryReadStatus::kInvalid, fileName + ": " + where + ": " + what};
}

// Walks one JSON object and remembers the first fault, so that a reader can ask for every field
// in turn and look at the outcome once.
class Fields {
 public:
  // The fault is held by reference and shared with the caller and with the Fields of nested
  // objects, so a fault found at any depth ends the whole read. `path` prefixes the keys in
  // messages and is empty at the root.
  Fields(const QJsonObject& object, std::string path, std::string& fault)
      : object_(object), path_(std::move(path)), fault_(fault) {}

  // Every typed accessor below goes through here, so a missing key is reported as missing. The
  // accessors then skip their own type check for undefined values and return the default.
  QJsonValue required(const char* key) {
    const QJsonValue v = object_.value(QLatin1String(key));
    if (v.isUndefined()) fail(key, "is missing");
    return v;
  }
  int integer(const char* key) {
    const QJsonValue v = required(key);
    // A JSON number is always a double: 3.0 passes, while 3.5 fails because floor(3.5) is 3. The
    // isUndefined guard keeps the "is missing" message from required.
    if (!v.isUndefined() && (!v.isDouble() || v.toDouble() != std::floor(v.toDouble())))
      fail(key, "is not a whole number");
    return v.toInt();
  }
  // A number or null.
  std::optional<double> number(const char* key) {
    // Null is an accepted value and gives nullopt with no fault; a missing key also gives nullopt,
    // with the fault already set by required.
    const QJsonValue v = required(key);
    if (v.isDouble()) return v.toDouble();
    if (!v.isNull() && !v.isUndefined()) fail(key, "is neither a number nor null");
    return std::nullopt;
  }
  std::string text(const char* key) {
    // A null text gives an empty string with no fault.
    const QJsonValue v = required(key);
    if (v.isString()) return v.toString().toStdString();
    if (!v.isNull() && !v.isUndefined()) fail(key, "is not a text");
    return {};
  }
  bool flag(const char* key) {
    const QJsonValue v = required(key);
    // Only true or false passes; any other value reads as false.
    if (!v.isBool() && !v.isUndefined()) fail(key, "is not true or false");
    return v.toBool();
  }
  QJsonArray array(const char* key) {
    const QJsonValue v = required(key);
    // A wrong type gives an empty list, so loops over the result run zero times.
    if (!v.isArray() && !v.isUndefined()) fail(key, "is not a list");
    return v.toArray();
  }
  QJsonObject object(const char* key) {
    const QJsonValue v = required(key);
    // A wrong type gives an empty object, so its later fields all fault as missing, but only the
    // first fault is kept.
    if (!v.isObject() && !v.isUndefined()) fail(key, "is not an object");
    return v.toObject();
  }
  // Gives the dotted name used in messages: path "parameters[2]" and key "value" give
  // "parameters[2].value"; at the root it is just the key.
  std::string at(const char* key) const { return path_.empty() ? key : path_ + "." + key; }

 private:
  void fail(const char* key, const char* what) {
    // Later faults leave the first one unchanged.
    if (fault_.empty()) fault_ = "field \"" + at(key) + "\" " + what;
  }

  QJsonObject object_;
  std::string path_;
  std::string& fault_;
};

// indexed("constants", 0) gives "constants[0]".
std::string indexed(const std::string& list, int i) { return list + "[" + std::to_string(i) + "]"; }

// Elements of a list that must all be objects; the first that is not becomes the fault.
std::vector<QJsonObject> objects(const QJsonArray& list, const std::string& path, std::string& fault) {
  // Non-objects are left out of the result, and only the first of them is named in the fault.
  std::vector<QJsonObject> out;
  for (int i = 0; i < list.size(); ++i) {
    if (!list[i].isObject()) {
      if (fault.empty()) fault = "\"" + indexed(path, i) + "\" is not an object";
      continue;
    }
    out.push_back(list[i].toObject());
  }
  return out;
}

std::vector<int> integers(const QJsonArray& list, const std::string& path, std::string& fault) {
  std::vector<int> out;
  // A non-number still adds toInt's value of 0, so the result keeps the list's length.
  for (int i = 0; i < list.size(); ++i) {
    if (!list[i].isDouble() && fault.empty()) fault = "\"" + indexed(path, i) + "\" is not a number";
    out.push_back(list[i].toInt());
  }
  return out;
}

int lineOfOffset(std::string_view text, int offset) {
  int line = 1;
  for (int i = 0; i < offset && i < static_cast<int>(text.size()); ++i)
    if (text[static_cast<size_t>(i)] == '\n') ++line;
  return line;
}

bool parseDouble(std::string_view text, double& value) {
  // from_chars takes no leading '+', so one is dropped first. The whole word must be used and the
  // value must be finite, so "1.5x", "inf" and "nan" fail. from_chars does not depend on the
  // locale.
  if (text.empty()) return false;
  if (text.front() == '+') text.remove_prefix(1);
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(value);
}

bool parseWhole(std::string_view text, int& value) {
  // Here a '+' is not dropped, so "+3" fails, and so does trailing text such as "3a".
  if (text.empty()) return false;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

std::vector<std::string> words(const std::string& line) {
  // Splits on any whitespace, which also drops the CR that a CR LF line end leaves.
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Takes one bound from words[i...]: a number, "none", or the two words "not reached".
bool takeBound(const std::vector<std::string>& w, size_t& i, LimitBound& bound) {
  // On success `i` moves past the words used: two for "not reached", one otherwise. On failure
  // both `i` and `bound` keep their values.
  if (i >= w.size()) return false;
  if (w[i] == "not") {
    if (i + 1 >= w.size() || w[i + 1] != "reached") return false;
    bound = {LimitBound::Kind::kNotReached, 0.0};
    i += 2;
    return true;
  }
  if (w[i] == "none") {
    bound = {LimitBound::Kind::kNone, 0.0};
    ++i;
    return true;
  }
  double v = 0.0;
  if (!parseDouble(w[i], v)) return false;
  bound = {LimitBound::Kind::kValue, v};
  ++i;
  return true;
}

// A bound in the JSON: a number, "not reached", or null.
bool jsonBound(const QJsonValue& v, LimitBound& bound) {
  // Any other string or type returns false and leaves `bound` as it was; the caller turns this
  // into a fault.
  if (v.isDouble()) {
    bound = {LimitBound::Kind::kValue, v.toDouble()};
    return true;
  }
  if (v.isString() && v.toString() == QLatin1String("not reached")) {
    bound = {LimitBound::Kind::kNotReached, 0.0};
    return true;
  }
  if (v.isNull()) {
    bound = {LimitBound::Kind::kNone, 0.0};
    return true;
  }
  return false;
}

bool readWhole(const std::filesystem::path& file, std::string& text) {
  // The file is read in binary mode, so its bytes arrive as written. The function returns false
  // only when the file does not open or a read error sets badbit. An empty file reads as an empty
  // text, and the JSON parser then reports it.
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  text = content.str();
  return !in.bad();
}

}  // namespace

SummaryRead parseFitSummary(std::string_view json, const std::string& fileName, FitSummaryFile& out) {
  QJsonParseError error;
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())), &error);
  // A syntax error is placed by line; every later fault names the field path instead. `out` is
  // changed only when no fault was found.
  if (error.error != QJsonParseError::NoError)
    return invalid(fileName, "line " + std::to_string(lineOfOffset(json, error.offset)),
                   error.errorString().toStdString());
  if (!document.isObject()) return invalid(fileName, "line 1", "the summary is not a JSON object");

  FitSummaryFile summary;
  std::string fault;
  // The root and every nested Fields write into `fault`, so after the first problem the remaining
  // reads still run but add nothing.
  Fields root(document.object(), "", fault);
  summary.answerFile = root.text("answer_file");
  summary.end = root.text("end");
  summary.chiSquare = root.number("chisquare");
  summary.degreesOfFreedom = root.integer("degrees_of_freedom");
  const QJsonObject top = document.object();
  // The four newer fields are required only when "converged" is present; without it the summary
  // still reads and these members stay empty.
  if (top.contains(QLatin1String("converged"))) {
    summary.converged = root.flag("converged");
    summary.endDetail = root.text("end_detail");
    summary.degreesOfFreedomFree = root.integer("degrees_of_freedom_free");
    summary.chiSquareFree = root.number("chisquare_free");
  }

  const std::vector<QJsonObject> parameters = objects(root.array("parameters"), "parameters", fault);
  for (size_t i = 0; i < parameters.size(); ++i) {
    Fields f(parameters[i], indexed("parameters", static_cast<int>(i)), fault);
    SummaryParameterRow p;
    p.logic = f.integer("logic");
    p.descriptor = f.text("descriptor");
    p.kind = f.text("kind");
    p.fixed = f.flag("fixed");
    p.value = f.number("value");
    // Messages from this list read like "parameters[0].experiments[2]".
    p.experiments = integers(f.array("experiments"), f.at("experiments"), fault);
    p.standardError = f.number("standard_error");
    p.standardErrorScaled = f.number("standard_error_scaled");
    summary.parameters.push_back(std::move(p));
  }

  // A missing correlation object makes "order" and "matrix" missing too. Matrix entries are not
  // faulted: a non-number becomes NaN, and a row that is not a list becomes an empty row.
  Fields correlation(root.object("correlation"), "correlation", fault);
  summary.correlationOrder = integers(correlation.array("order"), "correlation.order", fault);
  const QJsonArray matrix = correlation.array("matrix");
  for (int r = 0; r < matrix.size(); ++r) {
    std::vector<double> row;
    for (const QJsonValue& v : matrix[r].toArray()) row.push_back(v.isDouble() ? v.toDouble() : std::nan(""));
    summary.correlation.push_back(std::move(row));
  }

  const std::vector<QJsonObject> constants = objects(root.array("constants"), "constants", fault);
  for (size_t i = 0; i < constants.size(); ++i) {
    Fields f(constants[i], indexed("constants", static_cast<int>(i)), fault);
    SummaryConstantRow c;
    c.logic = f.integer("logic");
    c.experiment = f.integer("experiment");
    c.species = f.integer("species");
    c.units = f.number("units");
    c.temperature = f.number("temperature");
    c.k = f.number("K");
    c.kUnit = f.number("K_unit");
    c.unit = f.text("unit");
    c.kdUnit = f.number("Kd_unit");
    // The nested standard_error object holds three values, each a number or null; its path gives
    // messages such as "constants[1].standard_error.K".
    Fields e(f.object("standard_error"), f.at("standard_error"), fault);
    c.kError = e.number("K");
    c.kUnitError = e.number("K_unit");
    c.kdUnitError = e.number("Kd_unit");
    summary.constants.push_back(std::move(c));
  }

  // Only a scan adds the limits.
  for (const char* list : {"limits", "profile_limits"}) {
    // Each list is optional. Both are read with the same row layout, into limits for "limits" and
    // into profileLimits for "profile_limits".
    if (!top.contains(QLatin1String(list))) continue;
    // The profile rows name their probability "confidence" instead of "p", and they also carry
    // "sigma".
    const bool standard = std::string(list) == "profile_limits";
    const std::vector<QJsonObject> limits = objects(root.array(list), list, fault);
    for (size_t i = 0; i < limits.size(); ++i) {
      Fields f(limits[i], indexed(list, static_cast<int>(i)), fault);
      ConfidenceLimitRow l;
      l.logic = f.integer("logic");
      // A null p or level becomes 0.0 because the row holds plain doubles.
      l.p = f.number(standard ? "confidence" : "p").value_or(0.0);
      if (standard) l.sigma = f.text("sigma");
      l.level = f.number("level").value_or(0.0);
      for (const auto& [key, bound] : {std::pair{"lower", &l.lower}, std::pair{"upper", &l.upper}}) {
        // Bounds are checked here instead of through Fields because a bound may be a number, the
        // string "not reached" or null; a missing key is already faulted by required.
        const QJsonValue v = f.required(key);
        if (!v.isUndefined() && !jsonBound(v, *bound) && fault.empty())
          fault = "field \"" + f.at(key) + "\" is neither a number, \"not reached\" nor null";
      }
      // The coarse marks go together: lower_coarse makes both keys required, and when it is absent
      // both stay false.
      if (limits[i].contains(QLatin1String("lower_coarse"))) {
        l.lowerCoarse = f.flag("lower_coarse");
        l.upperCoarse = f.flag("upper_coarse");
      }
      (standard ? summary.profileLimits : summary.limits).push_back(l);
    }
  }

  // How a scan ended, when it did not simply run to its end.
  if (top.contains(QLatin1String("scan_stopped"))) {
    // This value is read from `top` directly, so its fault carries no path prefix.
    const QJsonValue v = top.value(QLatin1String("scan_stopped"));
    if (!v.isBool() && fault.empty()) fault = "field \"scan_stopped\" is not true or false";
    summary.scanStopped = v.toBool();
  }
  if (top.contains(QLatin1String("scan_failed_points"))) {
    const std::vector<QJsonObject> failed = objects(root.array("scan_failed_points"), "scan_failed_points", fault);
    for (size_t i = 0; i < failed.size(); ++i) {
      Fields f(failed[i], indexed("scan_failed_points", static_cast<int>(i)), fault);
      FailedScanPoint point;
      point.logic = f.integer("logic");
      // One scanned parameter gives one grid value; the list form names one per parameter.
      for (const char* key : {"values", "value"}) {
        // Neither key is required or faulted. A number under either key adds one value, a list
        // adds its numbers and skips the rest, and anything else adds nothing. When both keys are
        // present, "values" comes first.
        const QJsonValue v = failed[i].value(QLatin1String(key));
        if (v.isDouble()) point.values.push_back(v.toDouble());
        for (const QJsonValue& item : v.toArray())
          if (item.isDouble()) point.values.push_back(item.toDouble());
      }
      summary.scanFailedPoints.push_back(point);
    }
  }

  if (!fault.empty()) return {SummaryReadStatus::kInvalid, fileName + ": " + fault};
  out = std::move(summary);
  return {SummaryReadStatus::kRead, {}};
}

SummaryRead readFitSummary(const std::filesystem::path& file, FitSummaryFile& out) {
  std::error_code error;
  // The error_code form of exists returns false instead of throwing, so a file whose existence
  // cannot be checked is reported as missing.
  if (!std::filesystem::exists(file, error)) return {SummaryReadStatus::kMissing, {}};
  std::string text;
  if (!readWhole(file, text)) return invalid(file.string(), "line 1", "the file cannot be read");
  return parseFitSummary(text, file.string(), out);
}

SummaryRead parseConfidenceLimits(const std::vector<std::string>& lines, const std::string& fileName,
                                  std::vector<ConfidenceLimitRow>& out, bool* stopped) {
  // Rows are gathered locally; `out` and `*stopped` are assigned only after every line has passed,
  // so on failure both keep their earlier values.
  std::vector<ConfidenceLimitRow> limits;
  bool stoppedLine = false;
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::vector<std::string> w = words(lines[n]);
    if (w.empty()) continue;
    // Only blank lines may follow "stopped", and they were already skipped above.
    if (stoppedLine) return invalid(fileName, "line " + std::to_string(n + 1), "text after the line \"stopped\"");
    // A scan stopped on request ends its file with this word (the kernel's confidence_limits.h).
    if (w.size() == 1 && w[0] == "stopped") {
      stoppedLine = true;
      continue;
    }
    const std::string where = "line " + std::to_string(n + 1);
    ConfidenceLimitRow row;
    // Logic numbers start at 1. "0" and "-2" are rejected, and so is "1.0", since parseWhole reads
    // a whole number only.
    if (!parseWhole(w[0], row.logic) || row.logic < 1) return invalid(fileName, where, "logic number \"" + w[0] + "\"");
    if (w.size() < 2 || !parseDouble(w[1], row.p)) return invalid(fileName, where, "field p is not a number");
    if (w.size() < 3 || !parseDouble(w[2], row.level)) return invalid(fileName, where, "field level is not a number");
    // For example, "3 0.67 12.5 not reached 1.25 coarse fine" has 8 words. The lower bound uses
    // two words (i goes from 3 to 5) and the upper bound one (i becomes 6). The marks set
    // lowerCoarse true and upperCoarse false, and i ends at 8, equal to the word count.
    size_t i = 3;
    if (!takeBound(w, i, row.lower))
      return invalid(fileName, where, "field lower is neither a number, \"not reached\" nor \"none\"");
    if (!takeBound(w, i, row.upper))
      return invalid(fileName, where, "field upper is neither a number, \"not reached\" nor \"none\"");
    // Marks are read only when at least two words remain; a single leftover word fails at the
    // final check.
    if (i + 2 <= w.size()) {
      const auto isMark = [](const std::string& m) { return m == "coarse" || m == "fine"; };
      if (!isMark(w[i]) || !isMark(w[i + 1]))
        return invalid(fileName, where, "marks after field upper are not \"coarse\" or \"fine\"");
      row.lowerCoarse = w[i] == "coarse";
      row.upperCoarse = w[i + 1] == "coarse";
      i += 2;
      // The basis is looked for only after the marks, so a basis without marks is left over and
      // rejected.
      if (i < w.size() && (w[i] == "estimated" || w[i] == "known")) row.sigma = w[i++];
    }
    if (i != w.size()) return invalid(fileName, where, "unexpected text after field upper");
    limits.push_back(row);
  }
  out = std::move(limits);
  if (stopped) *stopped = stoppedLine;
  return {SummaryReadStatus::kRead, {}};
}

SummaryRead readConfidenceLimits(const std::filesystem::path& file, std::vector<ConfidenceLimitRow>& out,
                                 bool* stopped) {
  std::error_code error;
  if (!std::filesystem::exists(file, error)) return {SummaryReadStatus::kMissing, {}};
  std::vector<std::string> lines;
  if (!readTextLines(file, lines)) return invalid(file.string(), "line 1", "the file cannot be read");
  return parseConfidenceLimits(lines, file.string(), out, stopped);
}

std::string significantText(const std::optional<double>& value, int digits) {
  // to_chars in general format picks fixed or scientific form as printf's %g does, without using
  // the locale. With 6 digits, 0.000123456789 gives "0.000123457" and 1.5e-7 gives "1.5e-07". NaN,
  // infinity and an empty value give "".
  if (!value || !std::isfinite(*value)) return {};
  char buffer[40];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, *value, std::chars_format::general, digits);
  return std::string(buffer, r.ptr);
}

std::string boundText(const LimitBound& bound) {
  // kNone leaves the switch and gives "none".
  switch (bound.kind) {
    case LimitBound::Kind::kValue:
      return significantText(bound.value);
    case LimitBound::Kind::kNotReached:
      return "not reached";
    case LimitBound::Kind::kNone:
      break;
  }
  return "none";
}

std::string inverseUnit(const std::string& unit) {
  const std::string suffix = "^-1";
  // The unit must be longer than "^-1", so "^-1" alone gives "". "M^-1" gives "M", and "uM" gives
  // "".
  if (unit.size() <= suffix.size() || unit.compare(unit.size() - suffix.size(), suffix.size(), suffix) != 0) return {};
  return unit.substr(0, unit.size() - suffix.size());
}

std::string boundText(const LimitBound& bound, int decimals) {
  // Non-values fall back to their word form. Decimals are clamped to 0..12, so 1.23456 with 2
  // decimals gives "1.23".
  if (bound.kind != LimitBound::Kind::kValue) return boundText(bound);
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, bound.value, std::chars_format::fixed,
                               std::clamp(decimals, 0, 12));
  return std::string(buffer, r.ptr);
}

std::string confidenceLimitsText(const std::vector<ConfidenceLimitRow>& limits, int logic, double step) {
  const auto shown = [step](const LimitBound& bound, bool coarse) {
    std::string text = boundText(bound);
    if (step > 0.0 && std::isfinite(step)) {
      // With step 0.01, a fine bound has resolution 0.001, whose -log10 is 3, so it gets 3
      // decimals; a coarse bound gets 2. With 0.00999999 the fine value is about 3.0000004, and
      // the 1e-3 margin keeps the ceiling at 3 instead of 4. A step of 10 or more gives 0 decimals
      // after clamping.
      const double resolution = coarse ? step : step / 10.0;
      // A step read back from float grid values (0.00999999 for 0.01) keeps its decimals.
      text = boundText(bound, static_cast<int>(std::ceil(-std::log10(resolution) - 1e-3)));
    }
    return coarse ? text + " (coarse)" : text;
  };
  std::string text;
  // Rows of other logic numbers are skipped. The heading is added at the first match, so no match
  // gives "". A row with a sigma shows its confidence as a percentage to 3 digits (p 0.6827 gives
  // "68.3 %, sigma estimated"); other rows show "p = 0.67".
  for (const ConfidenceLimitRow& l : limits) {
    if (l.logic != logic) continue;
    if (text.empty()) text = "Confidence limits, logic # " + std::to_string(logic) + ":";
    text += "\n" + (l.sigma.empty() ? "p = " + significantText(l.p)
                                    : significantText(100.0 * l.p, 3) + " %, sigma " + l.sigma) +
            ": lower " + shown(l.lower, l.lowerCoarse) + ", upper " + shown(l.upper, l.upperCoarse);
  }
  return text;
}

}  // namespace talvorgui
