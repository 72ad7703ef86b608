#pragma once
// A small reader of JSON text, enough for the kernel's own fit summaries: objects, arrays,
// strings (escapes kept as UTF-8), numbers, true, false and null. Numbers are read with
// from_chars, independent of the locale.

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace talvor {

struct JsonValue {
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };
  Type type = Type::kNull;
  bool boolean = false;
  double number = 0.0;
  std::string text;
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;

  // The member `key` of an object; a null value when absent or not an object.
  const JsonValue& operator[](const std::string& key) const;
  bool isNumber() const { return type == Type::kNumber; }
};

// Parses `text`; on failure returns false with `error` naming the line and what was expected.
bool parseJson(const std::string& text, JsonValue& out, std::string& error);

}  // namespace talvor
