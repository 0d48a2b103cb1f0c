#pragma once
// Extruded lettering: glyph outlines from a FreeType face, flattened, their faces
// triangulated with GLU's tessellator (non-zero winding, so holes stay open), closed by
// side walls. The text lies in the x–y plane (x right, y up), its baseline at y = 0 and
// starting at x = 0; the front faces z = 0 towards −z, the back z = depth.
#include <filesystem>
#include <string>

#include "assets/scenes/sceneMesh.h"

struct sceneTextStyle {
  float height = 1.0f;  // units per em
  float depth = 0.25f;  // extrusion
  int curveSteps = 6;   // line segments per outline curve
};

// The mesh of `text` in the font file, and its advance width; false with a message when
// the font cannot be used or a glyph cannot be tessellated. Texture coordinates: u along
// the line (0 … 1 over the advance width), v from the em top (0) to the baseline (1).
bool sceneExtrudeText(const std::filesystem::path& font, const std::string& text, const sceneTextStyle& style,
                      sceneMesh& mesh, float& width, std::string& error);
