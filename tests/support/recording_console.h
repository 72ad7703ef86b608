#pragma once
// A Console for tests: records every line, answers input from a queue, counts pauses.

#include <deque>
#include <string>
#include <vector>

#include "kernel/base/console.h"

namespace talvor::testing {

class RecordingConsole : public Console {
 public:
  std::vector<std::string> lines;   // every line, errors included, in order
  std::vector<std::string> errors;  // error lines only
  std::deque<std::string> input;    // answers to readLine, first first
  std::deque<char> keys;            // keys waiting on the "keyboard"
  int pauses = 0;

  void line(std::string_view text) override { lines.emplace_back(text); }
  void errorLine(std::string_view text) override {
    lines.emplace_back(text);
    errors.emplace_back(text);
  }
  bool readLine(std::string& text) override {
    if (input.empty()) return false;
    text = input.front();
    input.pop_front();
    return true;
  }
  bool keyPressed() override { return !keys.empty(); }
  char readKey() override {
    if (keys.empty()) return 0;
    const char c = keys.front();
    keys.pop_front();
    return c;
  }
  void pause() override { ++pauses; }

  // True when some recorded line contains `text`.
  bool saw(const std::string& text) const {
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  // Index of the first line containing `text`, or -1.
  int indexOf(const std::string& text) const {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
  }
};

}  // namespace talvor::testing
