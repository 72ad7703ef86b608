/*
 * Builds and writes the two files that tie *.ans answer files to the program in the user's data
 * folder: a shared-mime-info package, and a desktop entry whose Exec line starts the program with
 * the opened file. answerFileType only composes the paths and the texts. registerAnswerFileType
 * then writes each file through writeIfDifferent, which compares the existing content byte for
 * byte. An unchanged file is left alone, and RegistrationResult.changed is set only by a real
 * write.
 */
#include "core/file_type_registration.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace talvorgui {

namespace fs = std::filesystem;

namespace {

// A desktop entry's Exec argument: quoted, with the characters reserved inside quotes escaped,
// then every backslash doubled once more for the entry's string-value level; "%" is doubled so
// that it is not taken for a field code.
std::string execArgument(const std::string& path) {
  // Example: the path a$b first becomes "a\$b" (in quotes), and the second pass doubles the
  // backslash to "a\\$b". A path with 50% gets 50%%.
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string escaped;
  for (char c : quoted) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

bool sameContent(const fs::path& path, const std::string& text) {
  // A missing or unreadable file counts as different, so it is written.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string current((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return current == text;
}

bool writeIfDifferent(const fs::path& path, const std::string& text, RegistrationResult& result) {
  if (sameContent(path, text)) return true;
  std::error_code error;
  // A failure to create the folder is not checked here; the open and write below then fail and
  // return false.
  fs::create_directories(path.parent_path(), error);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  // Checked after close, so a failure in the final flush also counts.
  if (out.fail()) return false;
  result.changed = true;
  return true;
}

}  // namespace

fs::path userDataHome(const char* xdgDataHome, const char* home) {
  // A relative or empty XDG_DATA_HOME is ignored as if it were unset.
  if (xdgDataHome && *xdgDataHome && fs::path(xdgDataHome).is_absolute()) return fs::path(xdgDataHome);
  if (home && *home) return fs::path(home) / ".local" / "share";
  return {};
}

AnswerFileType answerFileType(const fs::path& dataHome, const fs::path& applicationFolder,
                              const std::string& programFileName) {
  AnswerFileType type;
  // These files follow the freedesktop formats, which expect LF line ends.
  type.mimePackage = dataHome / "mime" / "packages" / "talvor-answerfile.xml";
  type.mimePackageText = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
                         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n" +
                         "  <mime-type type=\"" + kAnswerFileMimeType + "\">\n" +
                         "    <comment>Talvor Answerfile</comment>\n" + "    <sub-class-of type=\"text/plain\"/>\n" +
                         "    <glob pattern=\"*.ans\"/>\n" + "  </mime-type>\n" + "</mime-info>\n";
  type.desktopEntry = dataHome / "applications" / "talvorgui.desktop";
  std::ostringstream entry;
  entry << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=TALVOR GUI\n"
        << "Comment=Talvor Answerfile\n"
        << "Exec=" << execArgument((applicationFolder / programFileName).string()) << " %f\n"
        << "Icon=" << (applicationFolder / "fileico.ico").string() << "\n"
        << "MimeType=" << kAnswerFileMimeType << ";\n"
        << "Terminal=false\n"
        << "Categories=Science;Education;\n";
  type.desktopEntryText = entry.str();
  return type;
}

RegistrationResult registerAnswerFileType(const AnswerFileType& type) {
  RegistrationResult result;
  if (!writeIfDifferent(type.mimePackage, type.mimePackageText, result)) result.failed = true;
  // Both files are tried even when the first one fails, so changed and failed can both be true.
  if (!writeIfDifferent(type.desktopEntry, type.desktopEntryText, result)) result.failed = true;
  return result;
}

}  // namespace talvorgui
