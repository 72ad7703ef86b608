#include "kernel/run/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace talvor {

std::string jsonNumber(double v) {
  if (!std::isfinite(v)) return "null";
  char buffer[40];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 10);
  return std::string(buffer, r.ptr);
}

std::string jsonNumber(float v) {
  if (!std::isfinite(v)) return "null";
  char buffer[40];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}

std::string jsonQuoted(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

JsonObject& JsonObject::add(const std::string& key, const std::string& json) {
  members_ += (members_.empty() ? "" : ",") + std::string("\n") +
              std::string(static_cast<size_t>(2 * depth_ + 2), ' ') + jsonQuoted(key) + ": " + json;
  return *this;
}

std::string JsonObject::str() const {
  return "{" + members_ + "\n" + std::string(static_cast<size_t>(2 * depth_), ' ') + "}";
}

std::string jsonArray(const std::vector<std::string>& items, int depth, bool multiline) {
  if (items.empty()) return "[]";
  std::string out = "[";
  const std::string indent(static_cast<size_t>(2 * depth + 2), ' ');
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += multiline ? "," : ", ";
    if (multiline) out += "\n" + indent;
    out += items[i];
  }
  if (multiline) out += "\n" + std::string(static_cast<size_t>(2 * depth), ' ');
  return out + "]";
}

}  // namespace talvor
