#pragma once
// The console program's binding of the kernel console to the terminal.

#include "kernel/base/console.h"

namespace talvor {

class TerminalConsole : public Console {
 public:
  void line(std::string_view text) override;
  void errorLine(std::string_view text) override;
  bool readLine(std::string& text) override;
  bool keyPressed() override;
  char readKey() override;
  void pause() override;
};

}  // namespace talvor
