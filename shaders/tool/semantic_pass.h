#pragma once
// The build step between glslang and the .cso file: moves the HLSL semantics that
// glslang records as UserSemantic decorations into the OpName of their variables, marks
// the module, and strips the decorations and extensions that drivers need not know.
#include <cstdint>
#include <string>
#include <vector>

namespace shadertool {

// The extensions the module declares (OpExtension); false with a reason when it cannot
// be parsed.
bool DeclaredExtensions(const std::vector<uint32_t>& words, std::vector<std::string>* names, std::string* why);

// Rewrites a validated module in place. Returns false with a reason when the module's
// layout is not the one glslang writes (the debug section must precede annotations).
bool MoveSemanticsToNames(std::vector<uint32_t>* words, std::string* why);

}  // namespace shadertool
