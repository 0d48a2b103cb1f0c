/*
 * Builds a throwaway content folder for the demo tests: it copies the compiled shaders of the
 * build, writes a generated picture under each texture name and saves small scenes assembled in
 * memory. WriteDemoContent drives this and gives up at the first write that fails, while the
 * private helpers supply pictures, materials, meshes and scenes. TempWorkDir works apart from
 * that: it changes the working directory of the whole process, so nested objects have to be
 * destroyed in reverse order of creation.
 */
#include "demoContent.h"

#include <stdlib.h>

#include <cstdint>
#include <vector>

#include <stb/stb_image_write.h>

#include "c4e/c4eWriter.h"

namespace demotest {

namespace fs = std::filesystem;

TempWorkDir::TempWorkDir() {
  std::string pattern = (fs::temp_directory_path() / "vortex-demo-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real name afterwards. If it fails,
  // m_path stays empty, the directory is not changed and the destructor has nothing to remove.
  if (mkdtemp(pattern.data())) m_path = pattern;
  m_previous = fs::current_path();
  if (!m_path.empty()) fs::current_path(m_path);
}

TempWorkDir::~TempWorkDir() {
  // The error_code forms keep the destructor from throwing. The old working directory is restored
  // before the folder is deleted, so the process is not left inside a removed directory.
  std::error_code error;
  fs::current_path(m_previous, error);
  if (!m_path.empty()) fs::remove_all(m_path, error);
}

fs::path BuiltShaderFolder() {
  const fs::path dir = fs::path(VORTEX_BINARY_DIR) / "vortex_data";
  std::error_code error;
  // One shader stands for the whole set: without quad_VS.cso the folder counts as not built.
  return fs::exists(dir / "quad_VS.cso", error) ? dir : fs::path();
}

namespace {

// Every texture the demo opens by name.
const char* const kTextures[] = {
    "noise64x64.png", "snail.jpg",    "dof_radial.jpg", "vignette.png",  "dirty_lens.jpg",
    "bokeh_geo_penta.jpg", "particle_dot.jpg", "loading.png", "test.jpg", "ssaonoise.png",
    "radial.png",     "vexal.png",    "particle_spot.png",
};

// A 16 × 16 colourful picture; stb_image reads it whatever the name's extension says.
bool WritePicture(const fs::path& path, int seed) {
  constexpr int kSide = 16;
  std::vector<uint8_t> rgba(kSide * kSide * 4);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      uint8_t* p = &rgba[static_cast<size_t>((y * kSide + x) * 4)];
      // The seed shifts red and green so that the pictures differ, and the casts wrap modulo 256.
      // With seed 1 the first pixel is (37, 11, 0, 128); alpha rises from 128 to 248 across a row.
      p[0] = static_cast<uint8_t>(x * 16 + seed * 37);
      p[1] = static_cast<uint8_t>(y * 16 + seed * 11);
      p[2] = static_cast<uint8_t>((x ^ y) * 16);
      p[3] = static_cast<uint8_t>(128 + x * 8);
    }
  }
  return stbi_write_png(path.string().c_str(), kSide, kSide, 4, rgba.data(), kSide * 4) != 0;
}

c4eMaterialDesc Material(const std::string& name, D3DXVECTOR3 colour) {
  c4eMaterialDesc m;
  m.name = name;
  m.block1.present = 1;
  m.block1.colour = colour;
  m.block1.level = 1.0f;
  return m;
}

// A tetrahedron-like mesh of four triangles around `centre`.
c4ePolyObjectDesc Mesh(const std::string& name, c4eId id, const std::string& material, D3DXVECTOR3 centre,
                       float size) {
  c4ePolyObjectDesc o;
  o.name = name;
  o.id = id;
  o.materialName = material;
  // The centre goes into the position alone; the vertices stay around the local origin.
  o.position = centre;
  o.vertices = {{-size, -size, -size}, {size, -size, -size}, {0, size, -size}, {0, 0, size}};
  o.triangles = {{0, 1, 2}, {0, 3, 1}, {1, 3, 2}, {2, 3, 0}};
  // There is one UV entry per triangle, so the 4 has to follow the list above.
  o.triangleUVs.assign(4, c4eFaceUV{0, 0, 1, 0, 0, 1});
  return o;
}

// The first number of each id is unique within a scene, and the light refers to the mesh called
// thing through 1. An added object needs a number that is not yet used, 4 to 7 being taken by the
// branches below.
c4eSceneDesc Scene(const std::string& name) {
  c4eSceneDesc s;
  s.name = name;
  s.materials.push_back(Material("mat.main", {1.0f, 0.6f, 0.2f}));
  s.polyobjects.push_back(Mesh("thing", c4eMakeId(1, 0), "mat.main", {0, 0, 0}, 2.0f));
  c4eCameraDesc camera;
  camera.name = "camera";
  camera.id = c4eMakeId(2, 0);
  camera.position = {0.0f, 0.0f, -10.0f};
  // The two keys move the camera from its resting position at frame 0 to (3, 1, −10) at frame 100.
  c4eKeyDesc k0, k1;
  k0.frame = 0;
  k0.position = camera.position;
  k1.frame = 100;
  k1.position = {3.0f, 1.0f, -10.0f};
  camera.track.present = 1;
  camera.track.keys = {k0, k1};
  s.cameras.push_back(camera);
  s.environment.colour = {0.2f, 0.2f, 0.3f};
  s.environment.value = 1.0f;
  c4eLightDesc light;
  light.name = name == "sun" ? "light_sun" : "light";
  light.id = c4eMakeId(3, 0);
  light.targetId = c4eMakeId(1, 0);
  light.includeIds = {c4eMakeId(1, 0)};
  light.colour = {1.0f, 1.0f, 1.0f};
  light.value = 1.0f;
  light.position = {0.0f, 5.0f, -5.0f};
  s.lights.push_back(light);
  if (name == "shroom") {
    s.materials.push_back(Material("mat.shrooms1", {0.2f, 1.0f, 0.4f}));
    s.materials.push_back(Material("mat.shrooms2", {0.2f, 0.4f, 1.0f}));
    s.polyobjects.push_back(Mesh("cap1", c4eMakeId(4, 0), "mat.shrooms1", {-3, 0, 0}, 1.0f));
    s.polyobjects.push_back(Mesh("cap2", c4eMakeId(5, 0), "mat.shrooms2", {3, 0, 0}, 1.0f));
  }
  if (name == "alien") {
    s.materials.push_back(Material("mat.skin", {0.3f, 1.0f, 0.5f}));
    s.polyobjects.push_back(Mesh("body", c4eMakeId(6, 0), "mat.skin", {0, 0, 0}, 3.0f));
    s.polyobjects.push_back(Mesh("eyes", c4eMakeId(7, 0), "mat.main", {0, 2, -2}, 0.5f));
  }
  return s;
}

}  // namespace

bool WriteDemoContent(const fs::path& dir, const std::string& omit) {
  const fs::path shaders = BuiltShaderFolder();
  if (shaders.empty()) return false;
  const fs::path data = dir / "vortex_data";
  fs::create_directories(data);
  for (const fs::directory_entry& entry : fs::directory_iterator(shaders)) {
    // The name is compared whole, extension included, so omit has to read like quad_VS.cso.
    if (entry.path().extension() != ".cso" || entry.path().filename() == omit) continue;
    fs::copy_file(entry.path(), data / entry.path().filename(), fs::copy_options::overwrite_existing);
  }
  int seed = 0;
  for (const char* name : kTextures) {
    // For the omitted name neither the write nor seed++ runs, so each later picture gets a seed
    // one lower than in a full set.
    if (omit != name && !WritePicture(data / name, seed++)) return false;
  }
  for (const char* name : {"kaleidoscope", "sun", "hypercube", "shroom", "ufo", "alien", "greets", "creds"}) {
    const std::string file = std::string(name) + ".c4e";
    if (omit != file && !c4eWriteSceneFile((data / file).string(), Scene(name))) return false;
  }
  return true;
}

}  // namespace demotest
