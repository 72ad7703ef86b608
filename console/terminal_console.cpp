#include "console/terminal_console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace talvor {
namespace {

// Switches the terminal to single-key input without echo for the life of the object, so a key
// is seen without waiting for Enter.
class RawKeyboard {
 public:
  RawKeyboard() {
    active_ = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_) == 0;
    if (!active_) return;
    termios raw = saved_;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  ~RawKeyboard() {
    if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  bool active() const { return active_; }

 private:
  termios saved_{};
  bool active_ = false;
};

}  // namespace

// Lines wait in the stream's buffer until the kernel flushes: a write per line would cost more
// than a fit's arithmetic.
void TerminalConsole::line(std::string_view text) { std::cout << text << '\n'; }

void TerminalConsole::errorLine(std::string_view text) {
  line(text);
  flush();
}

void TerminalConsole::flush() { std::cout.flush(); }

bool TerminalConsole::readLine(std::string& text) {
  std::cout << std::flush;
  if (!std::getline(std::cin, text)) return false;
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return true;
}

// Only a keyboard can interrupt a fit: answers piped into the program are never taken for a key.
bool TerminalConsole::keyPressed() {
  RawKeyboard keyboard;
  if (!keyboard.active()) return false;
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  return poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) != 0;
}

char TerminalConsole::readKey() {
  flush();
  RawKeyboard keyboard;
  if (!keyboard.active()) return 0;
  char c = 0;
  return read(STDIN_FILENO, &c, 1) == 1 ? c : 0;
}

// Waits for Enter only when somebody can press it.
void TerminalConsole::pause() {
  if (!isatty(STDIN_FILENO)) return;
  line(" Press Enter to continue.");
  std::string ignored;
  readLine(ignored);
}

}  // namespace talvor
