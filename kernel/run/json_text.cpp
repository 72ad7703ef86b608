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

namespace {

// Length of the well-formed UTF-8 sequence that starts at s[i], or 0 when there is none.
size_t utf8Length(const std::string& s, size_t i) {
  const auto byte = [&s](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  size_t length = 0;
  unsigned char low = 0x80;   // bounds of the second byte: they exclude overlong forms, surrogates
  unsigned char high = 0xBF;  // and code points beyond U+10FFFF
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > s.size() || byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return length;
}

}  // namespace

// JSON text must be UTF-8, while descriptors and paths are bytes as the user's editor saved them
// (often Latin-1): well-formed UTF-8 stays, any other byte is taken as the Latin-1 character it
// would be.
std::string jsonQuoted(const std::string& s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      const size_t length = utf8Length(s, i);
      if (length == 0) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
        out += buffer;
      } else {
        out.append(s, i, length);
        i += length - 1;
      }
    } else if (c == '"' || c == '\\') {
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
