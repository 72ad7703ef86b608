#include "kernel/model/descriptor.h"

#include <gtest/gtest.h>

#include <string>

namespace talvor {
namespace {

// What the kernel reads from a descriptor text: the keyword rules that look like faults are
// here on purpose (see the header).
TEST(Descriptor, ReadsModelFileKindsFixAndBoundKeys) {
  struct Case {
    const char* text;
    const char* modelFile;
    const char* kind;  // nullptr: none
    bool fixed;
    bool nonNegative;
  };
  const Case cases[] = {
      {"  dimerm.ans deltaG            ", "dimerm.ans", "deltaG", false, true},
      {"  dimerm.ans Xval   fix        ", "dimerm.ans", "Xval", true, false},
      {"  dimerm.ans Xval   FIX        ", "dimerm.ans", "Xval", false, false},
      {"  fixed.ans  Xval              ", "fixed.ans", "Xval", true, false},
      {"  single.ans Xval              ", "single.ans", "Xval", false, true},
      {"  Sval.ans   deltaH            ", "Sval.ans", "deltaH", false, false},
      {"  Xval.ans                     ", "Xval.ans", "Xval", false, false},
      {"                               ", "", nullptr, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Descriptor d;
    d = std::string(c.text).substr(1, kDescriptorWidth);
    EXPECT_EQ(d.modelFile(), c.modelFile);
    EXPECT_STREQ(d.kindName() == nullptr ? "(none)" : d.kindName(), c.kind == nullptr ? "(none)" : c.kind);
    EXPECT_EQ(d.fixed(), c.fixed);
    EXPECT_EQ(d.bounds().nonNegative, c.nonNegative);
  }
}

// A text holding several kinds gives the slot to each; the name in messages is the first in
// the model's order.
TEST(Descriptor, SeveralKindsInOneText) {
  Descriptor d;
  d = " tm.ans     deltaV deltaG      ";
  EXPECT_TRUE(d.has(ParameterKind::kDeltaG));
  EXPECT_TRUE(d.has(ParameterKind::kDeltaV));
  EXPECT_FALSE(d.has(ParameterKind::kXsiteG));
  EXPECT_STREQ(d.kindName(), "deltaG");
  EXPECT_EQ(d.text(), " tm.ans     deltaV deltaG      ");
}

}  // namespace
}  // namespace talvor
