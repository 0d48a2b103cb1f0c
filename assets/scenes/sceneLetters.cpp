// The closing scenes: greetings and credits as extruded lettering, mixed by the plasma.
// Nobody real is named: the greetings go to the viewers, the credits to our own team.
#include <algorithm>
#include <cmath>

#include "assets/scenes/sceneBuilder.h"
#include "assets/scenes/sceneCatalogue.h"
#include "assets/scenes/sceneText.h"

namespace {

constexpr float kLineInterval = 2.4f;  // seconds between two lines' entrances
constexpr float kLineHold = 4.2f;      // seconds a line stays before it leaves
constexpr float kLineDistance = 14.0f; // how far ahead of the camera a line stands

float Ease(float t) {
  t = std::max(0.0f, std::min(1.0f, t));
  return t * t * (3.0f - 2.0f * t);
}

// The camera's slow dolly.
D3DXVECTOR3 DollyEye(float t) { return {-2.5f + 0.3f * t, 1.2f + 0.05f * t, -22.0f + 1.25f * t}; }

// One lettering scene: the lines come one after another ahead of a slow dolly, in two
// alternating rows so that two are readable at once, rock gently, and leave again; moving coloured lights play over them and a dark reflective floor.
// `rows` are the heights of the two rows; `delay` shifts every entrance, so the greetings
// and the credits, which the plasma shows through each other, keep out of each other's way.
bool BuildLetters(const std::filesystem::path& font, const std::string& name, uint32_t idSpace,
                  const std::vector<std::string>& lines, const float rows[2], float delay, const D3DXVECTOR3& tint, c4eSceneDesc& scene, std::string& error) {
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
  sceneSpecularMap(floor, "floor_tiles.jpg");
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
  for (const std::string& line : lines) {
    sceneTextStyle style;
    // Long lines get smaller letters so every line fits the frame at its distance.
    style.height = std::min(2.4f, 17.0f / (0.55f * static_cast<float>(line.size())));
    style.depth = style.height * 0.22f;
    sceneMesh mesh;
    float width = 0.0f;
    if (!sceneExtrudeText(font, line, style, mesh, width, error)) return false;
    // Centre the line on its own origin so it turns about its middle.
    const float lift = style.height * 0.35f;
    mesh.Displace([&](const D3DXVECTOR3& v) { return D3DXVECTOR3(v.x - width * 0.5f, v.y - lift, v.z); });
    const c4eId id =
        b.AddMesh(std::string(index % 2 == 0 ? "line [fresnel] " : "line ") + line, "mat.letters", mesh, false, root);
    const float enter = 0.2f + delay + kLineInterval * static_cast<float>(index);
    const D3DXVECTOR3 eye = DollyEye(enter + 2.0f);
    const D3DXVECTOR3 base(eye.x, rows[index % 2], eye.z + kLineDistance);
    const float phase = static_cast<float>(index) * 1.3f;
    const float side = index % 2 == 0 ? 1.0f : -1.0f;
    b.Object(id).track = sceneSampleTrack(frames, [=](float t) {
      const float in = Ease(t - enter), out = Ease(t - enter - kLineHold);
      scenePose p;
      // The upper row comes down from above and leaves upwards, the lower row rises out of
      // the floor and sinks back into it, both moving away: no line crosses the other row.
      p.position = base + D3DXVECTOR3(0.0f, side * (12.0f * (1.0f - in) + 26.0f * out) +
                                                0.12f * std::sin(t * 0.9f + phase),
                                      22.0f * out);
      p.rotation = {0.22f * std::sin(t * 0.45f + phase) + 0.8f * out, side * -1.3f * (1.0f - in), 0.0f};
      return p;
    });
    ++index;
  }

  b.AddCamera("camera.dolly", sceneSampleTrack(frames, [](float t) {
    const D3DXVECTOR3 eye = DollyEye(t);
    return sceneLookPose(eye, {0.8f * std::sin(t * 0.2f), 1.4f, eye.z + 20.0f});
  }));
  const c4eId centre = b.AddEmpty("light.target");
  b.Object(centre).position = {0.0f, 0.0f, 15.0f};
  b.AddLight("light.key", eLightSpot, {1.0f, 0.95f, 0.9f}, 1.6f, 0.5f, {-10.0f, 18.0f, -12.0f}, centre, 1.0f);
  const D3DXVECTOR3 colours[3] = {{0.3f, 0.6f, 1.0f}, {1.0f, 0.35f, 0.7f}, {0.4f, 1.0f, 0.7f}};
  for (int k = 0; k < 3; ++k) {
    c4eLightDesc& l = b.AddLight("light.colour." + std::to_string(k), eLightPoint, colours[k], 1.4f, 0.5f,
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
  const std::vector<std::string> lines = {"greetings", "to everyone", "watching this", "hello viewers",
                                          "stay curious", "see you soon"};
  const float rows[2] = {5.4f, 2.5f};
  return BuildLetters(font, "greets", 7, lines, rows, 0.0f, {0.85f, 0.9f, 1.0f}, scene, error);
}

bool sceneBuildCreds(const std::filesystem::path& font, c4eSceneDesc& scene, std::string& error) {
  const std::vector<std::string> lines = {"vexal", "code: the vexal crew", "music: moontide",
                                          "pictures: made by code", "thanks for watching", "vexal 2026"};
  const float rows[2] = {0.2f, -2.1f};
  return BuildLetters(font, "creds", 8, lines, rows, 1.2f, {1.0f, 0.85f, 0.7f}, scene, error);
}
