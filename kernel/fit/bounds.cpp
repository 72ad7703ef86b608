#include "kernel/fit/bounds.h"

#include <string>
#include <string_view>

#include "kernel/base/console.h"
#include "kernel/base/fixed_format.h"

namespace talvor {
namespace {

// The keys that choose a rule, and how they match, live with the descriptor record
// (kernel/model/descriptor.h).

// Anisotropy beta and the order parameters <P2>, <P4> of a distribution of orientations.
constexpr float kBetaLow = -0.2f;
constexpr float kBetaHigh = 0.4f;
// Range of <P4> allowed by a given <P2> (quadratic lower, linear upper envelope).
constexpr float kP4LowQuadratic = 1.94444f;
constexpr float kP4LowLinear = 0.555556f;
constexpr float kP4LowConstant = 0.388889f;
constexpr float kP4HighLinear = 0.416667f;
constexpr float kP4HighConstant = 0.583333f;

const Descriptor& descriptorOf(const KernelState& state, int d) {
  static const Descriptor kBlank;
  if (d < 0 || d > kMaxDescriptors) return kBlank;
  return state.parameters.descriptor[static_cast<size_t>(d)];
}

// Applies the rules of one descriptor to value v of logic number `logic`. `p2` is the
// remembered <P2>, updated by an in-range `ptwo`. With a console the rules' messages are
// printed (the `ptwo` one always, the others under debug echo). Returns true on a violation.
bool violates(const Descriptor& d, int logic, float v, float& p2, bool debugEcho, Console* console) {
  const bool echo = console != nullptr && debugEcho;
  const BoundKeys& keys = d.bounds();
  // Every comparison is written so that a NaN compares false and passes.
  if (keys.beta) {
    if (v < kBetaLow || v > kBetaHigh) {
      if (echo) console->line(ListLine() << "Beta anis. param. exceeds...");
      return true;
    }
    return false;
  }
  if (keys.distribution) return false;

  if (keys.ptwo) {
    if (v < 0.0f || v > 1.0f) {
      if (console != nullptr) console->line(ListLine() << "ptwo order parameter exceeded bounds..");
      return true;
    }
    p2 = v;
  }
  if (keys.pfour) {
    const float lower = kP4LowQuadratic * p2 * p2 - kP4LowLinear * p2 - kP4LowConstant;
    const float upper = kP4HighLinear * p2 + kP4HighConstant;
    if (echo) console->line(ListLine() << "p4 bounds: " << lower << upper);
    if (v < lower || v > upper) {
      if (echo) console->line(ListLine() << "pfour order parameter exceeded bounds:" << v);
      return true;
    }
  }
  if (keys.nonNegative) {
    if (keys.sas) {
      if (echo) console->line(ListLine() << "SAS allowed negative in this case. ");
      return false;
    }
    if (v < 0.0f) {
      if (echo) {
        console->line(ListLine() << "Non-neg.bounds exceeded:");
        console->line(ListLine() << "Param of " << logic << " = " << v);
        console->line(ListLine() << "Parameter type = " << d.text());
      }
      return true;
    }
  }
  return false;
}

}  // namespace

bool BOUNDS(KernelState& state, const std::array<float, kMaxParameters + 1>& ptry, float& flamde, Console& console) {
  const KernelSettings& settings = state.settings;
  if (settings.performTrace) console.line(ListLine() << "Enter sub. BOUNDS.");
  for (int e = 1; e <= state.experimentCount; ++e) {
    const ExperimentRecord& experiment = state.experiment[static_cast<size_t>(e)];
    for (int j = 1; j <= kMaxLocalParameters; ++j) {
      const ParameterSlot& slot = experiment.slots[static_cast<size_t>(j)];
      const int logic = slot.logic;
      const Descriptor& d = descriptorOf(state, slot.descriptor);
      const float v = (logic >= 0 && logic <= kMaxParameters) ? ptry[static_cast<size_t>(logic)] : 0.0f;
      if (settings.debugEcho) {
        console.line(ListLine() << "Checking bounds of...");
        console.line(ListLine() << "Param of " << logic << " = " << v);
        console.line(ListLine() << "Parameter type = " << d.text());
      }
      if (logic == 0) break;
      if (violates(d, logic, v, state.boundsP2, settings.debugEcho, &console)) {
        flamde *= 10.0f;
        console.line(ListLine() << flamde);
        if (settings.performTrace) console.line(ListLine() << "RETURN from BOUNDS. (marq).");
        return true;
      }
    }
  }
  if (settings.performTrace) console.line(ListLine() << "RETURN from BOUNDS. (Nothing exceeded.)");
  return false;
}

bool firstOutOfBounds(const KernelState& state, const std::array<float, kMaxParameters + 1>& p, int& logic) {
  float p2 = state.boundsP2;
  for (int e = 1; e <= state.experimentCount; ++e) {
    const ExperimentRecord& experiment = state.experiment[static_cast<size_t>(e)];
    for (int j = 1; j <= kMaxLocalParameters; ++j) {
      const ParameterSlot& slot = experiment.slots[static_cast<size_t>(j)];
      if (slot.logic <= 0 || slot.logic > kMaxParameters) break;
      const float v = p[static_cast<size_t>(slot.logic)];
      if (violates(descriptorOf(state, slot.descriptor), slot.logic, v, p2, false, nullptr)) {
        logic = slot.logic;
        return true;
      }
    }
  }
  return false;
}

}  // namespace talvor
