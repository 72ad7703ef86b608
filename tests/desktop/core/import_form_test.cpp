// The import dialog's entries read into the reader's choices, and refused with a sentence.

#include "importer/import_form.h"

#include <gtest/gtest.h>

namespace {

using talvorgui::ImportDecimalChoice;
using talvorgui::ImportForm;
using talvorgui::ImportSigmaKind;
namespace im = talvor::import;

// The sigma value is read with a point although the data's decimal mark is set to comma; y columns
// are trimmed around commas and "3-40" sets the first and last line.
TEST(ImportForm, ReadsEntriesWithAPointWhateverTheLocale) {
  ImportForm form;
  form.xColumn = 2;
  form.yColumns = QStringLiteral(" 3, 4 ,5");
  form.sigmaKind = ImportSigmaKind::kPercent;
  form.sigmaValue = QStringLiteral("2.5");
  form.decimal = ImportDecimalChoice::kComma;
  form.fromUnit = QStringLiteral("MPa");
  form.toUnit = QStringLiteral("bar");
  form.rows = QStringLiteral("3-40");
  im::ImportChoices choices;
  QString error;
  // The error is streamed so a refusal shows its sentence.
  ASSERT_TRUE(talvorgui::readImportForm(form, choices, error)) << error.toStdString();
  EXPECT_EQ(choices.xColumn, 2);
  EXPECT_EQ(choices.yColumns, (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(choices.sigma.source, im::SigmaSource::kPercent);
  EXPECT_EQ(choices.sigma.value, 2.5);
  EXPECT_EQ(choices.decimal, im::DecimalMark::kComma);
  EXPECT_EQ(choices.fromUnit, "MPa");
  EXPECT_EQ(choices.firstLine, 3);
  EXPECT_EQ(choices.lastLine, 40);
}

// Each case changes one field of a default form; the refusal's message must contain the given
// fragment.
TEST(ImportForm, RefusesWhatCannotBeRead) {
  struct Case {
    void (*change)(ImportForm&);
    const char* error;
  };
  const Case cases[] = {
      {[](ImportForm& f) { f.yColumns = QStringLiteral("2;3"); }, "y columns"},
      {[](ImportForm& f) { f.sigmaKind = ImportSigmaKind::kColumn, f.sigmaValue = QStringLiteral("0"); }, "column"},
      {[](ImportForm& f) { f.sigmaKind = ImportSigmaKind::kConstant, f.sigmaValue = QStringLiteral("0,5"); }, "point"},
      {[](ImportForm& f) { f.fromUnit = QStringLiteral("nM"); }, "both units"},
      {[](ImportForm& f) { f.rows = QStringLiteral("3"); }, "3-40"},
  };
  for (const Case& c : cases) {
    ImportForm form;
    c.change(form);
    im::ImportChoices choices;
    QString error;
    EXPECT_FALSE(talvorgui::readImportForm(form, choices, error)) << c.error;
    EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
  }
}

}  // namespace
