// Replacing a file only by a complete new one: what the target keeps, what is refused, and that
// no temporary file stays behind.

#include "kernel/base/file_replacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace talvor {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Masks st_mode with 07777 to keep the permission, setuid, setgid and sticky bits and drop the
// file-type bits, so a regular file with rw-r----- compares equal to 0640. If stat fails, the
// expectation is recorded and the zeroed struct gives 0.
mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// True only when the folder holds exactly the named entries. Any unnamed entry, such as a leftover
// temporary file, fails at once, and the final count catches a named entry that is absent. A name
// listed twice can never match, since directory entries are distinct.
bool onlyThese(const TempDir& dir, std::initializer_list<const char*> names) {
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    ++count;
    bool known = false;
    for (const char* name : names) known = known || entry.path().filename() == name;
    if (!known) return false;
  }
  return count == names.size();
}

TEST(FileReplacement, TargetKeepsItsPermissionsAndANewFileGetsThoseOfACreate) {
  TempDir dir;
  dir.write("old.res", "old text\n");
  // rw-r----- is 0640, the mode the replaced file must still show afterwards.
  fs::permissions("old.res", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  std::string error;
  ASSERT_TRUE(replaceFile("old.res", "new text\n", Durability::kUserFile, error)) << error;
  EXPECT_EQ(dir.read("old.res"), "new text\n");
  EXPECT_EQ(modeOf(dir.path() / "old.res"), 0640u);

  // Pinning the umask fixes the expected mode of a new file: a create asking for 0666 under mask
  // 022 gives 0644. The previous mask is restored right after the call.
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(replaceFile("new.res", "text\n", Durability::kRegenerable, error)) << error;
  ::umask(mask);
  EXPECT_EQ(modeOf(dir.path() / "new.res"), 0644u);
  EXPECT_TRUE(onlyThese(dir, {"old.res", "new.res"}));
}

// A link, relative or absolute, stays a link; the file it names gets the new text and keeps its
// permission bits.
TEST(FileReplacement, SymbolicLinkStaysAndItsTargetIsReplaced) {
  TempDir dir;
  fs::create_directory("data");
  dir.write("data/run.res", "old text\n");
  fs::permissions("data/run.res", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("data/run.res", "relative.res");
  // The absolute link names the relative link, not the file, so writing through it has to follow
  // two links to reach data/run.res.
  fs::create_symlink(dir.path() / "relative.res", "absolute.res");
  // Each pass writes text naming its own link, so the second pass shows the target was replaced
  // again and not left over from the first.
  for (const char* link : {"relative.res", "absolute.res"}) {
    SCOPED_TRACE(link);
    std::string error;
    ASSERT_TRUE(replaceFile(link, std::string("through ") + link + "\n", Durability::kRegenerable, error)) << error;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(dir.read("data/run.res"), std::string("through ") + link + "\n");
    EXPECT_EQ(modeOf(dir.path() / "data" / "run.res"), 0640u);
  }
  EXPECT_TRUE(onlyThese(dir, {"data", "relative.res", "absolute.res"}));
}

TEST(FileReplacement, TargetsThatAreNotRegularWritableFilesAreRefusedAndLeftAlone) {
  TempDir dir;
  fs::create_directory("folder.res");
  struct Case {
    const char* path;
    const char* reason;
  } cases[] = {{"folder.res", "File folder.res is not a regular file; it is left as it is."},
               {"no-such-folder/t.res",
                "File no-such-folder/t.res cannot be written: its folder no-such-folder does "
                "not exist."}};
  // Each target is checked both ways: replacementRefusal must give the reason without writing, and
  // replaceFile must fail with the same text in error.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(replacementRefusal(c.path), c.reason);
    std::string error;
    EXPECT_FALSE(replaceFile(c.path, "text\n", Durability::kRegenerable, error));
    EXPECT_EQ(error, c.reason);
  }
  // The refused directory must still exist and be empty, and nothing may be left beside it.
  EXPECT_TRUE(fs::is_directory("folder.res"));
  EXPECT_TRUE(fs::is_empty("folder.res"));
  EXPECT_TRUE(onlyThese(dir, {"folder.res"}));
}

}  // namespace
}  // namespace talvor
