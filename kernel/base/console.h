#pragma once
// The one channel through which the kernel talks to its operator. The console program binds it to
// the terminal; the library binds it to output.txt and error.txt and never waits for input.

#include <string>
#include <string_view>

namespace talvor {

class Console {
 public:
  virtual ~Console() = default;

  // One line of ordinary output (the line end is added by the console).
  virtual void line(std::string_view text) = 0;
  // One line of an error message: shown like any line, and also kept where the caller of the
  // library looks for error text.
  virtual void errorLine(std::string_view text) = 0;
  // Reads one line of operator input without its line end; false when no input can come.
  virtual bool readLine(std::string& text) = 0;
  // True when a key is waiting on an interactive keyboard; never blocks.
  virtual bool keyPressed() = 0;
  // Reads the waiting key without echo; 0 when none can be read.
  virtual char readKey() = 0;
  // Holds a fatal message on screen until the operator presses Enter; returns at once when no
  // operator can answer.
  virtual void pause() = 0;
  // Lines may be held back for speed; this shows every line written so far. The kernel calls it
  // after each evaluation pass of a fit and at the end of a run, so the operator follows the fit.
  // Error lines, prompts and pauses show everything before them without it.
  virtual void flush() {}
  // True when every ordinary line is thrown away unread: the kernel then skips formatting the
  // bulk lines (one per point of every evaluation pass) that only a reader would need.
  virtual bool discardsLines() const { return false; }
};

// A console that shows nothing and answers no question: for work whose lines nobody reads (the
// refits of Monte Carlo and multistart, the names of files removed unasked).
class SilentConsole : public Console {
 public:
  void line(std::string_view) override {}
  void errorLine(std::string_view) override {}
  bool readLine(std::string& text) override {
    text.clear();
    return false;
  }
  bool keyPressed() override { return false; }
  char readKey() override { return 0; }
  void pause() override {}
  bool discardsLines() const override { return true; }
};

}  // namespace talvor
