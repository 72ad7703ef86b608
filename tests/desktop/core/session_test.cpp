// The session holds the paths, the recent files and "Run after load" as state and announces
// each change once.

#include "project/session.h"

#include <gtest/gtest.h>

using namespace talvorgui;

TEST(Session, PathsAreStateWithTheBoxesPlaceholdersOnlyForShow) {
  Session session(QStringLiteral("/opt/talvor"));
  int announced = 0;
  QObject::connect(&session, &Session::pathsChanged, [&] { ++announced; });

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
