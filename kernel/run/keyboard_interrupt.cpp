/*
 * Without a waiting key the fit continues at once; otherwise it prompts, reads one key and maps Q
 * or S, in either case, to quit or stop-and-save, and any other key to continue.
 */
#include "kernel/run/keyboard_interrupt.h"

#include "kernel/base/console.h"
#include "kernel/base/fixed_format.h"

namespace talvor {

FitCommand KeyboardInterrupt::poll() {
  if (!console_.keyPressed()) return FitCommand::kContinue;
  console_.line(ListLine() << "Keyboard interupt detected...");
  console_.line(ListLine() << "Enter Q to quit program or ");
  console_.line(ListLine() << "Enter S to stop and save results.");
  const char key = console_.readKey();
  if (key == 'Q' || key == 'q') return FitCommand::kQuit;
  if (key == 'S' || key == 's') return FitCommand::kStopAndSave;
  return FitCommand::kContinue;
}

}  // namespace talvor
