/*
 * Parses a JSON text into a tree of JsonValue nodes by recursive descent and reads values back by
 * dotted path. ParseJson clears the caller's value, lets a Parser walk a single position through
 * the text, and clears the value again on failure, so a half-filled tree never reaches the caller.
 * Value calls itself for members and items, and a failure at any depth ends the whole parse.
 * JsonValue::At then follows the finished tree and returns references into it.
 */
#include "json_lite.h"

#include <cstdlib>

namespace tooltest {

namespace {

class Parser {
public:
  explicit Parser(const std::string& text) : m_s(text) {}

  // Anything but white space after the first value is an error, so "1 2" fails.
  bool Document(JsonValue& out) {
    if (!Value(out)) return false;
    Space();
    return m_i == m_s.size();
  }

private:
  void Space() {
    while (m_i < m_s.size() && (m_s[m_i] == ' ' || m_s[m_i] == '\n' || m_s[m_i] == '\t' || m_s[m_i] == '\r')) ++m_i;
  }
  // Moves on only when the word matches, so Value can try one word after another at the same
  // position.
  bool Literal(const char* word) {
    const std::string w = word;
    if (m_s.compare(m_i, w.size(), w) != 0) return false;
    m_i += w.size();
    return true;
  }
  bool String(std::string& out) {
    if (m_s[m_i] != '"') return false;
    for (++m_i; m_i < m_s.size(); ++m_i) {
      const char c = m_s[m_i];
      if (c == '"') {
        ++m_i;
        return true;
      }
      if (c == '\\') {
        if (++m_i >= m_s.size()) return false;
        if (m_s[m_i] == 'u') {
          if (m_i + 4 >= m_s.size()) return false;
          out += static_cast<char>(std::strtol(m_s.substr(m_i + 1, 4).c_str(), nullptr, 16));
          // Stops on the last digit; the loop's own increment steps past it.
          m_i += 4;
        } else {
          out += m_s[m_i] == 'n' ? '\n' : m_s[m_i];
        }
      } else {
        out += c;
      }
    }
    return false;
  }
  bool Value(JsonValue& v) {
    Space();
    if (m_i >= m_s.size()) return false;
    const char c = m_s[m_i];
    if (c == '{') {
      v.kind = JsonValue::Kind::Object;
      ++m_i;
      Space();
      // The empty object needs its own exit, because the loop below insists on a key.
      if (m_i < m_s.size() && m_s[m_i] == '}') return ++m_i, true;
      while (true) {
        Space();
        std::string key;
        if (m_i >= m_s.size() || !String(key)) return false;
        Space();
        if (m_i >= m_s.size() || m_s[m_i++] != ':') return false;
        if (!Value(v.fields[key])) return false;
        Space();
        if (m_i >= m_s.size()) return false;
        if (m_s[m_i] == '}') return ++m_i, true;
        if (m_s[m_i++] != ',') return false;
      }
    }
    if (c == '[') {
      v.kind = JsonValue::Kind::Array;
      ++m_i;
      Space();
      if (m_i < m_s.size() && m_s[m_i] == ']') return ++m_i, true;
      while (true) {
        v.items.emplace_back();
        if (!Value(v.items.back())) return false;
        Space();
        if (m_i >= m_s.size()) return false;
        if (m_s[m_i] == ']') return ++m_i, true;
        if (m_s[m_i++] != ',') return false;
      }
    }
    if (c == '"') {
      v.kind = JsonValue::Kind::String;
      return String(v.text);
    }
    if (Literal("true")) return v.kind = JsonValue::Kind::Bool, v.b = true, true;
    if (Literal("false")) return v.kind = JsonValue::Kind::Bool, v.b = false, true;
    if (Literal("null")) return v.kind = JsonValue::Kind::Null, true;
    char* end = nullptr;
    v.number = std::strtod(m_s.c_str() + m_i, &end);
    // Nothing was consumed, so no number starts here either.
    if (end == m_s.c_str() + m_i) return false;
    v.kind = JsonValue::Kind::Number;
    m_i = static_cast<size_t>(end - m_s.c_str());
    return true;
  }

  const std::string& m_s;
  size_t m_i = 0;
};

}  // namespace

const JsonValue& JsonValue::At(const std::string& path) const {
  static const JsonValue kNull;
  const JsonValue* v = this;
  size_t begin = 0;
  while (begin <= path.size()) {
    size_t end = path.find('.', begin);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(begin, end - begin);
    if (v->kind == Kind::Object) {
      const auto it = v->fields.find(part);
      if (it == v->fields.end()) return kNull;
      v = &it->second;
    } else if (v->kind == Kind::Array) {
      char* stop = nullptr;
      const unsigned long index = std::strtoul(part.c_str(), &stop, 10);
      // The whole part must be a number inside the array: "1x" and an empty part, which strtoul
      // would read as 1 and 0, give null.
      if (part.empty() || *stop != '\0' || index >= v->items.size()) return kNull;
      v = &v->items[index];
    } else {
      return kNull;
    }
    begin = end + 1;
  }
  return *v;
}

bool ParseJson(const std::string& text, JsonValue& out) {
  out = JsonValue{};
  Parser parser(text);
  if (parser.Document(out)) return true;
  out = JsonValue{};
  return false;
}

}  // namespace tooltest
