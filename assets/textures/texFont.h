#pragma once
// Text for the generated pictures and scenes: the font file that fontconfig picks for a
// pattern such as "Liberation Sans:bold", and text drawn into a picture through FreeType.
#include <filesystem>
#include <memory>
#include <string>

#include "assets/textures/texImage.h"

// The file fontconfig matches for `pattern`, or an empty path when nothing matches.
std::filesystem::path texFindFontFile(const std::string& pattern);

// A FreeType face at one pixel size, drawing antialiased text with kerning.
class texFont {
public:
  texFont();
  ~texFont();
  texFont(const texFont&) = delete;
  texFont& operator=(const texFont&) = delete;

  // Opens the face of `file` at `pixelHeight` pixels per em; false with a message when
  // the file is not a usable font.
  bool Open(const std::filesystem::path& file, int pixelHeight, std::string& error);

  // The advance width of `text` in pixels.
  float Measure(const std::string& text) const;
  // Draws `text` with its baseline starting at (x, baseline), coverage blended over.
  void Draw(texImage& image, const std::string& text, float x, float baseline, const texColour& colour) const;
  // Writes the glyph coverage of `text` into the alpha of `mask` (max with what is there).
  void DrawMask(texImage& mask, const std::string& text, float x, float baseline) const;

private:
  template <typename Plot>
  void Rasterise(const std::string& text, float x, float baseline, Plot plot) const;

  struct State;
  std::unique_ptr<State> m_state;
};
