/*
 * Drives the "Model-1" and "Experiment-2" tabs of a real main window through their named controls
 * and checks what each action enables, hides, fills or clears. Each test gets a fresh temporary
 * application folder with "data" and "temp" subfolders, new recording dialogs and opener, and a
 * newly shown window. The shared helpers `named`, `typeInto`, `enterProject` and `arrayName` find
 * widgets by object name, type text, and fill in a project. Expected values come from the recorded
 * dialog messages and opened URLs and from widget text, enabled state, visibility and tooltips.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "core/widget_names.h"
#include "project/experiments_tab.h"
#include "project/master_table.h"
#include "shell/main_window.h"
#include "support/grid_text.h"
#include "support/recording_dialogs.h"

using namespace talvorgui;

// The "Model-1" and "Experiment-2" tabs driven through their controls.
class ProjectTabsTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void activationChecksCounts_data();
  void activationChecksCounts();
  void activationOpensRowsAndShowsFormulas();
  void resetAndNormalize();
  void conditionBoxesFollowType_data();
  void conditionBoxesFollowType();
  void xfracBoxesFollowObservable();
  void rowsBeyondNexpAreClosed();
  void fileListFillsSelectedExperiment();
  void previewOpensTheFile();
  void clearResetsEveryRow();
  void typeChangeEmptiesMasterTable();

 private:
  // Looks the box up by object name anywhere under the window. The result is used without a null
  // check, so a misspelt name makes the test dereference whatever `named` returns.
  QLineEdit* edit(const QString& name) { return named<QLineEdit>(window_.get(), name); }
  QComboBox* combo(const QString& name) { return named<QComboBox>(window_.get(), name); }

  // Recreated in every init, so files written by one test are never seen by the next.
  std::unique_ptr<QTemporaryDir> folder_;
  RecordingDialogs dialogs_;
  RecordingOpener opener_;
  std::unique_ptr<MainWindow> window_;
};

// The folder and both subfolders must exist before the window is built, because the window
// receives the folder path. The dialogs and opener are reset first so recorded messages and URLs
// start empty for each test.
void ProjectTabsTest::init() {
  folder_ = std::make_unique<QTemporaryDir>();
  QDir(folder_->path()).mkpath(QStringLiteral("data"));
  QDir(folder_->path()).mkpath(QStringLiteral("temp"));
  dialogs_ = RecordingDialogs();
  opener_ = RecordingOpener();
  window_ = std::make_unique<MainWindow>(folder_->path(), dialogs_, opener_);
  window_->show();
}

// Destroys the window while its folder still exists; the folder itself is replaced at the next
// init.
void ProjectTabsTest::cleanup() { window_.reset(); }

// In every row the expected count of independent free energies is species minus elements: 15−3=12
// is accepted, 15−2=13 exceeds the 12 the message names, and 2−2=0 gets the "negative or no"
// message.
void ProjectTabsTest::activationChecksCounts_data() {
  QTest::addColumn<QString>("nsp");
  QTest::addColumn<QString>("nele");
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("nfe");
  QTest::newRow("15 species, 3 elements") << "15"
                                          << "3" << QString() << "12";
  QTest::newRow("15 species, 2 elements")
      << "15"
      << "2"
      << "Program can only deal with 12 independent variables. Change Element or Species Number."
      << "13";
  QTest::newRow("as many species as elements") << "2"
                                               << "2"
                                               << "Negative or no independent free energy variables!"
                                               << "0";
}

// Activation starts disabled and becomes possible only once both counts are typed and an
// experiment count is chosen. An empty expected message means the counts are accepted, which must
// also enable the last coefficient box of row 15 and the Normalize and master-table buttons.
void ProjectTabsTest::activationChecksCounts() {
  QFETCH(QString, nsp);
  QFETCH(QString, nele);
  QFETCH(QString, message);
  QFETCH(QString, nfe);
  auto* activate = named<QPushButton>(window_.get(), QStringLiteral("cmdok"));
  QVERIFY(!activate->isEnabled());
  typeInto(edit(QStringLiteral("txtNsp")), nsp);
  typeInto(edit(QStringLiteral("txtNele")), nele);
  // Choosing an experiment count is the last of the three inputs this check relies on to enable
  // activation.
  combo(QStringLiteral("ComboNexp"))->setCurrentIndex(0);
  QVERIFY(activate->isEnabled());
  QTest::mouseClick(activate, Qt::LeftButton);
  // An accepted activation must show no message at all, not an empty one, so the expected list is
  // empty rather than holding an empty string.
  QCOMPARE(dialogs_.messages, message.isEmpty() ? QStringList() : QStringList{message});
  // The free-energy count is written even when activation is refused, e.g. "13" for 15 species and
  // 2 elements.
  QCOMPARE(edit(QStringLiteral("txt3dif"))->text(), nfe);
  const bool accepted = message.isEmpty();
  QCOMPARE(edit(QStringLiteral("txtmodelc1_15"))->isEnabled(), accepted);
  QCOMPARE(named<QPushButton>(window_.get(), QStringLiteral("cmdNormalize"))->isEnabled(), accepted);
  QCOMPARE(named<QPushButton>(window_.get(), QStringLiteral("cmdmastert"))->isEnabled(), accepted);
}

// The first two setup values give 2 elements and 4 species, as the checks below bear out: isomer
// rows up to 4 and name boxes up to 2 are open, and the ones past them are closed.
void ProjectTabsTest::activationOpensRowsAndShowsFormulas() {
  enterProject(*window_, ProjectSetup{2, 4, {0}, {0}, {}});
  QVERIFY(edit(QStringLiteral("txtisomer_4"))->isEnabled());
  QVERIFY(!edit(QStringLiteral("txtisomer_5"))->isEnabled());
  QVERIFY(!edit(QStringLiteral("txtmodelc3_1"))->isEnabled());
  // An unused element column stays closed and holds "0", so it adds nothing to any formula.
  QCOMPARE(edit(QStringLiteral("txtmodelc3_1"))->text(), QStringLiteral("0"));
  QVERIFY(edit(QStringLiteral("txtname_2"))->isEnabled());
  QVERIFY(!edit(QStringLiteral("txtname_3"))->isEnabled());
  // A coefficient typed into a box shows at once in the formula.
  typeInto(edit(QStringLiteral("txtmodelc1_1")), QStringLiteral("2"));
  // The formula label joins each element's name with its coefficient in that species row, so 2 in
  // the first column gives "M2" ahead of "D1"; species 4 has no first-element term and shows only
  // "D1".
  QCOMPARE(named<QLabel>(window_.get(), QStringLiteral("lblDeltaG_1"))->text(), QStringLiteral("M2D1"));
  QCOMPARE(named<QLabel>(window_.get(), QStringLiteral("lblDeltaG_4"))->text(), QStringLiteral("D1"));
  // Renaming an element renames its labels on both tabs.
  typeInto(edit(QStringLiteral("txtname_1")), QStringLiteral("P"));
  QCOMPARE(named<QLabel>(window_.get(), QStringLiteral("lblname_1"))->text(), QStringLiteral("P"));
  QCOMPARE(named<QLabel>(window_.get(), QStringLiteral("lblnameexptab_1"))->text(), QStringLiteral("P"));
  // The formula follows the new name at once, before any species cell is edited.
  QCOMPARE(named<QLabel>(window_.get(), QStringLiteral("lblDeltaG_1"))->text(), QStringLiteral("P2D1"));
  // Pressing the model button must not rebuild the formula from stale names; the renamed "P2D1"
  // has to survive it.
  named<QPushButton>(window_.get(), QStringLiteral("cmdmodel"))->click();
  QCOMPARE(named<QLabel>(window_.get(), QStringLiteral("lblDeltaG_1"))->text(), QStringLiteral("P2D1"));
}

// Normalize divides each yield by the largest one: with 2 and 4 typed, 2/4 gives "0.5" and 4/4
// gives "1". Reset then puts the yield back to "1" and closes the rows and the Normalize button.
void ProjectTabsTest::resetAndNormalize() {
  enterProject(*window_, ProjectSetup{1, 3, {0}, {0}, {}});
  typeInto(edit(QStringLiteral("txtyield_1")), QStringLiteral("2"));
  typeInto(edit(QStringLiteral("txtyield_2")), QStringLiteral("4"));
  named<QPushButton>(window_.get(), QStringLiteral("cmdNormalize"))->click();
  QCOMPARE(edit(QStringLiteral("txtyield_1"))->text(), QStringLiteral("0.5"));
  QCOMPARE(edit(QStringLiteral("txtyield_2"))->text(), QStringLiteral("1"));
  named<QPushButton>(window_.get(), QStringLiteral("cmdMreset"))->click();
  QCOMPARE(edit(QStringLiteral("txtyield_1"))->text(), QStringLiteral("1"));
  QVERIFY(!edit(QStringLiteral("txtyield_1"))->isEnabled());
  QVERIFY(!edit(QStringLiteral("txtname_1"))->isEnabled());
  QVERIFY(!named<QPushButton>(window_.get(), QStringLiteral("cmdNormalize"))->isEnabled());
}

// Each character of "shown" matches one box, in the order of the names array in the test: '1'
// means visible and enabled. E.g. type 0 with 3 elements gives "011001": second and third
// concentrations and temperature shown, first concentration hidden. Temperature is shown in every
// row and the denaturant box in none.
void ProjectTabsTest::conditionBoxesFollowType_data() {
  QTest::addColumn<int>("nele");
  QTest::addColumn<int>("type");
  QTest::addColumn<QString>("shown");  // 1st, 2nd, 3rd conc., denaturant, pressure, temperature
  QTest::newRow("1st element, 3 elements") << 3 << 0 << "011001";
  QTest::newRow("1st element, 1 element") << 1 << 0 << "000001";
  QTest::newRow("2nd element, 2 elements") << 2 << 1 << "100001";
  QTest::newRow("2nd element, 3 elements") << 3 << 1 << "101001";
  QTest::newRow("3rd element, 3 elements") << 3 << 2 << "110001";
  QTest::newRow("Folding, 2 elements") << 2 << 3 << "110001";
  QTest::newRow("Pressure, 3 elements") << 3 << 4 << "111001";
  QTest::newRow("Temp, 1 element") << 1 << 5 << "100001";
}

void ProjectTabsTest::conditionBoxesFollowType() {
  QFETCH(int, nele);
  QFETCH(int, type);
  QFETCH(QString, shown);
  // Two experiments are entered: row 1 has the type under test, and row 2 has type 0.
  enterProject(*window_, ProjectSetup{nele, nele + 2, {type, 0}, {0, 0}, {}});
  const char* names[] = {"txtfixedconc1", "txtfixedconc2", "txtfixedconc3", "txtfixedfolding", "txtpres", "txttemp"};
  for (int c = 0; c < 6; ++c) {
    QLineEdit* box = edit(arrayName(names[c], 1));
    const bool expected = shown[c] == u'1';
    // Visibility and enabled state are checked separately, because a box could be hidden yet still
    // enabled; each failure names its box.
    QVERIFY2(box->isHidden() != expected, names[c]);
    QVERIFY2(box->isEnabled() == expected, names[c]);
  }
  // The selection radio of the last experiment entered ends up checked.
  QVERIFY(edit(QStringLiteral("txttemp_2"))->isEnabled());
  QVERIFY(named<QRadioButton>(window_.get(), QStringLiteral("optionexp_1"))->isChecked() == false);
  QVERIFY(named<QRadioButton>(window_.get(), QStringLiteral("optionexp_2"))->isChecked());
  // Only type 5 puts a tooltip on the first experiment's temperature box; every other type leaves
  // it empty.
  QCOMPARE(edit(QStringLiteral("txttemp_1"))->toolTip().isEmpty(), type != 5);
}

// The fraction boxes appear for observable index 3 on row 1 and index 5 on row 2, and they hide
// for index 0 or 1. Changing row 1's observable also makes row 1 the selected experiment.
void ProjectTabsTest::xfracBoxesFollowObservable() {
  enterProject(*window_, ProjectSetup{2, 4, {3, 3}, {3, 0}, {}});
  QVERIFY(!edit(QStringLiteral("txtfracsp_1"))->isHidden());
  QVERIFY(edit(QStringLiteral("txtfracsite_1"))->isEnabled());
  QVERIFY(edit(QStringLiteral("txtfracsp_2"))->isHidden());
  combo(QStringLiteral("Comboobs_2"))->setCurrentIndex(5);
  QVERIFY(!edit(QStringLiteral("txtfracsp_2"))->isHidden());
  combo(QStringLiteral("Comboobs_1"))->setCurrentIndex(1);
  QVERIFY(edit(QStringLiteral("txtfracsp_1"))->isHidden());
  QVERIFY(named<QRadioButton>(window_.get(), QStringLiteral("optionexp_1"))->isChecked());
}

// Index 2 opens rows 1 to 3 (index plus one), while row 4 and the highest row, 16, stay closed in
// every column.
void ProjectTabsTest::rowsBeyondNexpAreClosed() {
  combo(QStringLiteral("ComboNexp"))->setCurrentIndex(2);
  QVERIFY(edit(QStringLiteral("txtfile_3"))->isEnabled());
  QVERIFY(combo(QStringLiteral("Comboexptype_3"))->isEnabled());
  QVERIFY(!edit(QStringLiteral("txtfile_4"))->isEnabled());
  QVERIFY(!combo(QStringLiteral("Comboobs_16"))->isEnabled());
  QVERIFY(!edit(QStringLiteral("txttemp_4"))->isEnabled());
}

// Two empty files are created, but only one is listed under the filter that is initially on. A
// click on the list fills the file box of the selected experiment only, with the full path as text
// and tooltip.
void ProjectTabsTest::fileListFillsSelectedExperiment() {
  const QString data = folder_->path() + QStringLiteral("/data");
  // Opening for writing creates each file empty; the QFile closes it when the loop body ends.
  for (const char* name : {"titration.dat", "notes.txt"}) {
    QFile file(data + u'/' + QString::fromLatin1(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  // Index 1 opens two rows, so the second experiment's radio can be clicked.
  combo(QStringLiteral("ComboNexp"))->setCurrentIndex(1);
  window_->experimentsTab()->setDataLocation();
  auto* files = named<QListWidget>(window_.get(), QStringLiteral("File1"));
  QCOMPARE(files->count(), 1);
  // Without a selected experiment a click picks nothing.
  QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(files->item(0)).center());
  QCOMPARE(edit(QStringLiteral("txtfile_1"))->text(), QString());

  QTest::mouseClick(named<QRadioButton>(window_.get(), QStringLiteral("optionexp_2")), Qt::LeftButton);
  QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(files->item(0)).center());
  QCOMPARE(edit(QStringLiteral("txtfile_2"))->text(), data + QStringLiteral("/titration.dat"));
  QCOMPARE(edit(QStringLiteral("txtfile_2"))->toolTip(), data + QStringLiteral("/titration.dat"));

  // The pattern applies at "Refresh List"; with the filter off every file is listed.
  named<QCheckBox>(window_.get(), QStringLiteral("FilterFileOn"))->setChecked(false);
  // The filter setting takes effect only on refresh, after which both files are listed.
  named<QPushButton>(window_.get(), QStringLiteral("CmdRefresh"))->click();
  QCOMPARE(files->count(), 2);
}

// The path typed into the file box, space included, is handed to the opener unchanged as a
// local-file URL.
void ProjectTabsTest::previewOpensTheFile() {
  combo(QStringLiteral("ComboNexp"))->setCurrentIndex(0);
  QTest::mouseClick(named<QRadioButton>(window_.get(), QStringLiteral("optionexp_1")), Qt::LeftButton);
  typeInto(edit(QStringLiteral("txtfile_1")), QStringLiteral("/data/run 1.dat"));
  auto* preview = named<QPushButton>(window_.get(), QStringLiteral("CmdNotepad"));
  QCOMPARE(preview->text(), QStringLiteral("Preview file in text editor"));
  preview->click();
  QCOMPARE(opener_.opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/data/run 1.dat"))});
}

// Clearing resets rows 1, 2 and 16 alike: both combos have no selection (index −1), the file and
// condition boxes are empty, temperature goes back to "291" and the fraction box is hidden, even
// for row 1, which had observable 3 before the clear.
void ProjectTabsTest::clearResetsEveryRow() {
  enterProject(*window_, ProjectSetup{2, 4, {3, 0}, {3, 0}, {}});
  typeInto(edit(QStringLiteral("txtfile_1")), QStringLiteral("/data/a.dat"));
  named<QPushButton>(window_.get(), QStringLiteral("cmdclearexp"))->click();
  for (int k : {1, 2, 16}) {
    QCOMPARE(combo(arrayName("Comboexptype", k))->currentIndex(), -1);
    QCOMPARE(combo(arrayName("Comboobs", k))->currentIndex(), -1);
    QCOMPARE(edit(arrayName("txtfile", k))->text(), QString());
    QCOMPARE(edit(arrayName("txttemp", k))->text(), QStringLiteral("291"));
    QCOMPARE(edit(arrayName("txtfixedconc1", k))->text(), QString());
    QCOMPARE(edit(arrayName("txtpres", k))->text(), QString());
    QVERIFY(edit(arrayName("txtfracsp", k))->isHidden());
  }
}

// `table` is a reference to the window's live master table, so later checks see edits and clearing
// without another lookup.
void ProjectTabsTest::typeChangeEmptiesMasterTable() {
  enterProject(*window_, ProjectSetup{2, 4, {3, 3}, {0, 0}, {}});
  window_->buildAndShowMasterTable();
  const MasterTable& table = window_->masterTable().table;
  QCOMPARE(QString::fromStdString(table.text(0, 1)), QStringLiteral("Exp. # 1 Type: Fold"));
  // The edit goes through the session with the label "value" and a function that changes the
  // state; the next check shows that the change reaches the table that is displayed.
  window_->session().editMasterTable(QStringLiteral("value"),
                                     [](MasterTableState& state) { state.table.text(1, 1) = "1.0000000E+00"; });
  QCOMPARE(QString::fromStdString(table.text(1, 1)), QStringLiteral("1.0000000E+00"));
  // Changing any experiment's type must empty every cell of the table, including the header text
  // and the edited value.
  combo(QStringLiteral("Comboexptype_2"))->setCurrentIndex(4);
  for (const std::string& text : table.texts) QVERIFY(text.empty());
}

// Each test file is its own executable; the moc include is needed because the Q_OBJECT class is
// defined in this .cpp.
QTEST_MAIN(ProjectTabsTest)
#include "project_tabs_test.moc"
