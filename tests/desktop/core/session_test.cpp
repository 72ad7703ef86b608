// The session holds the paths, the recent files and "Run after load" as state and announces
// each change once.

#include "project/session.h"

#include <gtest/gtest.h>

using namespace talvorgui;

TEST(Session, PathsAreStateWithTheBoxesPlaceholdersOnlyForShow) {
  Session session(QStringLiteral("/opt/talvor"));
  int announced = 0;
  QObject::connect(&session, &Session::changed, [&](Session::Changes what) {
    EXPECT_EQ(what, Session::Changes(Session::Paths));
    ++announced;
  });

  EXPECT_FALSE(session.hasSavedAnswerFile());
  EXPECT_EQ(session.savedAnswerFileText(), QStringLiteral("Saved answer file"));
  EXPECT_EQ(session.loadedFileText(), QStringLiteral("Path of loaded file"));
  // No library chosen: the kernel's files go to the application folder.
  EXPECT_EQ(session.kernelFolder(), QStringLiteral("/opt/talvor"));
  // Relative data-file names are never looked up in the application folder.
  EXPECT_TRUE(session.lookupFolder().isEmpty());

  // A path that happens to hold the placeholder's words is still a saved path.
  session.setSavedAnswerFile(QStringLiteral("/runs/Saved answer file.ans"));
  EXPECT_TRUE(session.hasSavedAnswerFile());
  session.setKernelLibrary(QStringLiteral("/usr/lib/talvor/libtalvorg.so"));
  EXPECT_EQ(session.kernelFolder(), QStringLiteral("/usr/lib/talvor"));
  session.setKernelLibraryMissing(QStringLiteral("LIBTALVORG.SO does not exist in Application directory!"));
  EXPECT_EQ(session.kernelLibrary(), QString());
  EXPECT_EQ(session.kernelFolder(), QStringLiteral("/opt/talvor"));
  EXPECT_EQ(announced, 3);
}

TEST(Session, RecentFilesAndRunAfterLoadComeFromAndGoToTheConfiguration) {
  Session session(QStringLiteral("/opt/talvor"));
  int recentChanges = 0;
  std::vector<bool> ral;
  QObject::connect(&session, &Session::recentFilesChanged, [&] { ++recentChanges; });
  QObject::connect(&session, &Session::runAfterLoadChanged, [&](bool on) { ral.push_back(on); });

  DesktopConfig config;
  config.recent.captions = {recentFileCaption(1, "/runs/a.ans"), recentFileCaption(2, "/runs/b.ans"), ""};
  config.recent.announced = 2;
  config.runAfterLoad = true;
  session.applyConfig(config);
  EXPECT_EQ(session.recentFile(0), QStringLiteral("/runs/a.ans"));
  EXPECT_EQ(session.recentFile(2), QString());
  EXPECT_TRUE(session.runAfterLoad());

  session.rememberRecentFile(QStringLiteral("/runs/c.ans"));
  EXPECT_EQ(session.recentFile(0), QStringLiteral("/runs/c.ans"));
  EXPECT_EQ(session.recentFile(1), QStringLiteral("/runs/a.ans"));
  session.setRunAfterLoad(true);  // unchanged: not announced again
  session.setRunAfterLoad(false);
  EXPECT_EQ(ral, (std::vector<bool>{true, false}));
  EXPECT_EQ(recentChanges, 2);
  EXPECT_EQ(desktopConfigLines(session.config()),
            (std::vector<std::string>{"LF=3", "/runs/c.ans", "/runs/a.ans", "/runs/b.ans", "RAL= false"}));
}

// A window that changes the session while it refreshes is not told again inside that refresh:
// the change is announced once, after every window has seen the first.
TEST(Session, ChangesMadeWhileAnnouncingAreAnnouncedOnceAfterward) {
  Session session(QStringLiteral("/opt/talvor"));
  std::vector<std::pair<int, Session::Changes>> seen;  // depth of the handler, what it was told
  int depth = 0;
  QObject::connect(&session, &Session::changed, [&](Session::Changes what) {
    seen.push_back({++depth, what});
    if (what.testFlag(Session::Model))
      session.edit(Session::MasterTable, [](ProjectModel&, MasterTableState& table) { table.lastBuildNexp = 3; });
    --depth;
  });
  session.edit(Session::Model, [](ProjectModel& project, MasterTableState&) { project.modelFileName = "m.ans"; });
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(1, Session::Changes(Session::Model)));
  EXPECT_EQ(seen[1], std::make_pair(1, Session::Changes(Session::MasterTable)));
  EXPECT_EQ(session.masterTable().lastBuildNexp, 3);
}

// Every master-table edit goes on the one undo stack; undo and redo bring back each state and
// announce it.
TEST(Session, MasterTableEditsAreUndoneAndRedone) {
  Session session(QStringLiteral("/opt/talvor"));
  session.edit(Session::Model, [](ProjectModel& project, MasterTableState& table) {
    project = defaultProjectModel();
    resizeMasterTable(table.table, 3, 4);
  });
  int announced = 0;
  QObject::connect(&session, &Session::changed, [&](Session::Changes what) {
    if (what.testFlag(Session::MasterTable)) ++announced;
  });
  session.editMasterTable(QStringLiteral("value"), [](MasterTableState& t) { t.table.text(1, 1) = "1.5"; });
  session.editMasterTable(QStringLiteral("mark"), [](MasterTableState& t) { t.table.text(1, 2) = "F"; });
  // An edit that changes nothing is no step to undo.
  session.editMasterTable(QStringLiteral("same"), [](MasterTableState& t) { t.table.text(1, 2) = "F"; });
  EXPECT_EQ(session.undoStack()->count(), 2);
  session.undoStack()->undo();
  EXPECT_EQ(session.masterTable().table.text(1, 2), "");
  EXPECT_EQ(session.masterTable().table.text(1, 1), "1.5");
  session.undoStack()->undo();
  EXPECT_EQ(session.masterTable().table.text(1, 1), "");
  session.undoStack()->redo();
  EXPECT_EQ(session.masterTable().table.text(1, 1), "1.5");
  EXPECT_EQ(announced, 5);
}

// Keystrokes into one box are one step, typing a box back to its text leaves no step, and a step
// takes back only the fields it changed: a later change of another field (what a save records)
// stays.
// Undoing back to the saved state leaves nothing unsaved.
TEST(Session, EditsOfOneFieldMergeAndUndoOnlyWhatTheyChanged) {
  Session session(QStringLiteral("/opt/talvor"));
  session.markSaved();
  const auto type = [&](const QString& field, const std::string& text) {
    session.userEdit(
        Session::Model, QStringLiteral("species edit"),
        [&](ProjectModel& project, MasterTableState&) { project.species[0].yield.text = text; }, field);
  };
  type(QStringLiteral("txtyield_1"), "0");
  type(QStringLiteral("txtyield_1"), "0.");
  type(QStringLiteral("txtyield_1"), "0.5");
  EXPECT_EQ(session.undoStack()->count(), 1);
  type(QStringLiteral("txtyield_1"), "1.00");
  EXPECT_EQ(session.undoStack()->count(), 0);
  EXPECT_FALSE(session.hasUnsavedChanges());

  type(QStringLiteral("txtyield_1"), "0.5");
  type(QStringLiteral("txtisomer_1"), "2");  // another box: another step
  session.editScanSetup([](ScanSetup& setup) { setup.count = 3; });
  session.edit(Session::Model, [](ProjectModel& project, MasterTableState&) { project.modelFileName = "m.ans"; });
  ASSERT_EQ(session.undoStack()->count(), 3);
  EXPECT_EQ(session.undoStack()->undoText(), QStringLiteral("scan set-up edit"));
  session.undoStack()->undo();
  EXPECT_EQ(session.scanSetup().count, 1);
  EXPECT_EQ(session.project().modelFileName, "m.ans");
  session.markSaved();
  session.undoStack()->undo();
  EXPECT_TRUE(session.hasUnsavedChanges());
  EXPECT_EQ(session.project().species[0].yield.text, "0.5");
  EXPECT_EQ(session.project().modelFileName, "m.ans");
  session.undoStack()->redo();
  EXPECT_FALSE(session.hasUnsavedChanges());
  // Choosing the browser's row is neither a step nor a change to save.
  session.selectExperiment(2);
  EXPECT_EQ(selectedExperiment(session.project()), 2);
  EXPECT_FALSE(session.hasUnsavedChanges());
  // Nor are the scan window's recovered values, which come from the last fit.
  session.refreshScanSetup([](ScanSetup& setup) { setup.cells[1][0] = "8.21"; });
  EXPECT_FALSE(session.hasUnsavedChanges());
  EXPECT_EQ(session.undoStack()->count(), 3);
  // Typing the scan's parameter count key by key is one step.
  session.editScanSetup([](ScanSetup& setup) { setup.count = 2; }, QStringLiteral("txtfitparm"));
  session.editScanSetup([](ScanSetup& setup) { setup.count = 12; }, QStringLiteral("txtfitparm"));
  session.undoStack()->undo();
  EXPECT_EQ(session.scanSetup().count, 1);
}

// A reset forgets whose results are shown and which result files may be read.
TEST(Session, ResetResultsForgetsWhatWasShown) {
  Session session(QStringLiteral("/opt/talvor"));
  session.setRunResultsAvailable(true);
  session.setShownResults(QStringLiteral("/runs/a.ans"));
  const int generation = session.results().generation;
  session.resetResults();
  EXPECT_FALSE(session.results().runFiles);
  EXPECT_FALSE(session.results().loadedFiles);
  EXPECT_TRUE(session.results().answerFile.isEmpty());
  EXPECT_GT(session.results().generation, generation);
}
