// The closing scenes: greetings and credits as extruded lettering, mixed by the plasma.
// Nobody real is named: the greetings go to the viewers, the credits to our own team.
#include <cmath>

#include "assets/scenes/sceneBuilder.h"
#include "assets/scenes/sceneCatalogue.h"
#include "assets/scenes/sceneText.h"

namespace {

struct Line {
  const char* text;
  float height;  // letter size
  D3DXVECTOR3 at;  // where the line's centre stands
  float turn;      // its resting yaw
};

// One lettering scene: lines spread in depth along a slow dolly, each line rocking
// gently, lit by moving coloured lights over a dark reflective floor.
bool BuildLetters(const std::filesystem::path& font, const std::string& name, uint32_t idSpace,
                  const std::vector<Line>& lines, const D3DXVECTOR3& tint, c4eSceneDesc& scene, std::string& error) {
  sceneBuilder b(name, idSpace);
  const int frames = sceneFrames(kSceneLettersSeconds);
  b.SetEnvironment({0.06f, 0.06f, 0.08f}, 0.0f);

  c4eMaterialDesc& letters = b.AddMaterial("mat.letters", tint, 0.1f);
  sceneDiffuseMap(letters, "chrome.jpg");
  sceneSpecular(letters, {1.0f, 1.0f, 1.0f}, 1.0f, 0.15f);
  sceneEnvironmentCube(letters, 0.45f, "sky.dds");
  c4eMaterialDesc& floor = b.AddMaterial("mat.floor", {0.4f, 0.42f, 0.5f});
  sceneDiffuseMap(floor, "floor_tiles.jpg");
  sceneSpecular(floor, {0.8f, 0.8f, 1.0f}, 0.7f, 0.2f);
  sceneReflection(floor, 0.4f, "chrome.jpg");
  const c4eId floorId =
      b.AddMesh("floor", "mat.floor", sceneTerrain(400.0f, 16, [](float, float) { return -3.0f; }), false);
  b.Object(floorId).uvTiling = {20.0f, 20.0f};

  const c4eId root = b.AddEmpty(name + ".root");
  b.Object(root).track = sceneSampleTrack(frames, [](float t) {
    scenePose p;
    p.position = {0.0f, 0.3f * std::sin(t * 0.6f), 0.0f};
    return p;
  });
  int index = 0;
  for (const Line& line : lines) {
    sceneTextStyle style;
    style.height = line.height;
    style.depth = line.height * 0.22f;
    sceneMesh mesh;
    float width = 0.0f;
    if (!sceneExtrudeText(font, line.text, style, mesh, width, error)) return false;
    // Centre the line on its own origin so it rocks about its middle.
    const float lift = line.height * 0.35f;
    mesh.Displace([&](const D3DXVECTOR3& v) { return D3DXVECTOR3(v.x - width * 0.5f, v.y - lift, v.z); });
    const c4eId id = b.AddMesh(std::string(index % 2 == 0 ? "line [fresnel] " : "line ") + line.text, "mat.letters",
                               mesh, false, root);
    const float phase = static_cast<float>(index) * 1.3f;
    const Line copy = line;
    b.Object(id).track = sceneSampleTrack(frames, [copy, phase](float t) {
      scenePose p;
      p.position = copy.at + D3DXVECTOR3(0.0f, 0.15f * std::sin(t * 0.9f + phase), 0.0f);
      p.rotation = {copy.turn + 0.18f * std::sin(t * 0.35f + phase), 0.06f * std::sin(t * 0.5f + phase), 0.0f};
      return p;
    });
    ++index;
  }

  b.AddCamera("camera.dolly", sceneSampleTrack(frames, [](float t) {
    const D3DXVECTOR3 eye(-4.0f + 0.5f * t, 1.5f + 0.1f * t, -14.0f + 2.2f * t);
    return sceneLookPose(eye, {0.8f * std::sin(t * 0.2f), 0.5f, eye.z + 12.0f});
  }));
  const c4eId centre = b.AddEmpty("light.target");
  b.Object(centre).position = {0.0f, 0.0f, 15.0f};
  b.AddLight("light.key", eLightSpot, {1.0f, 0.95f, 0.9f}, 1.6f, 200.0f, {-10.0f, 18.0f, -12.0f}, centre, 1.0f);
  const D3DXVECTOR3 colours[3] = {{0.3f, 0.6f, 1.0f}, {1.0f, 0.35f, 0.7f}, {0.4f, 1.0f, 0.7f}};
  for (int k = 0; k < 3; ++k) {
    c4eLightDesc& l = b.AddLight("light.colour." + std::to_string(k), eLightPoint, colours[k], 1.4f, 30.0f,
                                 {0.0f, 2.0f, 0.0f}, centre);
    l.track = sceneSampleTrack(frames, [k](float t) {
      scenePose p;
      const float a = t * 0.5f + static_cast<float>(k) * 2.1f;
      p.position = {9.0f * std::cos(a), 2.5f + 1.5f * std::sin(t + static_cast<float>(k)),
                    6.0f + 2.2f * t + 6.0f * std::sin(a)};
      return p;
    });
  }
  scene = b.Finish();
  return true;
}

}  // namespace

bool sceneBuildGreets(const std::filesystem::path& font, c4eSceneDesc& scene, std::string& error) {
  const std::vector<Line> lines = {
      {"greetings", 2.6f, {0.0f, 1.5f, 0.0f}, 0.0f},
      {"to everyone", 1.6f, {-3.5f, 0.0f, 9.0f}, 0.25f},
      {"watching", 1.8f, {4.0f, 1.2f, 16.0f}, -0.3f},
      {"hello viewers", 1.5f, {-2.5f, 0.2f, 24.0f}, 0.2f},
      {"stay curious", 1.7f, {2.0f, 1.0f, 33.0f}, -0.15f},
      {"see you soon", 2.0f, {0.0f, 0.8f, 42.0f}, 0.0f},
  };
  return BuildLetters(font, "greets", 7, lines, {0.85f, 0.9f, 1.0f}, scene, error);
}

bool sceneBuildCreds(const std::filesystem::path& font, c4eSceneDesc& scene, std::string& error) {
  const std::vector<Line> lines = {
      {"vexal", 3.2f, {0.0f, 1.8f, 0.0f}, 0.0f},
      {"code: the vexal crew", 1.1f, {3.0f, 0.0f, 9.0f}, -0.25f},
      {"music: moontide", 1.2f, {-3.0f, 1.0f, 17.0f}, 0.3f},
      {"pictures: made by code", 1.0f, {2.5f, 0.3f, 25.0f}, -0.2f},
      {"thanks for watching", 1.4f, {-1.5f, 1.0f, 34.0f}, 0.15f},
      {"vexal 2026", 1.8f, {0.0f, 0.8f, 43.0f}, 0.0f},
  };
  return BuildLetters(font, "creds", 8, lines, {1.0f, 0.85f, 0.7f}, scene, error);
}
