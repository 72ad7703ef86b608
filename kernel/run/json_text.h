#pragma once
// Pieces of the JSON text the kernel writes (the fit summary and its added blocks): numbers,
// strings, objects and arrays with the summary's indentation of two blanks per level.

#include <string>
#include <vector>

namespace talvor {

// Floats in their shortest round-trip form, so a value reads back as the float the result file
// reports; derived doubles with ten significant digits. Numbers that are not finite are null.
std::string jsonNumber(double v);
std::string jsonNumber(float v);
std::string jsonQuoted(const std::string& s);

// Members of one object, joined with the indentation of its level.
class JsonObject {
 public:
  explicit JsonObject(int depth) : depth_(depth) {}
  JsonObject& add(const std::string& key, const std::string& json);
  std::string str() const;

 private:
  int depth_;
  std::string members_;
};

std::string jsonArray(const std::vector<std::string>& items, int depth, bool multiline);

}  // namespace talvor
