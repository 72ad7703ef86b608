#pragma once
// The library's console: the text a console session would show goes to output.txt, error text to
// error.txt as well. Nobody sits at a library call, so input never comes and nothing waits.

#include <fstream>
#include <string>

#include "kernel/base/console.h"

namespace talvor {

class FileConsole : public Console {
 public:
  // Creates (or empties) both files; error.txt exists from here on, empty until an error line.
  FileConsole(const std::string& outputPath, const std::string& errorPath);

  // False when either file could not be created.
  bool ready() const { return output_.is_open() && errors_.is_open(); }

  void line(std::string_view text) override;
  void errorLine(std::string_view text) override;
  bool readLine(std::string& text) override;
  bool keyPressed() override { return false; }
  char readKey() override { return 0; }
  void pause() override {}

 private:
  std::ofstream output_;
  std::ofstream errors_;
};

}  // namespace talvor
