/*
 * Checks how the answer-file type is registered for the user's desktop. The data home comes from
 * XDG_DATA_HOME when that is absolute, else from the home folder. Registration writes a MIME
 * package globbing *.ans and a desktop entry that runs the quoted program path on the file,
 * rewriting them only when their text changes.
 */
#include "core/file_type_registration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace talvorgui;

namespace fs = std::filesystem;

namespace {

std::string readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(FileTypeRegistrationTest, DataHomeHonoursXdg) {
  EXPECT_EQ(userDataHome("/xdg/data", "/home/u"), fs::path("/xdg/data"));
  EXPECT_EQ(userDataHome("", "/home/u"), fs::path("/home/u/.local/share"));
  // A relative XDG_DATA_HOME is invalid and ignored.
  EXPECT_EQ(userDataHome("relative", "/home/u"), fs::path("/home/u/.local/share"));
  EXPECT_EQ(userDataHome(nullptr, nullptr), fs::path());
}

TEST(FileTypeRegistrationTest, WritesOnlyWhenMissingOrDifferent) {
  // Removing the folder first makes the first registration a change.
  const fs::path home = fs::temp_directory_path() / "talvor_registration_test";
  fs::remove_all(home);
  const AnswerFileType type = answerFileType(home, "/opt/talvor app", "talvorgui");
  EXPECT_TRUE(registerAnswerFileType(type).changed);
  EXPECT_NE(readWhole(type.mimePackage).find("<glob pattern=\"*.ans\"/>"), std::string::npos);
  const std::string entry = readWhole(type.desktopEntry);
  EXPECT_NE(entry.find("Exec=\"/opt/talvor app/talvorgui\" %f\n"), std::string::npos);
  EXPECT_NE(entry.find("MimeType=application/x-talvor-answerfile;"), std::string::npos);

  // An unchanged modification time shows the second call did not rewrite the entry.
  const auto written = fs::last_write_time(type.desktopEntry);
  const RegistrationResult again = registerAnswerFileType(type);
  EXPECT_FALSE(again.changed);
  EXPECT_FALSE(again.failed);
  EXPECT_EQ(fs::last_write_time(type.desktopEntry), written);

  EXPECT_TRUE(registerAnswerFileType(answerFileType(home, "/opt/moved", "talvorgui")).changed);
  fs::remove_all(home);
}

}  // namespace
