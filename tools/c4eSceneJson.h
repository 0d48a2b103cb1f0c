#pragma once
// The JSON form of a loaded scene that vortex-c4e prints: every record the loader made,
// the materials' fields, the expanded vertex buffer contents and the animated state.
#include <string>

class c4eScene;

// One JSON object (no trailing line feed). Floats have nine significant digits, enough to
// read back the same 32-bit value; a value that is not finite is written as null.
std::string c4eSceneToJson(c4eScene& scene);
