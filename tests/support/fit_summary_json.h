#pragma once
// A folder's files as the tests read them back: a whole text, and the fit summary t.json parsed
// by the kernel's own reader.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "kernel/run/json_reader.h"

namespace talvor::testing {

inline std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline JsonValue summaryOf(const std::filesystem::path& folder) {
  JsonValue json;
  std::string error;
  EXPECT_TRUE(parseJson(readText(folder / "t.json"), json, error)) << error;
  return json;
}

}  // namespace talvor::testing
