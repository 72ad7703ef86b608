/*
 * Turns the equilibrium state of one point into its model value. parseObservable maps a keyword to
 * an Observable through the kKeywords table, and observableElement picks the element whose
 * intensity is weighed. observableValue builds isomer weights with intensityWeight and
 * intensityNormaliser. It then returns a signal average weighted by intensity, one isomer's
 * intensity share mapped by mapFraction, or an isomer concentration for xconc. twoStateValue
 * bypasses the speciation and places the two-state fraction on the S..E scale.
 */
#include "kernel/model/observables.h"

#include <array>
#include <cmath>

namespace talvor {

namespace {

struct Keyword {
  std::string_view text;
  Observable kind;
};

constexpr Keyword kKeywords[] = {
    {"obspr", Observable::kObspr}, {"obsl1", Observable::kObsl1}, {"obsl2", Observable::kObsl2},
    {"xfrac", Observable::kXfrac}, {"xfrl1", Observable::kXfrl1}, {"xfrl2", Observable::kXfrl2},
    {"xconc", Observable::kXconc},
};

// w_e(i, k) = CI(i, k) a_e(i) QY(i, k) / C_e, CI being the isomer's concentration.
float intensityWeight(const PointState& point, int element, int i, int k) {
  const SpeciesEntry& species = point.model.entry[i];
  // The isomer's concentration is its share FRAC times the species' free concentration.
  const float isomerConcentration = point.fraction[i][k] * point.free[i];
  return isomerConcentration * species.coefficient[element] * species.quantumYield[k] / point.total[element];
}

// Z_e: the weights of every isomer of every species that holds the element.
float intensityNormaliser(const PointState& point, int element) {
  float sum = 0.0f;
  for (int i = 1; i <= point.model.species; ++i) {
    // Species whose coefficient for the element is not above 0 add no weight.
    if (!(point.model.entry[i].coefficient[element] > 0.0f)) continue;
    for (int k = 1; k <= point.model.entry[i].isomers; ++k) sum += intensityWeight(point, element, i, k);
  }
  return sum;
}

}  // namespace

bool parseObservable(std::string_view keyword, Observable& kind) {
  constexpr size_t kWidth = 5;
  // The text is cut to five characters and its trailing blanks are dropped: "xfrac1" matches
  // xfrac, "xfr" matches nothing, and blank text matches nothing.
  if (keyword.size() > kWidth) keyword = keyword.substr(0, kWidth);
  const size_t end = keyword.find_last_not_of(' ');
  keyword = end == std::string_view::npos ? std::string_view() : keyword.substr(0, end + 1);
  for (const Keyword& k : kKeywords) {
    if (k.text == keyword) {
      kind = k.kind;
      return true;
    }
  }
  return false;
}

int observableElement(Observable kind) {
  switch (kind) {
    case Observable::kObspr:
    case Observable::kXfrac:
      return 1;
    case Observable::kObsl1:
    case Observable::kXfrl1:
      return 2;
    case Observable::kObsl2:
    case Observable::kXfrl2:
      return 3;
    case Observable::kXconc:
      return 0;
  }
  return 0;
}

float observableValue(Observable kind, const PointState& point) {
  const int xs = point.fractionSpecies;
  const int xk = point.fractionSite;
  const int element = observableElement(kind);
  switch (kind) {
    case Observable::kObspr:
    case Observable::kObsl1:
    case Observable::kObsl2: {
      // Each weight is computed once, for the normaliser and again for the sum, in the same order.
      std::array<float, kMaxSpecies * kMaxIsomers> weight;
      size_t count = 0;
      float normaliser = 0.0f;
      for (int i = 1; i <= point.model.species; ++i) {
        if (!(point.model.entry[i].coefficient[element] > 0.0f)) continue;
        for (int k = 1; k <= point.model.entry[i].isomers; ++k) {
          weight[count] = intensityWeight(point, element, i, k);
          normaliser += weight[count++];
        }
      }
      float value = 0.0f;
      count = 0;
      for (int i = 1; i <= point.model.species; ++i) {
        if (!(point.model.entry[i].coefficient[element] > 0.0f)) continue;
        for (int k = 1; k <= point.model.entry[i].isomers; ++k)
          value += weight[count++] / normaliser * point.signal[i][k];
      }
      return value;
    }
    case Observable::kXfrac:
    case Observable::kXfrl1:
    case Observable::kXfrl2: {
      const float v = intensityWeight(point, element, xs, xk) / intensityNormaliser(point, element);
      return mapFraction(v, point.low, point.high);
    }
    case Observable::kXconc:
      return point.fraction[xs][xk] * point.free[xs];
  }
  return 0.0f;
}

float mapFraction(float v, float low, float high) {
  // With S = 2, E = 5 and v = 0.4, the result is 2 + 0.4 * 3 = 3.2. Equal levels return v.
  if (high > low) return high - low == 1.0f ? v : low + v * (high - low);
  if (low > high) return low - high == 1.0f ? v : low - v * (low - high);
  return v;
}

float twoStateValue(float effectiveEnergy, float rt, float q, float low, float high) {
  // fA = w / (1 + w) with w = exp(-EFF / RT), written with 1 / w where w overflows single
  // precision, so that a very stable or very unstable species gives 1 or 0 and not inf / inf.
  const float fractionA = 1.0f / (1.0f + std::exp(effectiveEnergy / rt));
  const float fractionB = 1.0f / (1.0f + std::exp(-effectiveEnergy / rt));
  // fractionB / fractionA equals 1 / w, so span = 1 + 1 / (q w). At EFF 0 and q 1, span is 2, and
  // S = 0, E = 2 give 1.
  const float span = 1.0f + fractionB / (q * fractionA);
  if (low > high) return low - high == 1.0f ? 1.0f - fractionA : low - (low - high) / span;
  return high - low == 1.0f ? 1.0f - fractionA : low + (high - low) / span;
}

}  // namespace talvor
