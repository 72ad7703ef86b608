/*
 * Drives the main window and its master table grid with real key and mouse events, then checks the
 * clipboard text, the current cell, the editor's visibility and the signals of menu actions. Each
 * test gets a new MainWindow over a new temporary folder, with recording dialog and opener objects
 * whose contents the tests read back. Tests that type into the master table first call
 * buildMasterTable, which enters a two-experiment project, opens the table window, makes it active
 * and gives the grid focus; the key clicks that follow rely on that order.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "project/master_table_window.h"
#include "shell/main_window.h"
#include "support/grid_text.h"
#include "support/recording_dialogs.h"

using namespace talvorgui;

// The keys of daily work: the menu shortcuts, copying and moving in every grid, and the main
// window at a scale factor of 1.5 (run a second time with QT_SCALE_FACTOR=1.5).
class KeysTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void copyThreeByTwoWithHeaders();
  void copyAndSelectAllComeBeforeTheFixToggle();
  void gridWithHeadersInItsCells();
  void tabAndEnterMoveBetweenCells();
  void shortcutsReachTheirActions();
  void mainWindowFitsAtScaleOneAndAHalf();

 private:
  void buildMasterTable();
  void activate(QWidget* window);

  std::unique_ptr<QTemporaryDir> folder_;
  RecordingDialogs dialogs_;
  RecordingOpener opener_;
  std::unique_ptr<MainWindow> window_;
  QTableWidget* grid_ = nullptr;
};

void KeysTest::init() {
  folder_ = std::make_unique<QTemporaryDir>();
  dialogs_ = RecordingDialogs();
  // The test object lives across all test functions, so the opener's list is emptied here;
  // shortcutsReachTheirActions expects exactly the two URLs its own keys open.
  opener_.opened.clear();
  window_ = std::make_unique<MainWindow>(folder_->path(), dialogs_, opener_);
  window_->show();
  // The grid is found under the main window before any master table is built; every test stops
  // here if it is missing.
  grid_ = named<QTableWidget>(window_.get(), QStringLiteral("MSHFlexGrid1"));
  QVERIFY(grid_);
}

// Destroying the window after each test, before init replaces folder_, lets the next test start
// from a new window and an empty temporary folder.
void KeysTest::cleanup() { window_.reset(); }

// Asks for activation two ways and then waits until the window really is active, so later key
// clicks and shortcuts are not sent to an inactive window; a timeout fails the current test.
void KeysTest::activate(QWidget* window) {
  window->activateWindow();
  QApplication::setActiveWindow(window);
  QVERIFY(QTest::qWaitForWindowActive(window));
}

void KeysTest::buildMasterTable() {
  // A project with two experiments; its master table has a value and a Fix column per experiment.
  enterProject(*window_, ProjectSetup{2, 4, {0, 0}, {0, 0}, {}});
  named<QPushButton>(window_.get(), QStringLiteral("cmdmastert"))->click();
  QVERIFY(QTest::qWaitForWindowExposed(window_->masterTableWindow()));
  activate(window_->masterTableWindow());
  // Focus goes to the grid last, after activation, so key clicks on grid_ reach it.
  grid_->setFocus();
}

void KeysTest::copyThreeByTwoWithHeaders() {
  buildMasterTable();
  // Two values typed the way a user does, then rows 1..3 of experiment 1's value and fix columns.
  for (int row : {1, 2}) {
    // Item indices are zero-based while gridText counts the header row and column as 0, so item
    // row 0, column 0 is gridText row 1, column 1.
    grid_->setCurrentCell(row - 1, 0);
    QTest::keyClicks(grid_, QStringLiteral("2"));
    // The first key opened the cell editor, which now holds focus, so Return goes to the focus
    // widget to commit the value.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  }
  grid_->clearSelection();
  // Item rows 0..2 and columns 0..1, that is grid rows 1..3 under the value and fix columns of
  // experiment 1; the copy adds the header row and header column, giving four lines of three
  // fields.
  grid_->setRangeSelected(QTableWidgetSelectionRange(0, 0, 2, 1), true);
  QTest::keyClick(grid_, Qt::Key_C, Qt::ControlModifier);
  QString expected = u'\t' + gridText(grid_, 0, 1) + u'\t' + gridText(grid_, 0, 2) + u'\n';
  for (int r = 1; r <= 3; ++r)
    expected += gridText(grid_, r, 0) + u'\t' + gridText(grid_, r, 1) + u'\t' + gridText(grid_, r, 2) + u'\n';
  QCOMPARE(QApplication::clipboard()->text(), expected);
  const QStringList lines = expected.split(u'\n');
  // The corner stays empty, so the header line starts with a tab; the typed 2 comes back formatted
  // between the row header and the fix cell, hence exactly two tabs.
  QVERIFY(lines[0].startsWith(QStringLiteral("\tExp. # 1")));
  QVERIFY(lines[1].contains(QStringLiteral("\t2.0000000E+00\t")));
  QCOMPARE(lines[1].count(u'\t'), 2);
}

void KeysTest::copyAndSelectAllComeBeforeTheFixToggle() {
  buildMasterTable();
  grid_->setCurrentCell(0, 1);  // a fix cell, alone selected: any other key toggles it
  const QString before = gridText(grid_, 1, 2);
  // Ctrl+C must act as a copy and must not toggle the single selected fix cell.
  QTest::keyClick(grid_, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(gridText(grid_, 1, 2), before);
  QCOMPARE(QApplication::clipboard()->text(),
           u'\t' + gridText(grid_, 0, 2) + u'\n' + gridText(grid_, 1, 0) + u'\t' + before + u'\n');
  QTest::keyClick(grid_, Qt::Key_A, Qt::ControlModifier);
  QCOMPARE(gridText(grid_, 1, 2), before);
  // Ctrl+A selects every item; the headers are not items and are not counted.
  QCOMPARE(grid_->selectedItems().size(), grid_->rowCount() * grid_->columnCount());
  // Other keys keep the grid's own rule.
  grid_->setCurrentCell(0, 1);
  // The same fix cell is made current again, so a plain X now toggles its mark and the text
  // changes.
  QTest::keyClick(grid_, Qt::Key_X);
  QVERIFY(gridText(grid_, 1, 2) != before);
}

void KeysTest::gridWithHeadersInItsCells() {
  // A plain table with hidden headers: its first row and first column of cells stand in the copy
  // where headers would be.
  auto* table = new QTableWidget(3, 3, window_.get());
  table->horizontalHeader()->hide();
  table->verticalHeader()->hide();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) table->setItem(r, c, new QTableWidgetItem(QStringLiteral("%1%2").arg(r).arg(c)));
  table->show();
  table->setFocus();
  // Rows 1..2 of column 2: the copy is led by the corner cell 00 and the top cell 02, and each row
  // by its first cell, e.g. 10 then 12.
  table->setRangeSelected(QTableWidgetSelectionRange(1, 2, 2, 2), true);
  QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("00\t02\n10\t12\n20\t22\n"));
}

void KeysTest::tabAndEnterMoveBetweenCells() {
  buildMasterTable();
  grid_->setCurrentCell(0, 0);
  QTest::keyClick(grid_, Qt::Key_Tab);
  QCOMPARE(grid_->currentColumn(), 1);
  QTest::keyClick(grid_, Qt::Key_Backtab, Qt::ShiftModifier);
  QCOMPARE(grid_->currentColumn(), 0);
  // Tab past the last column goes on at the next row.
  grid_->setCurrentCell(1, grid_->columnCount() - 1);
  QTest::keyClick(grid_, Qt::Key_Tab);
  QCOMPARE(grid_->currentRow(), 2);
  QCOMPARE(grid_->currentColumn(), 0);
  QVERIFY(!named<QWidget>(window_.get(), QStringLiteral("mskInput"))->isVisible());
  // In the master table Enter keeps opening the cell editor.
  QTest::keyClick(grid_, Qt::Key_Return);
  QVERIFY(named<QWidget>(window_.get(), QStringLiteral("mskInput"))->isVisible());

  // Elsewhere Enter moves down, over hidden rows.
  auto* table = new QTableWidget(4, 2, window_.get());
  table->setRowHidden(2, true);
  table->show();
  table->setFocus();
  table->setCurrentCell(1, 1);
  QTest::keyClick(table, Qt::Key_Return);
  QCOMPARE(table->currentRow(), 3);
  QCOMPARE(table->currentColumn(), 1);
}

void KeysTest::shortcutsReachTheirActions() {
  // Shortcuts are sent to the main window, which is made active first.
  activate(window_.get());
  struct Case {
    const char* action;
    QKeySequence key;
    const char* button;  // the button the entry presses, if any
  } cases[] = {
      {"loadingfile", QKeySequence(Qt::CTRL | Qt::Key_O), "CmdLoad"},
      {"mnusaveas", QKeySequence(Qt::CTRL | Qt::Key_S), "CmdSave"},
      {"mnucalculate", QKeySequence(Qt::Key_F5), "CmdTalvor"},
      {"mnuusermanual", QKeySequence(Qt::Key_F1), nullptr},
      {"manual", QKeySequence(Qt::CTRL | Qt::Key_H), nullptr},
  };
  for (const Case& c : cases) {
    // Actions are found by object name; QVERIFY2 prints the name when one is missing.
    auto* action = window_->findChild<QAction*>(QString::fromLatin1(c.action));
    QVERIFY2(action, c.action);
    // The menus show the key.
    QCOMPARE(action->shortcut(), c.key);
    // The action must be attached to at least one menu or widget, or its key would show nowhere.
    QVERIFY(!action->associatedObjects().isEmpty());
    QSignalSpy triggered(action, &QAction::triggered);
    std::unique_ptr<QSignalSpy> clicked;
    // Where an entry names a button, the key must also press that button exactly once.
    if (c.button)
      clicked = std::make_unique<QSignalSpy>(named<QPushButton>(window_.get(), QString::fromLatin1(c.button)),
                                             &QPushButton::clicked);
    dialogs_.paths.clear();
    QTest::keySequence(window_.get(), c.key);
    QCOMPARE(triggered.count(), 1);
    if (clicked) QCOMPARE(clicked->count(), 1);
  }
  // F1 opens the manual's first page in the browser, Ctrl+H keeps opening its folder.
  QCOMPARE(opener_.opened.size(), 2);
  QCOMPARE(opener_.opened[0], QUrl::fromLocalFile(folder_->filePath(QStringLiteral("manual/index.html"))));
  QCOMPARE(opener_.opened[1], QUrl::fromLocalFile(folder_->filePath(QStringLiteral("manual"))));
  auto* about = window_->findChild<QAction*>(QStringLiteral("about"));
  const QList<QAction*> help = window_->findChild<QMenu*>(QStringLiteral("mnuHelp"))->actions();
  // About must sit directly after the user manual entry in the Help menu, one index higher.
  QCOMPARE(help.indexOf(window_->findChild<QAction*>(QStringLiteral("mnuusermanual"))) + 1, help.indexOf(about));

  auto* quit = window_->findChild<QAction*>(QStringLiteral("quit"));
  QCOMPARE(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  // Ctrl+Q must close the main window and leave config.txt in the session folder.
  QTest::keySequence(window_.get(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  QVERIFY(!window_->isVisible());
  QVERIFY(QFile::exists(folder_->filePath(QStringLiteral("config.txt"))));
}

void KeysTest::mainWindowFitsAtScaleOneAndAHalf() {
  // The scale is read from the environment and defaults to 1, so an ordinary run skips this test.
  const double scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
  if (scale != 1.5) QSKIP("run with QT_SCALE_FACTOR=1.5");
  // The window must render at 1.5 device pixels per logical pixel, or the sizes below would not
  // mean what they check.
  QCOMPARE(window_->devicePixelRatio(), 1.5);
  // The tallest project: sixteen experiments on the experiments tab.
  enterProject(*window_, ProjectSetup{2, 4, std::vector<int>(16, 0), std::vector<int>(16, 0), {}});
  // Shrunk to its smallest layout; the frame, title bar included, times the scale must fit
  // 1920x1080, e.g. a 1280x720 logical frame gives exactly 1920x1080.
  window_->resize(window_->minimumSizeHint());
  auto* tabs = named<QTabWidget>(window_.get(), QStringLiteral("SSTab1"));
  const QSize device = window_->frameGeometry().size() * scale;
  qInfo() << "main window" << window_->size() << "logical," << device << "device pixels";
  QVERIFY2(device.width() <= 1920 && device.height() <= 1080,
           qPrintable(QStringLiteral("%1x%2").arg(device.width()).arg(device.height())));
  for (int page = 0; page < tabs->count(); ++page) {
    tabs->setCurrentIndex(page);
    QApplication::processEvents();
    for (QAbstractButton* button : tabs->currentWidget()->findChildren<QAbstractButton*>()) {
      if (!button->isVisible() || button->text().isEmpty()) continue;
      // Ampersands mark mnemonics and are not drawn, so they are removed before measuring.
      const QString caption = QString(button->text()).remove(u'&');
      const int needed = button->fontMetrics().horizontalAdvance(caption);
      // Check boxes need 16 pixels beyond their caption, other buttons 4.
      QVERIFY2(button->contentsRect().width() >= needed + (qobject_cast<QCheckBox*>(button) ? 16 : 4),
               qPrintable(button->objectName() + QStringLiteral(": ") + caption));
    }
    // Each tab must be at least as wide as its title text.
    QVERIFY(tabs->tabBar()->tabRect(page).width() >=
            tabs->tabBar()->fontMetrics().horizontalAdvance(tabs->tabText(page)));
  }
}

QTEST_MAIN(KeysTest)
#include "keys_test.moc"
