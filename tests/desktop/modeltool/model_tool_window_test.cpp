/*
 * Drives the Model Making Tool window through its widgets inside a full MainWindow, as a user
 * would. init gives each test a fresh temporary folder with a data subfolder, a reset dialog
 * recorder and a new main window, then opens the tool with the cmdteach button. Pointer work goes
 * through placeSpecies and placeMark, and text entry through typeInto. Closing the tool with
 * cmdclose hands the drawing to the project, which the tests read back from the main window's
 * fields and master table. Dialogs record their messages instead of showing them, so tests assert
 * on dialogs_.messages.
 */
#include "modeltool/model_tool_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "core/widget_names.h"
#include "project/master_table_window.h"
#include "shell/main_window.h"
#include "support/grid_text.h"
#include "support/recording_dialogs.h"
#include "tool_driver.h"

using namespace talvorgui;

// The Model Making Tool driven through its controls from the main window's "Model-1" tab.
class ModelToolWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void drawnDimerAndComplexBecomeTheProject();
  void keysSetIsomersMoveAndDelete();
  void heldKeyFlagsFollowReleasesElsewhere();
  void thirteenthSpeciesIsRefused();
  void scaleLabelsFollowTheScaleBoxes();
  void closingKeepsTheDrawingUntilClearAll();
  void drawingWithoutMarksLeavesTheProject();
  void acceptedDrawingLeavesNoOldMarksOrLinks();
  void captionsStayAboveTheMarks();

 private:
  template <typename T>
  T* tool(const QString& name) {
    // Looks the widget up by object name under the tool window only.
    return named<T>(form7_, name);
  }
  void click(const char* name) { clickCommand(form7_, name); }
  void openTool();

  // Held by pointer so that init can build a new folder, and a main window over it, for every
  // test.
  std::unique_ptr<QTemporaryDir> folder_;
  RecordingDialogs dialogs_;
  RecordingOpener opener_;
  std::unique_ptr<MainWindow> window_;
  // Found by its object name, form7, in the main window, which owns it.
  ModelToolWindow* form7_ = nullptr;
};

void ModelToolWindowTest::init() {
  folder_ = std::make_unique<QTemporaryDir>();
  QDir(folder_->path()).mkpath(QStringLiteral("data"));
  // The recorder is reset so that messages from an earlier test do not count.
  dialogs_ = RecordingDialogs();
  window_ = std::make_unique<MainWindow>(folder_->path(), dialogs_, opener_);
  window_->show();
  form7_ = named<ModelToolWindow>(window_.get(), QStringLiteral("form7"));
  QVERIFY(form7_);
  openTool();
}

// Destroying the main window also destroys its child tool window, and init looks up form7_ again.
void ModelToolWindowTest::cleanup() { window_.reset(); }

void ModelToolWindowTest::openTool() {
  // The cmdteach button on the main window shows the tool, and the title check confirms the right
  // window came up.
  QTest::mouseClick(named<QPushButton>(window_.get(), QStringLiteral("cmdteach")), Qt::LeftButton);
  QVERIFY(form7_->isVisible());
  QCOMPARE(form7_->windowTitle(), QStringLiteral("Model Making Tool"));
}

// A protein M that dimerises (M2) and binds a ligand D one to one (M1D1), drawn box by box.
void ModelToolWindowTest::drawnDimerAndComplexBecomeTheProject() {
  click("cmdspecies");
  click("cmdspecies");
  auto* dimer = tool<QLabel>(QStringLiteral("species_1"));
  auto* complex = tool<QLabel>(QStringLiteral("species_2"));
  QVERIFY(dimer->isVisible() && complex->isVisible());

  // Dropped with its top edge a quarter down the default 0..30 scale: 7.5 kcal/mol.
  placeSpecies(form7_, 1, 3000, 4440);
  QCOMPARE(dimer->text(), QStringLiteral("7.5"));
  // placeSpecies takes the box centre, so the left edge is 3000 minus half the 1695 width. The top
  // edge is 4440, and both are converted to pixels.
  QCOMPARE(dimer->pos(), toolPixels(3000 - 1695.0 / 2, 4440));
  // A placed box is painted with this light blue background.
  QCOMPARE(dimer->palette().color(QPalette::Window), QColor(192, 192, 255));

  // Energy typed: the box goes half way down the scale.
  QTest::keyClick(complex, Qt::Key_Return);
  auto* editor = tool<QLineEdit>(QStringLiteral("mskGvalue"));
  QVERIFY(editor->isVisible());
  // While the energy is typed, the box is hidden and the editor is shown in its place.
  QVERIFY(!complex->isVisible());
  typeInto(editor, QStringLiteral("15"));
  QTest::keyClick(editor, Qt::Key_Return);
  QVERIFY(!editor->isVisible());
  QVERIFY(complex->isVisible());
  QCOMPARE(complex->text(), QStringLiteral("15"));
  // 15 on the 0..30 scale puts the top edge at 6360 twips, checked here in pixels.
  QCOMPARE(complex->y(), qRound(6360 / kToolTwipsPerPixel));

  for (const char* command : {"cmdele1", "cmdele1", "cmdele1", "cmdele2"}) click(command);
  // Image1 shows because kind 1 has marks. No kind 3 mark was made, so Image3 stays hidden.
  QVERIFY(tool<QLabel>(QStringLiteral("Image1"))->isVisible());
  QVERIFY(!tool<QLabel>(QStringLiteral("Image3"))->isVisible());
  const double dimerLeft = 3000 - 1695.0 / 2;
  // Two kind 1 marks inside the dimer box make it M2.
  placeMark(form7_, 1, 1, dimerLeft + 400, 4440 + 250);
  placeMark(form7_, 1, 2, dimerLeft + 900, 4440 + 250);
  // Never dragged, the complex keeps the left edge it was created with.
  placeMark(form7_, 1, 3, 1800 + 400, 6360 + 250);
  // One mark of each kind inside the complex box makes it M1D1.
  placeMark(form7_, 2, 1, 1800 + 900, 6360 + 250);
  typeInto(tool<QLineEdit>(QStringLiteral("txtexptN")), QStringLiteral("2"));

  // Closing with marks drawn writes the model into the project without any message.
  click("cmdclose");
  QVERIFY(!form7_->isVisible());
  QVERIFY(dialogs_.messages.isEmpty());
  // Reads a main window field that may be a line edit or a label, by its plain name or by array
  // index k.
  const auto text = [this](const char* name, int k = 0) {
    const QString objectName = k ? arrayName(name, k) : QString::fromLatin1(name);
    if (auto* edit = named<QLineEdit>(window_.get(), objectName)) return edit->text();
    return named<QLabel>(window_.get(), objectName)->text();
  };
  QCOMPARE(text("txtNele"), QStringLiteral("2"));
  // Four species: the two drawn boxes, then the free elements M1 and D1.
  QCOMPARE(text("txtNsp"), QStringLiteral("4"));
  QCOMPARE(named<QComboBox>(window_.get(), QStringLiteral("ComboNexp"))->currentText(), QStringLiteral("2"));
  // Each row holds the coefficients of elements 1 and 2, the isomer count and the formula.
  const char* expected[4][4] = {
      {"2", "0", "1", "M2"}, {"1", "1", "1", "M1D1"}, {"1", "0", "1", "M1"}, {"0", "1", "1", "D1"}};
  for (int s = 1; s <= 4; ++s) {
    QCOMPARE(text("txtmodelc1", s), QString::fromLatin1(expected[s - 1][0]));
    QCOMPARE(text("txtmodelc2", s), QString::fromLatin1(expected[s - 1][1]));
    QCOMPARE(text("txtisomer", s), QString::fromLatin1(expected[s - 1][2]));
    QCOMPARE(text("lblDeltaG", s), QString::fromLatin1(expected[s - 1][3]));
  }

  // The energies start every experiment's deltaG in the master table.
  for (int k = 1; k <= 2; ++k) {
    // Each experiment gets the first entry of its type and observable combos before the master
    // table opens.
    named<QComboBox>(window_.get(), arrayName("Comboexptype", k))->setCurrentIndex(0);
    named<QComboBox>(window_.get(), arrayName("Comboobs", k))->setCurrentIndex(0);
  }
  named<QPushButton>(window_.get(), QStringLiteral("cmdmastert"))->click();
  auto* grid = named<QTableWidget>(window_->masterTableWindow(), QStringLiteral("MSHFlexGrid1"));
  QVERIFY(grid);
  for (int k = 1; k <= 2; ++k) {
    // Row 1 holds the dimer's deltaG and row 3 the complex's, since each one-site species takes
    // two rows. Experiment k's value is in column 2k-1.
    QCOMPARE(gridText(grid, 1, 2 * k - 1), QStringLiteral("7.5000000E+00"));
    QCOMPARE(gridText(grid, 3, 2 * k - 1), QStringLiteral("1.5000000E+01"));
  }
}

void ModelToolWindowTest::keysSetIsomersMoveAndDelete() {
  click("cmdspecies");
  auto* box = tool<QLabel>(QStringLiteral("species_1"));
  placeSpecies(form7_, 1, 3000, 6360);
  // Digit 3 sets three isomers, keypad 1 brings the count back to 1, and the caption then drops
  // its isomer part.
  QTest::keyClick(box, Qt::Key_3);
  QCOMPARE(box->text(), QStringLiteral("15.0  Isomers:  3"));
  QTest::keyClick(box, Qt::Key_1, Qt::KeypadModifier);
  QCOMPARE(box->text(), QStringLiteral("15.0"));
  // 25 twips up on a 30 kcal/mol scale of 7680 twips.
  QTest::keyClick(box, Qt::Key_Up);
  QCOMPARE(form7_->drawing().species[0].top, 6335.0);
  // 15 minus 25*30/7680, which is 0.09765625, gives 14.90234375, shown as 14.90234.
  QCOMPARE(box->text(), QStringLiteral("14.90234"));
  QTest::keyClick(box, Qt::Key_Right);
  // Right moves the box 100 twips without changing the energy, so the caption stays the same.
  QCOMPARE(form7_->drawing().species[0].left, 3000 - 1695.0 / 2 + 100);
  QCOMPARE(box->text(), QStringLiteral("14.90234"));
  QTest::keyClick(box, Qt::Key_Delete);
  QVERIFY(!box->isVisible());
}

// A Delete hands the focus to "Create a Species", where the key is released; the next key on
// another box must not find Delete still held.
void ModelToolWindowTest::heldKeyFlagsFollowReleasesElsewhere() {
  click("cmdspecies");
  click("cmdspecies");
  auto* first = tool<QWidget>(QStringLiteral("species_1"));
  auto* second = tool<QWidget>(QStringLiteral("species_2"));
  QTest::keyPress(first, Qt::Key_Delete);
  // The release arrives at cmdspecies, not at the deleted box, and must still clear the held
  // Delete.
  QTest::keyRelease(tool<QPushButton>(QStringLiteral("cmdspecies")), Qt::Key_Delete);
  QVERIFY(!first->isVisible());
  QTest::keyClick(second, Qt::Key_Down);
  QVERIFY(second->isVisible());
  // With Delete still held, Down would delete the second box. Instead the box moves 25 twips down
  // from 1775, where new boxes start.
  QCOMPARE(form7_->drawing().species[1].top, 1775.0 + 25);
}

void ModelToolWindowTest::thirteenthSpeciesIsRefused() {
  for (int n = 1; n <= 13; ++n) click("cmdspecies");
  // The thirteenth click shows the limit message once and leaves all twelve boxes shown.
  QCOMPARE(dialogs_.messages, QStringList{QStringLiteral("Only 12 species allowed!!")});
  QVERIFY(tool<QWidget>(QStringLiteral("species_12"))->isVisible());
}

void ModelToolWindowTest::scaleLabelsFollowTheScaleBoxes() {
  const auto labels = [this] {
    QStringList texts;
    // Indices in this order run from the lowest label to the highest: 0 and 3 are the ends, 1 and
    // 2 the quarters and 4 the middle.
    for (int label : {0, 1, 4, 2, 3}) texts << tool<QLabel>(arrayName("lblGscale", label))->text();
    return texts;
  };
  QCOMPARE(labels(), (QStringList{"0.00", "7.5", "15", "22.5", "30"}));
  typeInto(tool<QLineEdit>(QStringLiteral("txtdeltaGmax")), QStringLiteral("10"));
  QCOMPARE(labels(), (QStringList{"0.0", "2.5", "5.0", "7.5", "10.0"}));
  typeInto(tool<QLineEdit>(QStringLiteral("txtdeltaGmin")), QStringLiteral("-10"));
  QCOMPARE(labels(), (QStringList{"-10.0", "-5.0", "0.0", "5.0", "10.0"}));
  // Emptied on the way, then a lone minus sign that is no number yet.
  typeInto(tool<QLineEdit>(QStringLiteral("txtdeltaGmin")), QStringLiteral("-"));
  // The emptied Gmin wrote 0.000 to the lowest label and the lone minus changed nothing, so the
  // other labels keep their -10..10 values.
  QCOMPARE(labels(), (QStringList{"0.000", "-5.0", "0.0", "5.0", "10.0"}));

  click("cmdspecies");
  placeSpecies(form7_, 1, 3000, 6360);
  // With Gmin read as 0 and Gmax as 10, a top edge at 6360, half way down, gives 5.
  QCOMPARE(tool<QLabel>(QStringLiteral("species_1"))->text(), QStringLiteral("5.0"));
}

void ModelToolWindowTest::closingKeepsTheDrawingUntilClearAll() {
  click("cmdspecies");
  click("cmdele2");
  form7_->close();
  QVERIFY(!form7_->isVisible());
  openTool();
  // close() only hides the tool, so the box, the mark and its picture come back on reopening.
  QVERIFY(tool<QWidget>(QStringLiteral("species_1"))->isVisible());
  QVERIFY(tool<QWidget>(QStringLiteral("ele2_1"))->isVisible());
  QVERIFY(tool<QWidget>(QStringLiteral("Image2"))->isVisible());
  QCOMPARE(tool<QPushButton>(QStringLiteral("cmdclear"))->toolTip(),
           QStringLiteral("Careful! This button deletes everything!"));
  // cmdclear empties the drawing, hiding its boxes, marks and pictures.
  click("cmdclear");
  QVERIFY(!tool<QWidget>(QStringLiteral("species_1"))->isVisible());
  QVERIFY(!tool<QWidget>(QStringLiteral("ele2_1"))->isVisible());
  QVERIFY(!tool<QWidget>(QStringLiteral("Image2"))->isVisible());
}

void ModelToolWindowTest::drawingWithoutMarksLeavesTheProject() {
  click("cmdspecies");
  // A drawing with no marks names no element, so closing leaves txtNsp empty and ComboNexp with no
  // selection.
  click("cmdclose");
  QVERIFY(!form7_->isVisible());
  QVERIFY(dialogs_.messages.isEmpty());
  QCOMPARE(named<QLineEdit>(window_.get(), QStringLiteral("txtNsp"))->text(), QString());
  QCOMPARE(named<QComboBox>(window_.get(), QStringLiteral("ComboNexp"))->currentIndex(), -1);
}

// A fix mark and a link pattern of the project before the drawing must not fix or link a
// parameter of the drawn model.
void ModelToolWindowTest::acceptedDrawingLeavesNoOldMarksOrLinks() {
  Session& session = window_->session();
  // Builds a project of one element and two species over two titration experiments. It then puts
  // an F mark in row 1 and the link list 1,2 in the table's last column.
  session.edit(Session::Model | Session::MasterTable, [](ProjectModel& project, MasterTableState& state) {
    project.neleText = "1";
    project.nspText = "2";
    setNumberOfExperiments(project, 2);
    activateModel(project);
    setObservable(project, 1, 0);
    setObservable(project, 2, 0);
    setExperimentType(project, 1, kTitrationFirst);
    setExperimentType(project, 2, kTitrationFirst);
    showModel(project);
    buildMasterTable(state, project);
    state.table.text(1, 4) = "F";
    state.table.text(1, state.table.cols - 1) = "       1,2";
  });

  // The drawn model is one box at 7.5 kcal/mol with one kind 1 mark, over two experiments.
  click("cmdspecies");
  placeSpecies(form7_, 1, 3000, 4440);
  click("cmdele1");
  placeMark(form7_, 1, 1, 3000 - 1695.0 / 2 + 400, 4440 + 250);
  typeInto(tool<QLineEdit>(QStringLiteral("txtexptN")), QStringLiteral("2"));
  click("cmdclose");
  QVERIFY(dialogs_.messages.isEmpty());

  // The observables and experiment types are set as before, and the table is rebuilt from the
  // accepted model.
  session.edit(Session::Model | Session::MasterTable, [](ProjectModel& project, MasterTableState& state) {
    setObservable(project, 1, 0);
    setObservable(project, 2, 0);
    setExperimentType(project, 1, kTitrationFirst);
    setExperimentType(project, 2, kTitrationFirst);
    buildMasterTable(state, project);
  });
  const MasterTable& table = session.masterTable().table;
  // No row may keep an F in columns 2 or 4 or a comma in the last column, and row 1 starts from
  // the drawn 7.5.
  for (int r = 1; r < table.rows; ++r) {
    QCOMPARE(QString::fromStdString(table.text(r, 2)), QString());
    QCOMPARE(QString::fromStdString(table.text(r, 4)), QString());
    QVERIFY(table.text(r, table.cols - 1).find(',') == std::string::npos);
  }
  QCOMPARE(QString::fromStdString(table.text(1, 1)), QStringLiteral("7.5000000E+00"));
}

// A mark dropped on a box's top edge lies under the caption, which stays whole and on top.
void ModelToolWindowTest::captionsStayAboveTheMarks() {
  click("cmdspecies");
  placeSpecies(form7_, 1, 3000, 4440);
  QTest::keyClick(tool<QLabel>(QStringLiteral("species_1")), Qt::Key_2);
  click("cmdele2");
  placeMark(form7_, 2, 1, 3000, 4440 + 100);
  auto* caption = tool<QLabel>(QStringLiteral("lblspeciescaption_1"));
  auto* mark = tool<QWidget>(QStringLiteral("ele2_1"));
  QVERIFY(caption->isVisible());
  // The mark 100 twips below the top edge overlaps the caption label.
  QVERIFY(caption->geometry().intersects(mark->geometry()));
  // The caption is a separate label carrying the box's own text, here including the isomer count.
  QCOMPARE(caption->text(), tool<QLabel>(QStringLiteral("species_1"))->text());
  QVERIFY(caption->text().contains(QStringLiteral("Isomers:")));
  // Later siblings are drawn above earlier ones: the caption comes after the mark.
  const QObjectList& siblings = form7_->children();
  QVERIFY(siblings.indexOf(caption) > siblings.indexOf(mark));
  // The label is wide enough to hold its whole text in its own font.
  QVERIFY(QFontMetrics(caption->font()).horizontalAdvance(caption->text()) <= caption->width());
}

QTEST_MAIN(ModelToolWindowTest)
#include "model_tool_window_test.moc"
