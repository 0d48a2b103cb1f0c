#pragma once
// A JSON writer that prints as it goes, for output too large to hold as one toolJson tree.
// The text is exactly what ToolJsonText prints for the same values in a tree: the
// structure is written here, and every value goes through nlohmann's own serializer (the
// one dump uses), so numbers and strings have the number forms of tools/toolJson.h and
// the same escapes.
#include <cassert>
#include <ostream>
#include <string_view>
#include <vector>

#include "tools/toolJson.h"

class toolJsonWriter {
public:
  explicit toolJsonWriter(std::ostream& out)
      : m_out(out), m_values(nlohmann::detail::output_adapter<char>(out), ' ', toolJson::error_handler_t::replace) {}
  toolJsonWriter(const toolJsonWriter&) = delete;
  toolJsonWriter& operator=(const toolJsonWriter&) = delete;

  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }

  // The name of the next member of the object being written. Keys are the tools' own
  // field names, which need no escapes, so they are written as they are.
  void Key(std::string_view key) {
    assert(key.find_first_of("\"\\") == std::string_view::npos);
    Separate();
    m_out.put('"');
    m_out.write(key.data(), static_cast<std::streamsize>(key.size()));
    m_out.write("\":", 2);
    m_afterKey = true;
  }

  // A value: a number, a string, a bool, null, or a small tree written whole.
  void Value(const toolJson& value) {
    Separate();
    m_values.dump(value, false, false, 0);
  }

  void Member(std::string_view key, const toolJson& value) {
    Key(key);
    Value(value);
  }

private:
  // The comma before every element but the first of its container; none after a key.
  void Separate() {
    if (m_afterKey) {
      m_afterKey = false;
    } else if (!m_empty.empty()) {
      if (!m_empty.back()) m_out.put(',');
      m_empty.back() = false;
    }
  }
  void Open(char bracket) {
    Separate();
    m_out.put(bracket);
    m_empty.push_back(true);
  }
  void Close(char bracket) {
    assert(!m_empty.empty() && !m_afterKey);
    m_empty.pop_back();
    m_out.put(bracket);
  }

  std::ostream& m_out;
  nlohmann::detail::serializer<toolJson> m_values;
  std::vector<bool> m_empty;  // per open container: nothing written into it yet
  bool m_afterKey = false;
};
