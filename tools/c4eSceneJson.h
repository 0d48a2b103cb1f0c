#pragma once
// The JSON form of a loaded scene that vortex-c4e prints: every record the loader made,
// the materials' fields, the expanded vertex buffer contents and the animated state.
#include <iosfwd>

class c4eScene;

// Writes the scene to `out` as one JSON object (no trailing line feed), record by record,
// so that memory does not grow with the output. The text is what ToolJsonText prints for
// the same values (tools/toolJsonWriter.h): floats as the shortest text that reads back
// as the same 32-bit value, null where a value is not finite.
void c4eSceneWriteJson(c4eScene& scene, std::ostream& out);
