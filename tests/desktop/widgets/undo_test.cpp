// Edit > Undo and Redo over the one undo stack: undoing an edit brings back exactly the project
// that was saved before it, redoing brings back the edited one (both compared as the files a
// save writes), typing into one box is one step, and undoing back to the saved state leaves
// nothing to ask about at EXIT.

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <memory>

#include "project/master_table_window.h"
#include "project/session.h"
#include "shell/main_window.h"
#include "support/grid_text.h"
#include "support/recording_dialogs.h"

using namespace talvorgui;

class UndoTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void undoAndRedoRestoreTheSavedProject_data();
  void undoAndRedoRestoreTheSavedProject();
  void undoingBackToTheSavedStateAsksNothing();
  void menuActionsFollowTheStack();
  void ctrlZInABoxUndoesTheProjectsLastEdit();
  void simulationGridEditsAreUndone();

 private:
  // Loads a copy of the two-titrations example and shows its master table.
  void loadExample();
  // Saves the project as project.ans beside the example's data and returns the texts of the
  // answer file and the model file the save wrote.
  QString saveAndRead();
  QAction* action(const char* name) { return named<QAction>(window_.get(), QString::fromLatin1(name)); }
  template <typename T>
  T* widget(const char* name) {
    T* found = named<T>(window_.get(), QString::fromLatin1(name));
    return found ? found : named<T>(window_->masterTableWindow(), QString::fromLatin1(name));
  }

  std::unique_ptr<QTemporaryDir> appFolder_;
  std::unique_ptr<QTemporaryDir> userFolder_;
  RecordingDialogs dialogs_;
  RecordingOpener opener_;
  std::unique_ptr<MainWindow> window_;
};

void UndoTest::init() {
  appFolder_ = std::make_unique<QTemporaryDir>();
  userFolder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/undo test-XXXXXX"));
  for (const char* table : {"global.tbl", "sim.tbl", "nosim.tbl"})
    QVERIFY(QFile::copy(QStringLiteral(TALVOR_EXAMPLES_DIR "/settings/") + table,
                        appFolder_->filePath(QString::fromLatin1(table))));
  QVERIFY(QDir(appFolder_->path()).mkpath(QStringLiteral("temp")));
  dialogs_ = RecordingDialogs();
  window_ = std::make_unique<MainWindow>(appFolder_->path(), dialogs_, opener_);
}

void UndoTest::cleanup() { window_.reset(); }

void UndoTest::loadExample() {
  const QDir example(QStringLiteral(TALVOR_EXAMPLES_DIR "/two-titrations"));
  const QDir target(userFolder_->filePath(QStringLiteral("two titrations")));
  QVERIFY(QDir().mkpath(target.path()));
  for (const QString& file : example.entryList(QDir::Files)) QFile::copy(example.filePath(file), target.filePath(file));
  window_->loadAnswerFile(target.filePath(QStringLiteral("t.ans")));
  widget<QPushButton>("cmdmastert")->click();
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(dialogs_.messages.join(u'|')));
  QVERIFY(window_->masterTableWindow()->isVisible());
}

QString UndoTest::saveAndRead() {
  const QDir folder(userFolder_->filePath(QStringLiteral("two titrations")));
  dialogs_.paths = QStringList{folder.filePath(QStringLiteral("project.ans"))};
  widget<QPushButton>("CmdSave")->click();
  if (!dialogs_.messages.isEmpty()) return QStringLiteral("save refused: ") + dialogs_.messages.join(u'|');
  QString texts;
  const QString model = QString::fromStdString(window_->project().modelFileName);
  for (const QString& name : {QStringLiteral("project.ans"), model}) {
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("unreadable: ") + name;
    texts += QStringLiteral("== ") + name + u'\n' + QString::fromUtf8(file.readAll());
  }
  return texts;
}

void UndoTest::undoAndRedoRestoreTheSavedProject_data() {
  QTest::addColumn<QString>("what");
  QTest::addColumn<QString>("step");
  QTest::newRow("master-table value") << QStringLiteral("value") << QStringLiteral("Undo master table edit");
  QTest::newRow("species yield") << QStringLiteral("species") << QStringLiteral("Undo species edit");
  QTest::newRow("link pattern") << QStringLiteral("link") << QStringLiteral("Undo master table edit");
}

// Save, edit, save, undo, save, redo, save: the saves before the edit and after its undo write
// the same files, and so do the saves after the edit and after its redo.
void UndoTest::undoAndRedoRestoreTheSavedProject() {
  QFETCH(QString, what);
  QFETCH(QString, step);
  loadExample();
  const QString before = saveAndRead();
  QVERIFY(before.contains(QStringLiteral("== project.ans")));

  auto* grid = widget<QTableWidget>("MSHFlexGrid1");
  auto* editor = widget<QLineEdit>("mskInput");
  if (what == QLatin1String("value")) {
    typeIntoCell(grid, editor, 0, 0, QStringLiteral("7.25"));
    QCOMPARE(gridText(grid, 1, 1), QStringLiteral("7.2500000E+00"));
  } else if (what == QLatin1String("species")) {
    // Typed key by key into one box: one step to undo.
    typeInto(widget<QLineEdit>("txtyield_2"), QStringLiteral("0.35"));
  } else {
    // Every row of the example links both experiments; "1" unlinks the first row, so that each
    // experiment gets its own logic number for it.
    QCOMPARE(gridText(grid, 1, grid->columnCount()).trimmed(), QStringLiteral("1,2"));
    typeIntoCell(grid, editor, 0, grid->columnCount() - 1, QStringLiteral("1"));
    QCOMPARE(gridText(grid, 1, grid->columnCount()).trimmed(), QStringLiteral("1"));
  }
  QCOMPARE(window_->session().undoStack()->count(), 1);
  QCOMPARE(action("menuUndo")->text().remove(u'&'), step);
  const QString edited = saveAndRead();
  QVERIFY(edited != before);

  action("menuUndo")->trigger();
  QCOMPARE(saveAndRead(), before);
  action("menuRedo")->trigger();
  QCOMPARE(saveAndRead(), edited);
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(dialogs_.messages.join(u'|')));
}

// Undo back to what was loaded: EXIT ends at once, with no Save changes? question. One edit left
// over is asked about.
void UndoTest::undoingBackToTheSavedStateAsksNothing() {
  loadExample();
  QSignalSpy ended(window_.get(), &MainWindow::programEnded);
  typeInto(widget<QLineEdit>("txtyield_2"), QStringLiteral("0.5"));
  typeIntoCell(widget<QTableWidget>("MSHFlexGrid1"), widget<QLineEdit>("mskInput"), 0, 0, QStringLiteral("3"));
  QVERIFY(window_->session().hasUnsavedChanges());
  action("menuUndo")->trigger();
  QVERIFY(window_->session().hasUnsavedChanges());
  dialogs_.saveChoices = {UserDialogs::SaveChoice::kCancel};
  widget<QPushButton>("CmdExit_0")->click();
  QCOMPARE(dialogs_.saveQuestions.size(), 1);
  QCOMPARE(ended.count(), 0);

  action("menuUndo")->trigger();
  QCOMPARE(widget<QLineEdit>("txtyield_2")->text(), QStringLiteral("1.00"));
  QVERIFY(!window_->session().hasUnsavedChanges());
  widget<QPushButton>("CmdExit_0")->click();
  QCOMPARE(dialogs_.saveQuestions.size(), 1);
  QCOMPARE(ended.count(), 1);
}

// The menu's actions carry the standard keys, are enabled only when there is a step to take,
// and name it; a load leaves nothing to undo.
void UndoTest::menuActionsFollowTheStack() {
  QAction* undo = action("menuUndo");
  QAction* redo = action("menuRedo");
  QVERIFY(undo->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Z)));
  QVERIFY(redo->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));
  loadExample();
  QVERIFY(!undo->isEnabled());
  QVERIFY(!redo->isEnabled());
  typeInto(widget<QLineEdit>("txtname_1"), QStringLiteral("Q"));
  QVERIFY(undo->isEnabled());
  QCOMPARE(undo->text().remove(u'&'), QStringLiteral("Undo element name edit"));
  undo->trigger();
  QVERIFY(!undo->isEnabled());
  QCOMPARE(redo->text().remove(u'&'), QStringLiteral("Redo element name edit"));
  redo->trigger();
  QCOMPARE(widget<QLineEdit>("txtname_1")->text(), QStringLiteral("Q"));
  window_->loadAnswerFile(window_->session().loadedFile());
  QVERIFY(!undo->isEnabled());
  QVERIFY(!redo->isEnabled());
}

// Ctrl+Z typed in any box of the main window takes back the project's last edit, wherever it
// was made, and Ctrl+Shift+Z brings it back: one history, not one per box.
void UndoTest::ctrlZInABoxUndoesTheProjectsLastEdit() {
  loadExample();
  window_->masterTableWindow()->hide();
  window_->show();
  window_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  auto* yield = widget<QLineEdit>("txtyield_2");
  auto* name = widget<QLineEdit>("txtname_1");
  typeInto(yield, QStringLiteral("0.5"));
  name->setFocus();
  QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(yield->text(), QStringLiteral("1.00"));
  QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(yield->text(), QStringLiteral("0.5"));
  QCOMPARE(name->text(), QString::fromStdString(window_->project().elementNames[0].text));
}

// The simulation grid shows each step taken back and done again, its cells formatted as typed.
void UndoTest::simulationGridEditsAreUndone() {
  window_->session().edit(Session::Model | Session::Experiments, [](ProjectModel& project, MasterTableState&) {
    setNumberOfExperiments(project, 1);
    setExperimentType(project, 1, kFolding);
  });
  widget<QCheckBox>("chsim")->click();
  window_->showTab(1);
  auto* grid = widget<QTableWidget>("MSHFlexGrid5");
  QCOMPARE(grid->rowCount(), 2);
  const QString start = grid->item(1, 2)->text();
  grid->item(1, 1)->setText(QStringLiteral("unfold"));
  grid->item(1, 2)->setText(QStringLiteral("0.5"));
  QCOMPARE(action("menuUndo")->text().remove(u'&'), QStringLiteral("Undo simulation grid edit"));
  action("menuUndo")->trigger();
  QCOMPARE(grid->item(1, 2)->text(), start);
  QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("       unfold"));
  action("menuUndo")->trigger();
  QVERIFY(grid->item(1, 1)->text().trimmed().isEmpty());
  action("menuRedo")->trigger();
  action("menuRedo")->trigger();
  QCOMPARE(grid->item(1, 2)->text(), QStringLiteral("0.5"));
  QCOMPARE(window_->session().simulationGrid().rows[0].start, "0.5");
  // Undoing the simulation switch gives the file browser back.
  action("menuUndo")->trigger();
  action("menuUndo")->trigger();
  action("menuUndo")->trigger();
  QVERIFY(!window_->project().simulation);
  QVERIFY(!grid->isVisibleTo(window_.get()));
}

QTEST_MAIN(UndoTest)
#include "undo_test.moc"
