#pragma once
// Just enough JSON to read the capture tool's state rows back: a parsed value tree and a
// path lookup such as At("effects.bloom.tint.0").
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tooltest {

struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  bool b = false;
  double number = 0.0;
  std::string text;
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> fields;

  // The value at a dotted path of object keys and array indices; null when absent.
  const JsonValue& At(const std::string& path) const;
  bool IsNull() const { return kind == Kind::Null; }
};

// Parses one JSON text; false (and a null value) when it is not valid JSON.
bool ParseJson(const std::string& text, JsonValue& out);

}  // namespace tooltest
