// The operator's answers to the confidence scan's questions at the console, one per input line,
// after a fit of six parameters (one of them fixed).

#include <deque>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "kernel/base/fixed_format.h"
#include "kernel/run/confidence_dialogue.h"

namespace {

// A console whose readLine hands out the prepared answers in order, one per call, and returns
// false once none are left, so the dialogue gets end of input instead of waiting for more.
class AnsweringConsole : public talvor::fuzz::SilentConsole {
 public:
  std::deque<std::string> answers;
  bool readLine(std::string& text) override {
    if (answers.empty()) return false;
    text = answers.front();
    answers.pop_front();
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  talvor::fuzz::enterScratchFolder();
  AnsweringConsole console;
  const std::string_view text = talvor::fuzz::asText(data, size);
  size_t start = 0;
  // The `<=` yields one answer more than there are newlines: "a\nb" gives "a" and "b", "a\n" gives
  // "a" and "", and an empty input gives one empty answer; find returns npos on the last line, min
  // caps it at the size, and start = size + 1 ends the loop.
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    console.answers.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }

  auto state = std::make_unique<talvor::KernelState>();
  state->parameters.count = 6;
  // Indexed from 1 like the parameter slots 1 to 6; entry 0 is never read.
  const char* kinds[] = {"", "deltaG", "deltaG fix", "Xval", "Xval", "mslope", "deltaH"};
  for (int j = 1; j <= 6; ++j) {
    state->parameters.value[j] = 0.5f * static_cast<float>(j);
    state->parameters.descriptor[j] = talvor::formatA("      tm.ans " + std::string(kinds[j]), 30);
  }
  talvor::FitState fit;
  // Fixed fit numbers, so only the console answers vary between inputs.
  fit.chiSquare = 2.0f;
  fit.degreesOfFreedom = 10;
  auto scan = std::make_unique<talvor::ConfidenceScan>();
  talvor::RIGINTInput(*state, fit, *scan, "t.con", "t.cov", console, talvor::RunRequest{});
  return 0;
}
