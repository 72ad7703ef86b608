/*
 * Parses a descriptor text once, on assignment, into the cached fields that Descriptor's accessors
 * return: the trimmed model-file name, which parameter kinds appear, the kind that names the
 * parameter, the fix mark and the bound keys. All matching is plain case-sensitive substring
 * search.
 */
#include "kernel/model/descriptor.h"

#include <algorithm>

#include "kernel/base/fixed_format.h"

namespace talvor {

namespace {

// Indexed by ParameterKind, so the entries must keep the enum's order.
constexpr const char* kKindKeywords[kParameterKindCount] = {"deltaG", "xsiteG", "deltaV", "mslope",
                                                            "deltaH", "Sval",   "Eval",   "Xval"};

// Keys of the kinds that must not be negative, of the fluorescence and the equilibrium analyses.
// Short keys such as "le" and "ac" also match inside a model-file name.
constexpr std::string_view kNonNegativeKeys[] = {"li", "ra",  "freq", "sas", "hwd",    "width",
                                                 "le", "std", "ac",   "phi", "deltaG", "ksv"};

bool contains(std::string_view text, std::string_view key) { return text.find(key) != std::string_view::npos; }

}  // namespace

const char* kindKeyword(ParameterKind kind) { return kKindKeywords[static_cast<int>(kind)]; }

Descriptor& Descriptor::operator=(std::string_view text) {
  text_ = std::string(text);
  const std::string_view all = text_;
  // The text is split at kModelFileNameWidth into name and tail; a shorter text is all name and
  // has an empty tail.
  modelFile_ = trimmed(all.substr(0, std::min<size_t>(kModelFileNameWidth, all.size())));
  const std::string_view tail = all.size() > kModelFileNameWidth ? all.substr(kModelFileNameWidth) : "";
  kindName_ = nullptr;
  for (int k = 0; k < kParameterKindCount; ++k) {
    kinds_[k] = contains(all, kKindKeywords[k]);
    // A kind found after the model-file name wins. A keyword inside the file name names the
    // parameter only when the tail holds none, through the second loop.
    if (kindName_ == nullptr && contains(tail, kKindKeywords[k])) kindName_ = kKindKeywords[k];
  }
  for (int k = 0; k < kParameterKindCount && kindName_ == nullptr; ++k)
    if (kinds_[k]) kindName_ = kKindKeywords[k];
  fixed_ = contains(all, "fix");
  // Resetting before matching keeps the keys of an earlier text from surviving reassignment.
  bounds_ = BoundKeys{};
  bounds_.beta = contains(all, "bet");
  bounds_.distribution = contains(all, "dis");
  bounds_.ptwo = contains(all, "ptwo");
  bounds_.pfour = contains(all, "pfour");
  // Any one key sets nonNegative, and "sas" sets it too, alongside its own flag.
  for (std::string_view key : kNonNegativeKeys) bounds_.nonNegative = bounds_.nonNegative || contains(all, key);
  bounds_.sas = contains(all, "sas");
  return *this;
}

}  // namespace talvor
