#pragma once
// The JSON that vortex-c4e and vortex-capture print, and that their tests read back:
// nlohmann/json with keys kept in the order they are set and floating-point numbers held
// as 32-bit floats, so that each is written as the shortest text that reads back as the
// same float (a whole value with ".0", a value that is not finite as null). Integers
// keep their own types: unsigned 64-bit ids stay exact.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

using toolJson = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t,
                                      std::uint64_t, float>;

// One line of JSON text, without a trailing line feed. Text that is not UTF-8 (which no
// name converted from the program's wide strings is) is written with U+FFFD in its place
// rather than failing the whole output.
inline std::string ToolJsonText(const toolJson& value) {
  return value.dump(-1, ' ', false, toolJson::error_handler_t::replace);
}
