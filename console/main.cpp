// The console analysis kernel: runs in the current directory, talks on the terminal.

#include "console/terminal_console.h"
#include "kernel/run/run_sequence.h"

int main() {
  talvor::TerminalConsole console;
  talvor::RunSequence(console, talvor::RunRequest{});
  return 0;
}
