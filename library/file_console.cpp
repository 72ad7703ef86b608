#include "library/file_console.h"

namespace talvor {

FileConsole::FileConsole(const std::string& outputPath, const std::string& errorPath)
    : output_(outputPath, std::ios::out | std::ios::trunc), errors_(errorPath, std::ios::out | std::ios::trunc) {}

void FileConsole::line(std::string_view text) { output_ << text << '\n'; }

// Error lines are flushed at once: they are what the caller needs most if the process dies.
void FileConsole::errorLine(std::string_view text) {
  errorText_.append(text).append("\n");
  output_ << text << '\n';
  output_.flush();
  errors_ << text << '\n';
  errors_.flush();
}

bool FileConsole::readLine(std::string& text) {
  text.clear();
  return false;
}

}  // namespace talvor
