/*
 * Builds the eight scenes in memory and then writes them into a folder, pairing scene and file
 * name purely by position. The font is looked up first and the lettering scenes are built before
 * any file is written, so a font problem leaves the folder untouched.
 */
#include "assets/scenes/sceneCatalogue.h"

#include "assets/textures/texCatalogue.h"
#include "assets/textures/texFont.h"

std::vector<std::string> sceneFileNames() {
  return {"kaleidoscope.c4e", "sun.c4e",    "hypercube.c4e", "shroom.c4e",
          "ufo.c4e",          "alien.c4e", "greets.c4e",    "creds.c4e"};
}

bool sceneWriteAll(const std::filesystem::path& folder, std::string& error) {
  const std::filesystem::path font = texFindFontFile(kTexFontPattern);
  if (font.empty()) {
    error = std::string("no font matches \"") + kTexFontPattern + "\"";
    return false;
  }
  std::vector<c4eSceneDesc> scenes = {sceneBuildKaleidoscope(), sceneBuildSun(), sceneBuildHypercube(),
                                      sceneBuildShroom(),       sceneBuildUfo(), sceneBuildAlien()};
  c4eSceneDesc greets, creds;
  if (!sceneBuildGreets(font, greets, error) || !sceneBuildCreds(font, creds, error)) return false;
  scenes.push_back(std::move(greets));
  scenes.push_back(std::move(creds));
  const std::vector<std::string> names = sceneFileNames();
  // The order of scenes above must match sceneFileNames. A failed write stops here, and files
  // written before it stay.
  for (size_t i = 0; i < scenes.size(); ++i) {
    const std::filesystem::path path = folder / names[i];
    if (!c4eWriteSceneFile(path.string(), scenes[i])) {
      error = "cannot write " + path.string();
      return false;
    }
  }
  return true;
}
