// The generated content: pictures decode at their sizes, meshes are closed and face out,
// every scene reads back through the scene reader with the names the sequence looks up,
// the generator and the packer are deterministic, and the built demo.dat holds every file
// the program opens.
#include <gtest/gtest.h>

#include <minizip/unzip.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "assets/scenes/sceneCatalogue.h"
#include "assets/scenes/sceneMesh.h"
#include "assets/scenes/sceneText.h"
#include "assets/textures/texCatalogue.h"
#include "assets/textures/texFont.h"
#include "c4e/c4eReader.h"
#include "c4e/c4eScene.h"
#include "content/sysArchiveWriter.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace fs = std::filesystem;

namespace {

// A file that can't be opened gives an empty vector rather than an error, so a missing picture or
// scene shows up later, in the decode, size or format check of the caller.
std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps only the low byte of each character, so the result is exact for ASCII names only. Map
// names pass through here before they are compared with the catalogue's narrow file names.
std::string Narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) s.push_back(static_cast<char>(c));
  return s;
}

// One generated content folder per test program: drawing everything takes a few seconds.
class Content : public ::testing::Test {
protected:
  // Runs once, before the first test of this fixture. The process id keeps test programs that run
  // side by side out of each other's folder, and clearing the folder first removes anything left
  // under a reused id.
  static void SetUpTestSuite() {
    s_folder = fs::temp_directory_path() / ("vortex-content-test-" + std::to_string(::getpid()));
    fs::remove_all(s_folder);
    fs::create_directories(s_folder);
    std::string error;
    ASSERT_TRUE(texWriteAll(s_folder, error)) << error;
    ASSERT_TRUE(sceneWriteAll(s_folder, error)) << error;
  }
  static void TearDownTestSuite() { fs::remove_all(s_folder); }

  // Shared by all tests of the fixture, which only read from it. A test that left an extra file
  // here would upset the determinism test, which walks the folder and checks the exact number of
  // files.
  static fs::path s_folder;
};

fs::path Content::s_folder;

// Records the maps a scene asks for; views stay null (no device here).
class MapRecorder : public c4eTextureSource {
public:
  // The name is noted and null is returned, so a scene can be read without a graphics device. A
  // map asked for twice is kept once, as only the set of names matters.
  gpu::ShaderResourceView* LoadTexture(const std::wstring& name) override {
    textures.insert(Narrow(name));
    return nullptr;
  }
  gpu::ShaderResourceView* LoadCubeTexture(const std::wstring& name) override {
    cubes.insert(Narrow(name));
    return nullptr;
  }
  std::set<std::string> textures, cubes;
};

// ComputeEndTime has to follow the read, as it works on the loaded scene and the tests compare
// endTime. Pass null for maps when the names don't matter. A c4eFormatError from the reader passes
// through to the caller.
std::unique_ptr<c4eScene> ReadScene(const fs::path& path, MapRecorder* maps) {
  const std::vector<uint8_t> bytes = ReadAll(path);
  auto scene = std::make_unique<c4eScene>();
  c4eReadScene(bytes.data(), bytes.size(), *scene, maps);
  scene->ComputeEndTime();
  return scene;
}

// Every file the program opens by a fixed name, besides the shaders.
const char* const kProgramFiles[] = {
    "loading.png",      "test.jpg",          "ssaonoise.png",  "radial.png",       "vexal.png",
    "particle_spot.png", "noise64x64.png",   "snail.jpg",      "dof_radial.jpg",   "vignette.png",
    "dirty_lens.jpg",   "bokeh_geo_penta.jpg", "particle_dot.jpg", "kaleidoscope.c4e", "sun.c4e",
    "hypercube.c4e",    "shroom.c4e",        "ufo.c4e",        "alien.c4e",        "greets.c4e",
    "creds.c4e",        "moontide.mp3"};

}  // namespace

TEST_F(Content, PicturesDecodeAtTheirSizes) {
  // The channel count is the one stored in the file: 4 for pictures that carry alpha, 3 for the
  // rest. A picture that gains or loses its alpha fails here even if its size is right.
  const struct {
    const char* name;
    int width, height, channels;
  } cases[] = {{"loading.png", 1280, 720, 3},     {"test.jpg", 512, 512, 3},        {"ssaonoise.png", 64, 64, 3},
               {"radial.png", 512, 512, 4},       {"vexal.png", 1024, 320, 4},      {"particle_spot.png", 128, 128, 4},
               {"noise64x64.png", 64, 64, 3},     {"snail.jpg", 512, 512, 3},       {"dof_radial.jpg", 256, 256, 3},
               {"vignette.png", 512, 512, 4},     {"dirty_lens.jpg", 1280, 720, 3}, {"bokeh_geo_penta.jpg", 128, 128, 3},
               {"particle_dot.jpg", 64, 64, 3},   {"sun_surface.jpg", 512, 256, 3}, {"hull_normals.png", 512, 512, 3},
               {"stars.jpg", 1024, 512, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = ReadAll(s_folder / c.name);
    int w = 0, h = 0, n = 0;
    // The final 0 asks for the file's own channel count. With a forced count the pixels would be
    // converted to that layout first. An empty buffer, from a file that is missing, gives null and
    // stops at the assertion below.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 0);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(n, c.channels);
    stbi_image_free(pixels);
  }
  // Every picture of the catalogue decodes (or, for the cube, is checked below).
  for (const std::string& name : texFileNames()) {
    // stb_image has no DDS reader, so the cube map would fail here although it is valid.
    if (name.ends_with(".dds")) continue;
    int w = 0, h = 0, n = 0;
    // stbi_info parses the header without unpacking the pixels, which keeps this pass over the
    // whole catalogue quick.
    EXPECT_TRUE(stbi_info((s_folder / name).c_str(), &w, &h, &n)) << name;
  }
}

// Counts fully opaque and fully clear pixels; the soft edge pixels in between fall in neither
// count. At 1024 by 320 there are 327680 pixels, so more than 16384 must be solid and more than
// 109226 clear.
TEST_F(Content, LogoHasCleanAlpha) {
  int w = 0, h = 0, n = 0;
  // Four channels are forced so that the alpha of pixel i is at byte i * 4 + 3 whatever the file
  // holds.
  stbi_uc* p = stbi_load((s_folder / "vexal.png").c_str(), &w, &h, &n, 4);
  ASSERT_NE(p, nullptr);
  int opaque = 0, clear = 0;
  for (int i = 0; i < w * h; ++i) {
    opaque += p[i * 4 + 3] == 255;
    clear += p[i * 4 + 3] == 0;
  }
  EXPECT_EQ(p[3], 0);                          // corner transparent
  EXPECT_GT(opaque, w * h / 20);               // solid letters
  EXPECT_GT(clear, w * h / 3);                 // a free background
  stbi_image_free(p);
}

// Checks the raw bytes of the DDS file: a 4-byte magic and a 124-byte header, then the pixels.
// Offsets given to u32 count from the start of the file, so they are 4 higher than the offsets
// within the header.
TEST_F(Content, SkyIsAFullCubeWithMips) {
  const std::vector<uint8_t> dds = ReadAll(s_folder / "sky.dds");
  // Must stay fatal: u32 reads header fields up to byte 116 with no range check of its own.
  ASSERT_GE(dds.size(), 128u);
  auto u32 = [&](size_t offset) {
    uint32_t v;
    std::memcpy(&v, dds.data() + offset, 4);
    return v;
  };
  EXPECT_EQ(std::memcmp(dds.data(), "DDS ", 4), 0);
  EXPECT_EQ(u32(4), 124u);
  const uint32_t size = u32(12), mips = u32(28);
  EXPECT_EQ(size, 256u);
  EXPECT_EQ(u32(16), 256u);
  EXPECT_EQ(mips, 9u);                        // 256 … 1
  EXPECT_EQ(u32(80), 0x41u);                  // RGB with alpha, no four-character code
  EXPECT_EQ(u32(88), 32u);
  EXPECT_EQ(u32(92), 0x000000FFu);            // red in the first byte
  EXPECT_EQ(u32(104), 0xFF000000u);
  // The mask leaves out the other capability bits. What remains is the cube flag 0x200 and the six
  // face bits 0x400 to 0x8000, which add up to 0xFE00, so one missing face fails.
  EXPECT_EQ(u32(112) & 0xFE00u, 0xFE00u);     // cube with all six faces
  // Sums one face over its mip chain: 65536 + 16384 + 4096 + 1024 + 256 + 64 + 16 + 4 + 1 = 87381
  // pixels. Six faces at 4 bytes each plus the 128 bytes in front give 2097272, and an exact match
  // rules out both missing and trailing data.
  size_t pixels = 0;
  for (uint32_t m = 0; m < mips; ++m) pixels += static_cast<size_t>(size >> m) * (size >> m);
  EXPECT_EQ(dds.size(), 128u + 6u * pixels * 4u);
}

namespace {

// Adds the signed volumes of the tetrahedra between the origin and each triangle. For a closed
// mesh the parts outside it cancel, wherever the origin lies; for an open one the result depends
// on the position. The winding gives the sign: corners (1,0,0), (0,1,0), (0,0,1) add 1/6, and with
// two of them swapped -1/6.
double SignedVolume(const sceneMesh& m) {
  double volume = 0.0;
  for (const auto& t : m.triangles) {
    const D3DXVECTOR3 &a = m.vertices[static_cast<size_t>(t[0])], &b = m.vertices[static_cast<size_t>(t[1])],
                      &c = m.vertices[static_cast<size_t>(t[2])];
    volume += sceneDot(a, sceneCross(b, c)) / 6.0;
  }
  return volume;
}

// Closed and facing out: every edge (by position) meets its reverse exactly as often,
// and the enclosed volume is positive.
void ExpectClosedOutward(const sceneMesh& m, const char* what) {
  SCOPED_TRACE(what);
  // Vertices are matched by position rounded to 1/10000, not by index, because a seam may hold
  // several vertices at one point. For example x = 0.30001 and x = 0.30003 both become 3000.
  auto key = [&](int32_t i) {
    const D3DXVECTOR3& p = m.vertices[static_cast<size_t>(i)];
    return std::make_tuple(std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4));
  };
  std::map<std::pair<decltype(key(0)), decltype(key(0))>, int> edges;
  double volume = 0.0;
  for (const auto& t : m.triangles) {
    for (int k = 0; k < 3; ++k) {
      const auto a = key(t[static_cast<size_t>(k)]), b = key(t[static_cast<size_t>((k + 1) % 3)]);
      // A side whose two ends fall on one point, as in a collapsed triangle, is no real edge. It
      // would add and take away 1 under the same key anyway.
      if (a == b) continue;
      // Each directed side adds 1 to its own key and takes 1 from the reverse. A neighbour running
      // the same edge the other way brings both back to 0. An edge with one triangle stays at 1
      // and -1, and two triangles running it the same way leave 2 and -2.
      ++edges[{a, b}];
      --edges[{b, a}];
    }
    const D3DXVECTOR3 &a = m.vertices[static_cast<size_t>(t[0])], &b = m.vertices[static_cast<size_t>(t[1])],
                      &c = m.vertices[static_cast<size_t>(t[2])];
    volume += sceneDot(a, sceneCross(b, c)) / 6.0;
  }
  int open = 0;
  for (const auto& e : edges) open += e.second != 0;
  EXPECT_EQ(open, 0);
  // The edge count can't tell a mesh that is wholly inside out, since its edges still pair up.
  // Only the sign of the volume shows that.
  EXPECT_GT(volume, 0.0);
  EXPECT_EQ(m.uvs.size(), m.triangles.size());
}

}  // namespace

TEST(ContentMeshes, ShapesAreClosedAndFaceOut) {
  ExpectClosedOutward(sceneSphere(2.0f, 8, 12), "sphere");
  ExpectClosedOutward(sceneIcosphere(1.5f, 2), "icosphere");
  ExpectClosedOutward(sceneBox({1.0f, 2.0f, 3.0f}), "box");
  ExpectClosedOutward(sceneTorus(3.0f, 1.0f, 16, 8), "torus");
  ExpectClosedOutward(sceneLathe({{0.0f, 2.0f}, {1.0f, 1.5f}, {1.2f, 0.0f}, {0.0f, 0.0f}}, 12), "lathe");
}

// KeepSeen may drop a triangle only if no seen triangle's shading depends on it. Smooth normals
// sum over all triangles at a vertex, so the unseen neighbours of seen triangles have to stay. The
// test walks the old and the trimmed list side by side to check this.
TEST(ContentMeshes, TrimmedMeshShadesItsSeenTrianglesAsBefore) {
  // The smooth normal at each vertex as the loader makes it: the sum of the cross products
  // of the triangles at it.
  auto normals = [](const sceneMesh& m) {
    std::vector<D3DXVECTOR3> n(m.vertices.size());
    for (const auto& t : m.triangles) {
      const D3DXVECTOR3& a = m.vertices[static_cast<size_t>(t[0])];
      // The cross product is not normalised: its length is twice the triangle's area, so larger
      // triangles weigh more in the sum.
      const D3DXVECTOR3 c = sceneCross(m.vertices[static_cast<size_t>(t[1])] - a, m.vertices[static_cast<size_t>(t[2])] - a);
      for (int32_t i : t) n[static_cast<size_t>(i)] += c;
    }
    return n;
  };
  // Stands in for a viewer on the +x side. The comparison is strict, so a triangle seen exactly
  // edge-on counts as unseen.
  auto facesPlusX = [](const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c) {
    return sceneCross(b - a, c - a).x > 0.0f;
  };
  const sceneMesh before = sceneLathe({{0.0f, 2.0f}, {1.0f, 1.5f}, {1.2f, 0.0f}, {0.0f, 0.0f}}, 16);
  sceneMesh after = before;
  after.KeepSeen(facesPlusX);
  ASSERT_LT(after.triangles.size(), before.triangles.size());
  ASSERT_EQ(after.uvs.size(), after.triangles.size());
  std::vector<int> used(after.vertices.size(), 0);
  for (const auto& t : after.triangles)
    for (int32_t i : t) used[static_cast<size_t>(i)] = 1;
  EXPECT_EQ(std::count(used.begin(), used.end(), 0), 0) << "a vertex no triangle uses";

  // The kept triangles are the old ones in their order: every seen one is there, with the
  // same corners, texture coordinates and normals at its corners.
  const std::vector<D3DXVECTOR3> was = normals(before), is = normals(after);
  // next is the first trimmed triangle not yet matched to an old one, and moves on only at a
  // match.
  size_t next = 0, seen = 0;
  for (size_t k = 0; k < before.triangles.size(); ++k) {
    const auto& t = before.triangles[k];
    auto corner = [&](const sceneMesh& m, const std::array<int32_t, 3>& f, int i) {
      return m.vertices[static_cast<size_t>(f[static_cast<size_t>(i)])];
    };
    // Corners are compared by position because dropping vertices can renumber the rest. If the
    // trimmed list were reordered or held a foreign triangle, next would stick there and the final
    // count would fail.
    const bool kept = next < after.triangles.size() && corner(after, after.triangles[next], 0) == corner(before, t, 0) &&
                      corner(after, after.triangles[next], 1) == corner(before, t, 1) &&
                      corner(after, after.triangles[next], 2) == corner(before, t, 2);
    const bool isSeen = facesPlusX(corner(before, t, 0), corner(before, t, 1), corner(before, t, 2));
    seen += isSeen;
    if (!kept) {
      EXPECT_FALSE(isSeen) << "seen triangle " << k << " was dropped";
      continue;
    }
    const auto& u = after.triangles[next];
    EXPECT_EQ(std::memcmp(&after.uvs[next], &before.uvs[k], sizeof(c4eFaceUV)), 0);
    if (isSeen) {
      for (int i = 0; i < 3; ++i) {
        // Exact equality is meant. It holds only if every triangle at the vertex was kept and they
        // are summed in the same order, as float sums depend on order. Corners of kept but unseen
        // triangles are not compared, since they may have lost neighbours.
        EXPECT_EQ(is[static_cast<size_t>(u[static_cast<size_t>(i)])], was[static_cast<size_t>(t[static_cast<size_t>(i)])]);
      }
    }
    ++next;
  }
  EXPECT_EQ(next, after.triangles.size());
  EXPECT_GT(seen, 0u);
  EXPECT_LT(seen, after.triangles.size()) << "the triangles around the seen ones stay for their normals";
}

TEST(ContentMeshes, ExtrudedTextIsClosedWithHolesOpen) {
  const fs::path font = texFindFontFile(kTexFontPattern);
  ASSERT_FALSE(font.empty());
  sceneMesh mesh;
  float width = 0.0f;
  std::string error;
  sceneTextStyle style;
  style.height = 2.0f;
  style.depth = 0.4f;
  // Letters with holes, several contours and a separate dot.
  ASSERT_TRUE(sceneExtrudeText(font, "vexal 2026: ok", style, mesh, width, error)) << error;
  EXPECT_GT(width, 10.0f);
  // A prism over the letters' area: with every wall present and facing out, the enclosed
  // volume is the front cap's area times the depth. (The caps may hold T-junctions where
  // outline points are collinear, so edges are not compared here.)
  double capArea = 0.0;
  for (const auto& t : mesh.triangles) {
    const D3DXVECTOR3 &a = mesh.vertices[static_cast<size_t>(t[0])], &b = mesh.vertices[static_cast<size_t>(t[1])],
                      &c = mesh.vertices[static_cast<size_t>(t[2])];
    // Wall and back triangles have a corner off z = 0 and are skipped. The front cap's cross
    // products point to -z, hence the subtraction: (0,0), (0,1), (1,0) has a z of -1 and adds an
    // area of 0.5.
    if (a.z == 0.0f && b.z == 0.0f && c.z == 0.0f) capArea -= sceneCross(b - a, c - a).z * 0.5;  // faces −z
  }
  EXPECT_GT(capArea, 1.0);
  // The tolerance is a thousandth of the volume: an area of 10 at depth 0.4 must give 4.0 within
  // 0.004.
  EXPECT_NEAR(SignedVolume(mesh), capArea * style.depth, capArea * style.depth * 1e-3);
  // The counter of the "o" stays open: no triangle covers its centre on the front cap.
  sceneMesh o;
  ASSERT_TRUE(sceneExtrudeText(font, "o", style, o, width, error)) << error;
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  for (const D3DXVECTOR3& v : o.vertices) {
    minX = std::min(minX, v.x), maxX = std::max(maxX, v.x), minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
  }
  // The middle of the letter's bounding box is taken as the centre of its hole.
  const float cx = (minX + maxX) * 0.5f, cy = (minY + maxY) * 0.5f;
  for (const auto& t : o.triangles) {
    const D3DXVECTOR3 &a = o.vertices[static_cast<size_t>(t[0])], &b = o.vertices[static_cast<size_t>(t[1])],
                      &c = o.vertices[static_cast<size_t>(t[2])];
    if (a.z != 0.0f || b.z != 0.0f || c.z != 0.0f) continue;
    // Tells by its sign on which side of the line from p to q the centre lies.
    auto side = [&](const D3DXVECTOR3& p, const D3DXVECTOR3& q) {
      return (q.x - p.x) * (cy - p.y) - (q.y - p.y) * (cx - p.x);
    };
    const float s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
    // The centre is inside when all three signs agree, whichever way the triangle winds. With
    // (0,0), (4,0), (0,4) and centre (1,1) the values are 4, 8 and 4, so it is covered. A zero,
    // for a centre on an edge line, does not count as covered.
    EXPECT_FALSE((s0 > 0 && s1 > 0 && s2 > 0) || (s0 < 0 && s1 < 0 && s2 < 0)) << "the hole is filled";
  }
}

TEST_F(Content, ScenesReadBackWithWhatTheSequenceLooksUp) {
  const std::set<std::string> pictures = [] {
    std::set<std::string> s;
    for (const std::string& n : texFileNames()) s.insert(n);
    return s;
  }();
  const struct {
    const char* file;
    uint64_t minimumEnd;  // ms of scene time the window plays
  } scenes[] = {{"kaleidoscope.c4e", 12800}, {"sun.c4e", 12800},   {"hypercube.c4e", 8000},
                {"shroom.c4e", 12800},       {"ufo.c4e", 12800},   {"alien.c4e", 7480},
                {"greets.c4e", 15200},       {"creds.c4e", 15200}};
  for (const auto& s : scenes) {
    SCOPED_TRACE(s.file);
    // A new recorder for each scene, so that a bad map name is reported under the scene that asked
    // for it.
    MapRecorder maps;
    std::unique_ptr<c4eScene> scene;
    // The reader reports malformed data by throwing. FAIL returns from the whole test, so the
    // scenes after a broken one are not checked in that run.
    try {
      scene = ReadScene(s_folder / s.file, &maps);
    } catch (const c4eFormatError& e) {
      FAIL() << Narrow(e.label);
    }
    EXPECT_GE(scene->endTime, s.minimumEnd);
    ASSERT_FALSE(scene->cameras.empty());
    EXPECT_TRUE(scene->cameras[0]->animated);
    EXPECT_GE(scene->lights.size(), 1u);
    EXPECT_LE(scene->lights.size(), 8u);
    // All ids are gathered before any link is checked, as a child may come before its parent in
    // the list.
    std::set<c4eId> ids;
    for (const auto& o : scene->polyobjects) ids.insert(o->id);
    for (const auto& o : scene->polyobjects) {
      // Objects without geometry need no material; their own parent link is not checked either,
      // but they still count as parents and light targets.
      if (o->noGeometry) continue;
      bool named = false;
      for (const auto& m : scene->materials) named = named || m->name == o->materialName;
      EXPECT_TRUE(named) << Narrow(o->name) << " has no material";
      if (o->parentId != 0) {
        EXPECT_TRUE(ids.count(o->parentId)) << Narrow(o->name);
      }
    }
    for (const auto& l : scene->lights) EXPECT_TRUE(ids.count(l->targetId)) << Narrow(l->name) << " has no target";
    // Every map is a file of the content folder; cube maps are asked for as .dds.
    for (const std::string& t : maps.textures) EXPECT_TRUE(pictures.count(t)) << t;
    for (const std::string& c : maps.cubes) {
      EXPECT_TRUE(c.ends_with(".dds")) << c;
      EXPECT_TRUE(pictures.count(c)) << c;
    }
  }

  // The names the sequence looks up.
  std::unique_ptr<c4eScene> sun = ReadScene(s_folder / "sun.c4e", nullptr);
  EXPECT_NE(sun->GetLight(L"light_sun"), nullptr);
  bool sunFlare = false;
  // The flare flag must sit on an object that has a mesh; a flagged empty object is not enough.
  for (const auto& o : sun->polyobjects) sunFlare = sunFlare || (o->flare && !o->noGeometry);
  EXPECT_TRUE(sunFlare);
  std::unique_ptr<c4eScene> shroom = ReadScene(s_folder / "shroom.c4e", nullptr);
  std::set<std::wstring> shroomMaterials;
  for (const auto& m : shroom->materials) shroomMaterials.insert(m->name);
  EXPECT_TRUE(shroomMaterials.count(L"mat.shrooms1"));
  EXPECT_TRUE(shroomMaterials.count(L"mat.shrooms2"));
  std::unique_ptr<c4eScene> alien = ReadScene(s_folder / "alien.c4e", nullptr);
  for (const wchar_t* name : {L"body", L"eyes"}) {
    c4ePolyObject* part = alien->GetPolyObject(name);
    EXPECT_EQ(part->noGeometry, 0);
    EXPECT_GT(part->triangleCount, 100u);
    // Drawn as particles in the mesh's own coordinates: no transform of its own.
    EXPECT_EQ(part->parentId, 0u);
    EXPECT_FALSE(part->animated);
    EXPECT_EQ(part->scale, D3DXVECTOR3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(part->position, D3DXVECTOR3());
  }
  std::unique_ptr<c4eScene> hypercube = ReadScene(s_folder / "hypercube.c4e", nullptr);
  bool morphs = false;
  for (const auto& o : hypercube->polyobjects) morphs = morphs || (o->hasMorph && o->morphFrames.size() > 100);
  EXPECT_TRUE(morphs);
}

// The flags gather over all scenes, so a feature may come from any one of them. Removing the last
// object, light or material that uses a feature fails this test even if every scene still reads
// well.
TEST_F(Content, ScenesTogetherExerciseEveryLoaderPath) {
  bool flare = false, fresnel = false, wn = false, wi = false, smooth = false, flat = false, parent = false;
  bool point = false, spot = false, cube = false, twoSided = false, transparent = false, normalMap = false;
  bool glowMap = false, reflection = false, empty = false;
  for (const std::string& file : sceneFileNames()) {
    std::unique_ptr<c4eScene> scene = ReadScene(s_folder / file, nullptr);
    for (const auto& o : scene->polyobjects) {
      flare |= o->flare != 0, fresnel |= o->fresnel != 0, wn |= o->wn != 0, wi |= o->wi != 0;
      empty |= o->noGeometry != 0;
      // Shading counts only on objects with a mesh, so an empty object can't stand for the flat or
      // the smooth case.
      if (!o->noGeometry) smooth |= o->smooth != 0, flat |= o->smooth == 0;
      parent |= o->parentId != 0;
    }
    // A spot light counts only with an angle above 0.
    for (const auto& l : scene->lights) point |= l->type == 0, spot |= l->type == 2 && l->angleDegrees > 0.0f;
    for (const auto& m : scene->materials) {
      cube |= m->block7.present != 0, twoSided |= m->block8.present != 0, transparent |= m->block4.present != 0;
      normalMap |= m->block3.present != 0, glowMap |= m->block5.present != 0, reflection |= m->block6.present != 0;
    }
  }
  EXPECT_TRUE(flare && fresnel && wn && wi);
  EXPECT_TRUE(smooth && flat && parent && empty);
  EXPECT_TRUE(point && spot);
  EXPECT_TRUE(cube && twoSided && transparent && normalMap && glowMap && reflection);
}

TEST_F(Content, GeneratorAndPackerAreDeterministic) {
  // Lies beside the first folder, not in it, because the loop below walks that folder and would
  // take a subfolder for a content file.
  const fs::path again = s_folder.string() + "-again";
  // An assertion that fails further down returns before the clean-up at the end, so an earlier run
  // may have left this folder behind.
  fs::remove_all(again);
  fs::create_directories(again);
  std::string error;
  ASSERT_TRUE(texWriteAll(again, error)) << error;
  ASSERT_TRUE(sceneWriteAll(again, error)) << error;
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(s_folder)) {
    ++files;
    const fs::path other = again / entry.path().filename();
    ASSERT_TRUE(fs::exists(other)) << other;
    // Compared inside EXPECT_TRUE so that a mismatch prints the file name and not the bytes of
    // both files.
    EXPECT_TRUE(ReadAll(entry.path()) == ReadAll(other)) << entry.path().filename() << " differs";
  }
  // Ties the folder to the catalogues: a file written but not listed, or listed but not written,
  // changes one side only.
  EXPECT_EQ(files, texFileNames().size() + sceneFileNames().size());
  const fs::path a = s_folder.string() + "-a.dat", b = s_folder.string() + "-b.dat";
  // Both archives are written outside the folders they pack. The second comes from the other
  // folder, so a folder path or file time stored in the archive would make the two differ.
  ASSERT_TRUE(sysPackContentFolder(a, s_folder, error)) << error;
  ASSERT_TRUE(sysPackContentFolder(b, again, error)) << error;
  EXPECT_TRUE(ReadAll(a) == ReadAll(b));
  fs::remove_all(again);
  fs::remove(a);
  fs::remove(b);
}

// Reads the archive from the build tree, not the folder generated by the fixture, so that target
// has to be built first.
TEST(ContentArchive, BuiltArchiveHoldsEveryFileTheProgramOpens) {
  const fs::path archive = fs::path(VORTEX_BINARY_DIR) / "assets" / "demo.dat";
  ASSERT_TRUE(fs::exists(archive)) << archive << " is built with the assets_archive target";
  std::set<std::string> entries;
  unzFile zip = unzOpen64(archive.c_str());
  ASSERT_NE(zip, nullptr);
  // The walk ends at the first status other than UNZ_OK, which includes minizip's end-of-list
  // code.
  for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
    char name[512];
    unz_file_info64 info;
    ASSERT_EQ(unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0), UNZ_OK);
    entries.insert(name);
  }
  unzClose(zip);
  // A name may come in from more than one source. That is harmless, as each is only looked up in
  // the set.
  std::vector<std::string> wanted(std::begin(kProgramFiles), std::end(kProgramFiles));
  for (const std::string& n : texFileNames()) wanted.push_back(n);  // the scenes' maps and the cube
  // The wanted shaders follow from the source folder, so a new one is covered without a change
  // here: blur_PS.hlsl asks for blur_PS.cso. Subfolders are not searched.
  for (const auto& e : fs::directory_iterator(fs::path(VORTEX_TEST_SOURCE_DIR) / ".." / ".." / "shaders"))
    if (e.path().extension() == ".hlsl") wanted.push_back(e.path().stem().string() + ".cso");
  // Entries carry the folder name inside the archive, so a file packed at the top level would not
  // be found.
  for (const std::string& n : wanted) EXPECT_TRUE(entries.count("vortex_data/" + n)) << n;
}
