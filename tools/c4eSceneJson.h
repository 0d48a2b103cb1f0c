#pragma once
// The JSON form of a loaded scene that vortex-c4e prints: every record the loader made,
// the materials' fields, the expanded vertex buffer contents and the animated state.
#include <string>

class c4eScene;

// One JSON object (no trailing line feed), in the number forms of tools/toolJson.h:
// floats as the shortest text that reads back as the same 32-bit value, null where a
// value is not finite.
std::string c4eSceneToJson(c4eScene& scene);
