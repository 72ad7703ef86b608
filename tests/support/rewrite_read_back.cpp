// Every answer file that the kernel rewrites in any test of a test program is read back here,
// in the folder of the run, before it replaces the old file: it must read without a message and
// name the same data files, or the user's next run would fail or fit something else. (Values may
// lose digits beyond their fields, as a pressure loses its fraction.)

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/model/answer_file_reader.h"
#include "kernel/model/answer_file_writer.h"
#include "support/recording_console.h"

namespace talvor::testing {
namespace {

std::vector<std::string> dataFileLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(" Filename:")) lines.push_back(line);
  return lines;
}

void readBack(const std::string& path, const std::string& text, const std::string& folder) {
  std::string name = (std::filesystem::temp_directory_path() / "talvor-rewrite-XXXXXX").string();
  const int descriptor = mkstemp(name.data());
  ASSERT_NE(descriptor, -1);
  close(descriptor);
  std::ofstream(name, std::ios::binary) << text;

  auto state = std::make_unique<KernelState>();
  state->answerFileName = name;
  state->folder = folder;
  state->settings.automaticMode = true;
  RecordingConsole console;
  const ReadResult result = readAnswerFile(*state, console);
  std::filesystem::remove(name);
  EXPECT_EQ(result, ReadResult::kOk) << "the rewrite of " << path << " does not read back:\n" << text;
  EXPECT_TRUE(console.errors.empty()) << "the rewrite of " << path << " reads with " << console.errors.front();
  if (result == ReadResult::kOk) {
    EXPECT_EQ(dataFileLines(answerFileText(*state)), dataFileLines(text))
        << "the rewrite of " << path << " names other data files when read back";
  }
}

const bool registered = [] {
  observeAnswerFileRewrites(readBack);
  return true;
}();

}  // namespace
}  // namespace talvor::testing
