/*
 * Parses JSON text by recursive descent into a JsonValue tree. parseJson resets the output and
 * hands the text to a Parser, whose document() reads one value and then allows only blanks up to
 * the end. value() dispatches on the first character to object(), array(), string() or the
 * literals, and falls back to from_chars for numbers; nesting deeper than kMaxDepth is refused.
 * Every failure goes through miss(), which keeps only the first message. The parser holds a
 * reference to the text, so the text must outlive it.
 */
#include "kernel/run/json_reader.h"

#include <charconv>
#include <cstdint>

namespace talvor {
namespace {

class Parser {
 public:
  explicit Parser(const std::string& text) : s_(text) {}

  bool document(JsonValue& out) {
    if (!value(out, 0)) return false;
    skipBlanks();
    return pos_ == s_.size() || miss("end of text");
  }
  std::string error() const { return error_; }

 private:
  static constexpr int kMaxDepth = 64;

  bool miss(const char* expected) {
    if (error_.empty()) {
      int line = 1;
      for (size_t i = 0; i < pos_ && i < s_.size(); ++i) line += s_[i] == '\n' ? 1 : 0;
      error_ = "line " + std::to_string(line) + ": expected " + expected;
    }
    return false;
  }
  void skipBlanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\t')) ++pos_;
  }
  bool literal(const char* word) {
    const std::string w(word);
    if (s_.compare(pos_, w.size(), w) != 0) return false;
    pos_ += w.size();
    return true;
  }

  bool value(JsonValue& out, int depth) {
    if (depth > kMaxDepth) return miss("less nesting");
    skipBlanks();
    if (pos_ >= s_.size()) return miss("a value");
    const char c = s_[pos_];
    if (c == '{') return object(out, depth);
    if (c == '[') return array(out, depth);
    if (c == '"') {
      out.type = JsonValue::Type::kString;
      return string(out.text);
    }
    if (literal("true") || literal("false")) {
      out.type = JsonValue::Type::kBool;
      // Only the first character tells the two words apart; c was read before literal() moved past
      // the word.
      out.boolean = c == 't';
      return true;
    }
    if (literal("null")) {
      out.type = JsonValue::Type::kNull;
      return true;
    }
    const char* begin = s_.data() + pos_;
    const auto r = std::from_chars(begin, s_.data() + s_.size(), out.number);
    if (r.ec != std::errc()) return miss("a value");
    out.type = JsonValue::Type::kNumber;
    // pos_ moves past exactly the characters from_chars consumed, so "-1.5e3," leaves it at the
    // comma.
    pos_ += static_cast<size_t>(r.ptr - begin);
    return true;
  }

  bool object(JsonValue& out, int depth) {
    out.type = JsonValue::Type::kObject;
    ++pos_;
    skipBlanks();
    if (pos_ < s_.size() && s_[pos_] == '}') return ++pos_, true;
    for (;;) {
      skipBlanks();
      std::string key;
      if (pos_ >= s_.size() || s_[pos_] != '"' || !string(key)) return miss("a member name");
      skipBlanks();
      if (pos_ >= s_.size() || s_[pos_] != ':') return miss("':'");
      ++pos_;
      // members[key] creates the entry in place, and the value is read straight into it.
      if (!value(out.members[key], depth + 1)) return false;
      skipBlanks();
      if (pos_ < s_.size() && s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < s_.size() && s_[pos_] == '}') return ++pos_, true;
      return miss("',' or '}'");
    }
  }

  bool array(JsonValue& out, int depth) {
    out.type = JsonValue::Type::kArray;
    ++pos_;
    skipBlanks();
    if (pos_ < s_.size() && s_[pos_] == ']') return ++pos_, true;
    for (;;) {
      // The item is added before it is read, so after a failure the array keeps a partial last
      // item.
      out.items.emplace_back();
      if (!value(out.items.back(), depth + 1)) return false;
      skipBlanks();
      if (pos_ < s_.size() && s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < s_.size() && s_[pos_] == ']') return ++pos_, true;
      return miss("',' or ']'");
    }
  }

  // Four hex digits give at most 0xFFFF, so three bytes always suffice; for example 0xE9 is below
  // 0x800 and becomes 0xC3 0xA9.
  static void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  bool string(std::string& out) {
    ++pos_;
    while (pos_ < s_.size()) {
      const char c = s_[pos_++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      // A backslash at the very end leaves the loop and is reported as a missing closing quote.
      if (pos_ >= s_.size()) break;
      const char e = s_[pos_++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          uint32_t cp = 0;
          if (pos_ + 4 > s_.size()) return miss("four hex digits");
          const auto r = std::from_chars(s_.data() + pos_, s_.data() + pos_ + 4, cp, 16);
          if (r.ptr != s_.data() + pos_ + 4) return miss("four hex digits");
          pos_ += 4;
          appendUtf8(out, cp);
          break;
        }
        // Any other escaped character stands for itself, which covers the quote, the backslash and
        // the slash.
        default: out += e;
      }
    }
    return miss("'\"'");
  }

  const std::string& s_;
  size_t pos_ = 0;
  std::string error_;
};

// The shared null value returned for absent members; its static lifetime keeps the returned
// references valid.
const JsonValue kNull;

}  // namespace

const JsonValue& JsonValue::operator[](const std::string& key) const {
  if (type != Type::kObject) return kNull;
  const auto it = members.find(key);
  return it == members.end() ? kNull : it->second;
}

bool parseJson(const std::string& text, JsonValue& out, std::string& error) {
  Parser parser(text);
  // Reset first so nothing of an earlier value survives; on failure out holds whatever was read
  // before the error.
  out = JsonValue{};
  if (parser.document(out)) return true;
  error = parser.error();
  return false;
}

}  // namespace talvor
