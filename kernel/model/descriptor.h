#pragma once
// A parameter line's descriptor text (columns 2-31 of the answer file) and what the kernel reads
// from it, parsed once when the text is set: the model-file name, the parameter kinds, the fix
// mark and the keys of the parameter bounds. Every user of a descriptor takes this record.
//
// How the kernel reads the text, on purpose:
// - Every keyword is matched anywhere in the 30 characters, in lower case only. "fix" fixes a
//   parameter wherever it stands, so a model-file name holding "fix" fixes every parameter of its
//   experiment, and "FIX" in capitals fixes nothing. The desktop program's loader reads the same
//   text differently: it ticks the fix mark for "fix" in any case (containsIgnoringCase in
//   desktop/project/answer_file_loader.cpp), so a "FIX" file loads fixed and is fitted free.
// - Bound keys match inside model-file names too: "le" in "single.ans", "ac" in "react.ans" make
//   every parameter of that experiment non-negative.
// - A text may hold several kinds; the model assigns the slot to each of them.

#include <array>
#include <string>
#include <string_view>

namespace talvor {

constexpr int kDescriptorWidth = 30;
constexpr int kModelFileNameWidth = 12;

// Parameter kinds in the order the model assigns them.
enum class ParameterKind { kDeltaG, kXsiteG, kDeltaV, kMslope, kDeltaH, kSval, kEval, kXval };
constexpr int kParameterKindCount = 8;
// The keyword of a kind, as written in descriptor texts and t.json.
const char* kindKeyword(ParameterKind kind);

// Keys of the parameter bounds found in a descriptor text.
struct BoundKeys {
  bool beta = false;          // "bet": anisotropy beta within its range
  bool distribution = false;  // "dis": no bound at all
  bool ptwo = false;          // "ptwo": order parameter <P2> in [0, 1], remembered for <P4>
  bool pfour = false;         // "pfour": <P4> within the range allowed by <P2>
  bool nonNegative = false;   // any key of a kind that must not be negative
  bool sas = false;           // "sas": a non-negative kind allowed negative; summed in the result file
};

class Descriptor {
 public:
  Descriptor() : text_(kDescriptorWidth, ' ') {}
  Descriptor& operator=(std::string_view text);
  bool operator==(const Descriptor& other) const { return text_ == other.text_; }

  // The text as read (30 characters, blank-padded).
  const std::string& text() const { return text_; }
  bool blank() const { return text_.find_first_not_of(' ') == std::string::npos; }
  // The first 12 characters without their blanks.
  const std::string& modelFile() const { return modelFile_; }
  bool has(ParameterKind kind) const { return kinds_[static_cast<int>(kind)]; }
  // The kind that names the parameter: the first, in model order, found after the model-file
  // name, else anywhere in the text; nullptr when there is none.
  const char* kindName() const { return kindName_; }
  bool fixed() const { return fixed_; }
  const BoundKeys& bounds() const { return bounds_; }

 private:
  std::string text_;
  std::string modelFile_;
  std::array<bool, kParameterKindCount> kinds_{};
  const char* kindName_ = nullptr;
  bool fixed_ = false;
  BoundKeys bounds_;
};

}  // namespace talvor
