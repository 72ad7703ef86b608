#include "console/terminal_console.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace talvor {
namespace {

// The terminal's own settings while the kernel holds it in single-key mode; a signal that ends
// the program puts them back, so that a Ctrl-C never leaves the shell without echo.
termios gSaved{};
volatile sig_atomic_t gRaw = 0;

void restoreAndReraise(int signal) {
  if (gRaw != 0) tcsetattr(STDIN_FILENO, TCSANOW, &gSaved);
  gRaw = 0;
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// Only the foreground process group may read the terminal or change its settings; anything
// else stops a program started with & (SIGTTIN, SIGTTOU) until somebody brings it back.
bool foregroundTerminal() {
  if (!isatty(STDIN_FILENO)) return false;
  const pid_t group = tcgetpgrp(STDIN_FILENO);
  return group != -1 && group == getpgrp();
}

}  // namespace

TerminalConsole::TerminalConsole() {
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction action {};
    action.sa_handler = restoreAndReraise;
    sigemptyset(&action.sa_mask);
    sigaction(s, &action, nullptr);
  }
}

TerminalConsole::~TerminalConsole() { cookedKeyboard(); }

// Single keys without echo from the first look at the keyboard on: keys typed while a fit
// computes are then neither echoed into its output nor held back until Enter.
bool TerminalConsole::rawKeyboard() {
  if (gRaw != 0) return foregroundTerminal();
  if (!foregroundTerminal() || tcgetattr(STDIN_FILENO, &gSaved) != 0) return false;
  termios raw = gSaved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return false;
  gRaw = 1;
  return true;
}

void TerminalConsole::cookedKeyboard() {
  if (gRaw == 0) return;
  if (foregroundTerminal()) tcsetattr(STDIN_FILENO, TCSANOW, &gSaved);
  gRaw = 0;
}

// Lines wait in the stream's buffer until the kernel flushes: a write per line would cost more
// than a fit's arithmetic.
void TerminalConsole::line(std::string_view text) { std::cout << text << '\n'; }

// Error lines also go to the error stream where that is not where the output goes (a log
// file and a terminal, or two files), so that a script can tell the cause from the rest.
void TerminalConsole::errorLine(std::string_view text) {
  line(text);
  flush();
  struct stat out {
  }, err{};
  if (fstat(STDOUT_FILENO, &out) == 0 && fstat(STDERR_FILENO, &err) == 0 &&
      (out.st_dev != err.st_dev || out.st_ino != err.st_ino))
    std::cerr << text << '\n' << std::flush;
}

void TerminalConsole::flush() { std::cout.flush(); }

// A terminal that belongs to another process group has no answer for a background run: that is
// the end of input, not a reason to stop the program.
bool TerminalConsole::readLine(std::string& text) {
  std::cout << std::flush;
  if (isatty(STDIN_FILENO) && !foregroundTerminal()) return false;
  cookedKeyboard();
  if (!std::getline(std::cin, text)) return false;
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return true;
}

// Only a keyboard can interrupt a fit: answers piped into the program are never taken for a key.
bool TerminalConsole::keyPressed() {
  if (!rawKeyboard()) return false;
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  return poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) != 0;
}

char TerminalConsole::readKey() {
  flush();
  if (!rawKeyboard()) return 0;
  char c = 0;
  return read(STDIN_FILENO, &c, 1) == 1 ? c : 0;
}

// Waits for Enter only when somebody can press it.
void TerminalConsole::pause() {
  if (!foregroundTerminal()) return;
  line(" Press Enter to continue.");
  std::string ignored;
  readLine(ignored);
}

}  // namespace talvor
