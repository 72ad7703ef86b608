/*
 * Checks the desktop settings lines: a first "LF=" line announcing recent files, their paths, and
 * an "RAL=" run-after-load line. Reading turns the paths into numbered "&k path" captions and
 * writing turns them back, while addRecentFile reorders the list when a file is loaded.
 */
#include "core/desktop_config.h"

#include <gtest/gtest.h>

using namespace talvorgui;

namespace {

// The flag is read from the line after the announced paths, whatever the case of key and value;
// with no such line it stays false.
TEST(DesktopConfigTest, RunAfterLoadIgnoresCase) {
  struct Case {
    std::vector<std::string> lines;
    bool runAfterLoad;
  };
  const Case cases[] = {
      {{"LF=3", "/a/one.ans", "", "", "RAL= TRUE"}, true},
      {{"LF=3", "/a/one.ans", "", "", "ral= True"}, true},
      {{"LF=3", "", "", "", "RAL= false"}, false},
      {{"LF=3", "", "", ""}, false},
      {{"lf=1", "/a/one.ans", "RAL= true"}, true},
      // "true" must stand from the fourth character on.
      {{"LF=0", "tRAL"}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(readDesktopConfig(c.lines).runAfterLoad, c.runAfterLoad) << c.lines.back();
}

TEST(DesktopConfigTest, CaptionsFollowTheAnnouncedCount) {
  const DesktopConfig config = readDesktopConfig({"LF=2", "/data/first.ans", "/data/second.ans", "RAL= false"});
  EXPECT_EQ(config.recent.announced, 2);
  EXPECT_EQ(config.recent.captions[0], "&1 /data/first.ans");
  EXPECT_EQ(config.recent.captions[1], "&2 /data/second.ans");
  EXPECT_EQ(config.recent.captions[2], "");
  // Without "LF" on the first line no entries are announced.
  EXPECT_EQ(readDesktopConfig({"3", "/data/first.ans"}).recent.announced, 0);
}

// The writer always announces three entries, and captions without a path, such as "&2 ", give
// empty lines.
TEST(DesktopConfigTest, WritesFiveLines) {
  DesktopConfig config;
  config.recent.captions = {"&1 /data/first.ans", "&2 ", " "};
  config.runAfterLoad = true;
  EXPECT_EQ(desktopConfigLines(config), (std::vector<std::string>{"LF=3", "/data/first.ans", "", "", "RAL= true"}));
  EXPECT_EQ(desktopConfigLines(DesktopConfig{}), (std::vector<std::string>{"LF=3", "", "", "", "RAL= false"}));
  // Writing and reading back keeps the list and the option.
  const DesktopConfig read = readDesktopConfig(desktopConfigLines(config));
  EXPECT_EQ(read.recent.captions[0], config.recent.captions[0]);
  EXPECT_TRUE(read.runAfterLoad);
}

// Entries of ten characters or fewer give no path; from eleven on, the text after the "&k " prefix
// is returned with a trailing blank trimmed.
TEST(DesktopConfigTest, ShortEntriesHaveNoPath) {
  EXPECT_EQ(recentFilePath("&1 /a/b.an"), "");  // 10 characters
  EXPECT_EQ(recentFilePath("&1 /a/b.ans"), "/a/b.ans");
  EXPECT_EQ(recentFilePath("&1 /path with blanks/x.ans "), "/path with blanks/x.ans");
}

// A listed path leaves the order alone; a new one goes to the top, the others move down and are
// renumbered, and the last falls off.
TEST(DesktopConfigTest, LoadedPathGoesOnTopUnlessListed) {
  RecentFileList list;
  list.captions = {"&1 /data/one.ans", "&2 /data/two.ans", "&3 /data/three.ans"};
  addRecentFile(list, "/data/two.ans");
  EXPECT_EQ(list.captions[0], "&1 /data/one.ans");
  EXPECT_EQ(list.captions[1], "&2 /data/two.ans");
  addRecentFile(list, "/data/four.ans");
  EXPECT_EQ(list.captions[0], "&1 /data/four.ans");
  EXPECT_EQ(list.captions[1], "&2 /data/one.ans");
  EXPECT_EQ(list.captions[2], "&3 /data/two.ans");
}

}  // namespace
