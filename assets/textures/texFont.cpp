/*
 * Finds a font file through fontconfig and turns text into pixels through FreeType. A caller looks
 * up a path with texFindFontFile, hands it to Open, then measures or draws; while no face is open,
 * measuring gives 0 and drawing does nothing. Draw and DrawMask share one glyph loop, Rasterise,
 * and differ in what they do with a covered pixel. Measure follows the same pen movement without
 * producing pixels.
 */
#include "assets/textures/texFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>

namespace {

// The kerning between two glyphs in pixels; 0 when the face has none or a glyph is missing.
float KerningPixels(FT_Face face, FT_UInt previous, FT_UInt glyph) {
  // Glyph index 0 stands for a missing character and also marks the start of a text, so neither is
  // kerned.
  if (previous == 0 || glyph == 0 || !FT_HAS_KERNING(face)) return 0.0f;
  FT_Vector kern;
  if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kern) != 0) return 0.0f;
  // FreeType counts in 1/64 pixel: a kern.x of -128 moves the pen back by 2 pixels.
  return static_cast<float>(kern.x) / 64.0f;
}

}  // namespace

std::filesystem::path texFindFontFile(const std::string& pattern) {
  std::filesystem::path result;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return result;
  FcPattern* query = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
  if (query != nullptr) {
    // Both substitutions must precede FcFontMatch: they apply the configured aliases and fill in
    // what the query leaves open. The match is the closest font, which may belong to another
    // family than the one asked for.
    FcConfigSubstitute(config, query, FcMatchPattern);
    FcDefaultSubstitute(query);
    FcResult status = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, query, &status);
    if (match != nullptr) {
      FcChar8* file = nullptr;
      // The string belongs to match, so it is copied into result before the pattern is destroyed.
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr)
        result = reinterpret_cast<const char*>(file);
      FcPatternDestroy(match);
    }
    FcPatternDestroy(query);
  }
  FcConfigDestroy(config);
  return result;
}

struct texFont::State {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

texFont::texFont() : m_state(std::make_unique<State>()) {}

texFont::~texFont() {
  // The face goes first because it lives inside the library.
  if (m_state->face != nullptr) FT_Done_Face(m_state->face);
  if (m_state->library != nullptr) FT_Done_FreeType(m_state->library);
}

bool texFont::Open(const std::filesystem::path& file, int pixelHeight, std::string& error) {
  if (m_state->library == nullptr && FT_Init_FreeType(&m_state->library) != 0) {
    error = "FreeType cannot start";
    return false;
  }
  if (m_state->face != nullptr) {
    FT_Done_Face(m_state->face);
    m_state->face = nullptr;
  }
  if (FT_New_Face(m_state->library, file.c_str(), 0, &m_state->face) != 0) {
    // Keeps the destructor and a later Open from releasing a face that was never created.
    m_state->face = nullptr;
    error = "not a usable font: " + file.string();
    return false;
  }
  if (FT_Set_Pixel_Sizes(m_state->face, 0, static_cast<FT_UInt>(pixelHeight)) != 0) {
    error = "font has no size " + std::to_string(pixelHeight) + ": " + file.string();
    return false;
  }
  return true;
}

template <typename Plot>
void texFont::Rasterise(const std::string& text, float x, float baseline, Plot plot) const {
  FT_Face face = m_state->face;
  if (face == nullptr) return;
  float penX = x;
  FT_UInt previous = 0;
  // Each byte is one character code; unsigned keeps codes above 127 from turning negative.
  for (unsigned char ch : text) {
    const FT_UInt glyph = FT_Get_Char_Index(face, ch);
    penX += KerningPixels(face, previous, glyph);
    if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // Rows grow downwards while bitmap_top counts up from the baseline, hence the subtraction:
    // baseline 40 and bitmap_top 12 put the first row at 28. Rounding applies to the drawn
    // position alone; penX keeps its fraction, so errors do not add up along the text.
    const int left = static_cast<int>(std::lround(penX)) + slot->bitmap_left;
    const int top = static_cast<int>(std::lround(baseline)) - slot->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row)
      for (unsigned col = 0; col < bitmap.width; ++col) {
        const uint8_t value = bitmap.buffer[static_cast<int>(row) * bitmap.pitch + static_cast<int>(col)];
        if (value != 0) plot(left + static_cast<int>(col), top + static_cast<int>(row), value / 255.0f);
      }
    penX += static_cast<float>(slot->advance.x) / 64.0f;
    previous = glyph;
  }
}

float texFont::Measure(const std::string& text) const {
  FT_Face face = m_state->face;
  if (face == nullptr) return 0.0f;
  float width = 0.0f;
  FT_UInt previous = 0;
  for (unsigned char ch : text) {
    const FT_UInt glyph = FT_Get_Char_Index(face, ch);
    width += KerningPixels(face, previous, glyph);
    if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0)
      width += static_cast<float>(face->glyph->advance.x) / 64.0f;
    previous = glyph;
  }
  return width;
}

void texFont::Draw(texImage& image, const std::string& text, float x, float baseline,
                   const texColour& colour) const {
  Rasterise(text, x, baseline, [&](int px, int py, float coverage) { image.BlendOver(px, py, colour, coverage); });
}

void texFont::DrawMask(texImage& mask, const std::string& text, float x, float baseline) const {
  Rasterise(text, x, baseline, [&](int px, int py, float coverage) {
    if (px < 0 || py < 0 || px >= mask.Width() || py >= mask.Height()) return;
    texColour& c = mask.At(px, py);
    // The larger value wins, so overlapping glyph edges do not add up beyond full coverage.
    c.a = std::max(c.a, coverage);
  });
}
