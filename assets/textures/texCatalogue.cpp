/*
 * Draws the program's textures and writes them to a folder, driven by one table that pairs each
 * file name with its format and drawing function. Listing the names and writing the files both
 * walk this table, so an entry added there reaches both. Writing first opens three sizes of one
 * font, which some drawing functions need, then handles the entries in table order and stops at
 * the first failure. The cube map is the exception: its six faces are drawn by the writing loop,
 * not through the table.
 */
#include "assets/textures/texCatalogue.h"

#include <functional>

#include "assets/textures/texPictures.h"
#include "assets/textures/texWrite.h"

namespace {

enum class Format { Png3, Png4, Jpg, CubeDds };

struct Entry {
  const char* name;
  Format format;
  std::function<texImage()> draw;  // unused for the cube map
};

constexpr int kJpegQuality = 92;
constexpr int kSkyFaceSize = 256;

struct Fonts {
  texFont title, label, small;
};

// The lambdas refer to the caller's fonts rather than copying them, so that object must outlive
// the returned list.
std::vector<Entry> Entries(const Fonts& fonts) {
  return {
      {"loading.png", Format::Png3, [&] { return texDrawLoading(fonts.title, fonts.small); }},
      {"test.jpg", Format::Jpg, [&] { return texDrawTestCard(fonts.label); }},
      {"ssaonoise.png", Format::Png3, texDrawSsaoNoise},
      {"radial.png", Format::Png4, texDrawRadialFlash},
      {"vexal.png", Format::Png4, [&] { return texDrawLogo(fonts.title); }},
      {"particle_spot.png", Format::Png4, texDrawParticleSpot},
      {"noise64x64.png", Format::Png3, texDrawNoise64},
      {"snail.jpg", Format::Jpg, texDrawSnailShell},
      {"dof_radial.jpg", Format::Jpg, texDrawDofRadial},
      {"vignette.png", Format::Png4, texDrawVignette},
      {"dirty_lens.jpg", Format::Jpg, texDrawDirtyLens},
      {"bokeh_geo_penta.jpg", Format::Jpg, texDrawBokehPentagon},
      {"particle_dot.jpg", Format::Jpg, texDrawParticleDot},
      {"sun_surface.jpg", Format::Jpg, texDrawSunSurface},
      {"planet_rock.jpg", Format::Jpg, texDrawPlanetRock},
      {"planet_gas.jpg", Format::Jpg, texDrawPlanetGas},
      {"stars.jpg", Format::Jpg, texDrawStarfield},
      {"moss.jpg", Format::Jpg, texDrawMoss},
      {"shroom_cap.jpg", Format::Jpg, texDrawShroomCap},
      {"shroom_stem.jpg", Format::Jpg, texDrawShroomStem},
      {"sand.jpg", Format::Jpg, texDrawSand},
      {"hull_panels.jpg", Format::Jpg, texDrawHullPanels},
      {"hull_normals.png", Format::Png3, texDrawHullNormals},
      {"hull_glow.png", Format::Png3, texDrawHullGlow},
      {"floor_tiles.jpg", Format::Jpg, texDrawFloorTiles},
      {"chrome.jpg", Format::Jpg, texDrawChrome},
      {"blade_mask.png", Format::Png3, texDrawBladeMask},
      {"sky.dds", Format::CubeDds, nullptr},
  };
}

bool OpenFonts(Fonts& fonts, std::string& error) {
  const std::filesystem::path file = texFindFontFile(kTexFontPattern);
  if (file.empty()) {
    error = std::string("no font matches \"") + kTexFontPattern + "\"";
    return false;
  }
  // The chain stops at the first size that fails to open, leaving the later ones unopened.
  return fonts.title.Open(file, 230, error) && fonts.label.Open(file, 40, error) &&
         fonts.small.Open(file, 34, error);
}

}  // namespace

std::vector<std::string> texFileNames() {
  // Unopened fonts are enough here, because the names are read without calling any drawing
  // function.
  Fonts unopened;
  std::vector<std::string> names;
  for (const Entry& entry : Entries(unopened)) names.emplace_back(entry.name);
  return names;
}

bool texWriteAll(const std::filesystem::path& folder, std::string& error) {
  Fonts fonts;
  if (!OpenFonts(fonts, error)) return false;
  // A failure ends the loop at once, and files written before it stay in the folder.
  for (const Entry& entry : Entries(fonts)) {
    const std::filesystem::path path = folder / entry.name;
    bool ok = false;
    switch (entry.format) {
      case Format::Png3: ok = texWritePng(path, entry.draw(), 3, error); break;
      case Format::Png4: ok = texWritePng(path, entry.draw(), 4, error); break;
      case Format::Jpg: ok = texWriteJpg(path, entry.draw(), kJpegQuality, error); break;
      // This case must not call entry.draw: it is empty for the cube map, and calling an empty
      // std::function throws. The faces are held in an array so that the pointers stay valid
      // during the write, with face i at position i.
      case Format::CubeDds: {
        const texImage faces[6] = {texDrawSkyFace(0, kSkyFaceSize), texDrawSkyFace(1, kSkyFaceSize),
                                   texDrawSkyFace(2, kSkyFaceSize), texDrawSkyFace(3, kSkyFaceSize),
                                   texDrawSkyFace(4, kSkyFaceSize), texDrawSkyFace(5, kSkyFaceSize)};
        const texImage* const pointers[6] = {&faces[0], &faces[1], &faces[2], &faces[3], &faces[4], &faces[5]};
        ok = texWriteCubeDds(path, pointers, error);
        break;
      }
    }
    if (!ok) return false;
  }
  return true;
}
