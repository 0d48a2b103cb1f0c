// The closing scenes: greetings and credits as extruded lettering, mixed by the plasma.
// Nobody real is named: the greetings go to the viewers, the credits to our own team.
#include <algorithm>
#include <cmath>

#include "assets/scenes/sceneBuilder.h"
#include "assets/scenes/sceneCatalogue.h"
#include "assets/scenes/sceneText.h"

namespace {

// The closing window shows six cards of two lines, greetings and credits in turn, each
// alone on screen for one card's time; the plasma mask (plasma_PS.hlsl, which keeps the
// same rhythm) wipes from one scene to the other between cards. Scene time 0 is the
// window's start, 70.8 s of the demo.
constexpr float kCardStart = 0.3f;     // the first card's entrance, under the opening flash
constexpr float kCardSeconds = 1.8f;   // one card's turn
constexpr float kCardDistance = 14.0f; // how far ahead of the camera a card stands
constexpr float kCardHeight = 2.2f;    // the height of the card's middle and of the camera
constexpr float kFloorLevel = -1.5f;   // well below the lower line, so no letter meets its reflection
constexpr float kLineWidth = 12.5f;    // widest line: the frame is some 18 units wide at the card at 4:3
constexpr float kLineGap = 2.6f;       // from the first line's baseline to the second's

float Ease(float t) {
  t = std::max(0.0f, std::min(1.0f, t));
  return t * t * (3.0f - 2.0f * t);
}

// The camera's slow push forward, with a little sideways drift; it comes to rest on the
// last card, which stays through the closing fade.
D3DXVECTOR3 DollyEye(float t) {
  const float rest = 9.5f;
  const float along = t < rest ? t : rest + 1.5f * (1.0f - std::exp(-(t - rest) / 1.5f));
  return {0.6f * std::sin(along * 0.35f), kCardHeight + 0.1f * std::sin(t * 0.5f), -20.0f + 1.2f * along};
}

struct Card {
  int slot;  // its turn in the window's order of six
  std::string lines[2];
};

// One lettering scene: its cards come in turn ahead of the slow dolly, each one settling
// face on to the camera, held still enough to read, then lifting away as the next one
// comes. Lights follow the dolly so every card is lit the same way; a dark reflective floor
// lies well below the lines.
bool BuildLetters(const std::filesystem::path& font, const std::string& name, uint32_t idSpace,
                  const std::vector<Card>& cards, const D3DXVECTOR3& tint, const D3DXVECTOR3& floorColour,
                  c4eSceneDesc& scene, std::string& error) {
  sceneBuilder b(name, idSpace);
  const int frames = sceneFrames(kSceneLettersSeconds);
  b.SetEnvironment({0.06f, 0.06f, 0.08f}, 0.0f);

  c4eMaterialDesc& letters = b.AddMaterial("mat.letters", tint, 0.1f);
  sceneDiffuseMap(letters, "chrome.jpg");
  sceneSpecular(letters, {1.0f, 1.0f, 1.0f}, 1.0f, 0.15f);
  sceneEnvironmentCube(letters, 0.3f, "sky.dds");
  c4eMaterialDesc& floor = b.AddMaterial("mat.floor", floorColour);
  sceneDiffuseMap(floor, "floor_tiles.jpg");
  sceneSpecular(floor, {0.8f, 0.8f, 1.0f}, 0.7f, 0.2f);
  sceneSpecularMap(floor, "floor_tiles.jpg");
  const c4eId floorId =
      b.AddMesh("floor", "mat.floor", sceneTerrain(400.0f, 16, [](float, float) { return kFloorLevel; }), false);
  b.Object(floorId).uvTiling = {20.0f, 20.0f};

  std::vector<c4eId> letterIds;
  for (const Card& card : cards) {
    const float enter = kCardStart + kCardSeconds * static_cast<float>(card.slot);
    const bool last = card.slot == 5;  // the last card stays into the closing fade
    const float leave = last ? 1e9f : enter + kCardSeconds;
    // The card faces the camera where the camera will be half way through its turn.
    const D3DXVECTOR3 eye = DollyEye(enter + 0.5f * kCardSeconds);
    for (int row = 0; row < 2; ++row) {
      const std::string& line = card.lines[row];
      if (line.empty()) continue;
      sceneTextStyle style;
      style.height = row == 0 ? 2.2f : 1.75f;
      style.depth = style.height * 0.25f;
      sceneMesh mesh;
      float width = 0.0f;
      if (!sceneExtrudeText(font, line, style, mesh, width, error)) return false;
      // Long lines are scaled down to fit the frame; every line turns about its middle.
      const float fit = std::min(1.0f, kLineWidth / std::max(width, 1e-3f));
      const float lift = style.height * 0.35f;
      mesh.Displace([&](const D3DXVECTOR3& v) {
        return D3DXVECTOR3((v.x - width * 0.5f) * fit, (v.y - lift) * fit, v.z * fit);
      });
      const c4eId id = b.AddMesh(std::string(row == 0 ? "line [fresnel] " : "line ") + line, "mat.letters", mesh, false);
      letterIds.push_back(id);
      const D3DXVECTOR3 base(eye.x, kCardHeight + (row == 0 ? 0.5f : -0.5f) * kLineGap, eye.z + kCardDistance);
      const float delay = 0.08f * static_cast<float>(row);
      const float phase = static_cast<float>(card.slot) * 1.7f + static_cast<float>(row);
      b.Object(id).track = sceneSampleTrack(frames, [=](float t) {
        // In: tips forward from lying back, dropping a little into place. Out: lifts and
        // tips away while the plasma wipes to the next card.
        const float in = Ease((t - enter - delay) / 0.45f), out = Ease((t - leave + 0.35f - delay) / 0.5f);
        scenePose p;
        p.position = base + D3DXVECTOR3(0.0f, 1.2f * (1.0f - in) + 3.5f * out, 4.0f * (1.0f - in) + 6.0f * out);
        p.rotation = {0.05f * std::sin(t * 0.7f + phase) - 0.4f * out,
                      -1.2f * (1.0f - in) + 0.6f * out + 0.03f * std::sin(t * 0.9f + phase), 0.0f};
        if (in <= 0.0f || out >= 1.0f) p.scale = {0.001f, 0.001f, 0.001f};  // off stage
        return p;
      });
    }
  }

  b.AddCamera("camera.dolly", sceneSampleTrack(frames, [](float t) {
    const D3DXVECTOR3 eye = DollyEye(t);
    return sceneLookPose(eye, {eye.x * 0.5f, kCardHeight - 0.3f, eye.z + kCardDistance});
  }));
  // The key light rides above and to the left of the camera, aimed at the card; a soft
  // frontal light keeps every letter's face readable; coloured lights play over the sides.
  const c4eId centre = b.AddEmpty("light.target");
  b.Object(centre).track = sceneSampleTrack(frames, [](float t) {
    scenePose p;
    p.position = DollyEye(t) + D3DXVECTOR3(0.0f, 0.0f, kCardDistance);
    return p;
  });
  c4eLightDesc& key = b.AddLight("light.key", eLightSpot, {1.0f, 0.95f, 0.9f}, 1.5f, 0.6f, {-8.0f, 12.0f, -10.0f}, centre, 1.0f);
  key.track = sceneSampleTrack(frames, [](float t) {
    scenePose p;
    p.position = DollyEye(t) + D3DXVECTOR3(-8.0f, 9.0f, -4.0f);
    return p;
  });
  c4eLightDesc& front = b.AddLight("light.front", eLightDirectional, {0.9f, 0.92f, 1.0f}, 0.6f, 0.3f, DollyEye(0.0f), centre);
  front.track = sceneSampleTrack(frames, [](float t) {
    scenePose p;
    p.position = DollyEye(t) + D3DXVECTOR3(2.0f, 3.0f, 0.0f);
    return p;
  });
  front.includeIds = letterIds;
  const D3DXVECTOR3 colours[3] = {{0.3f, 0.6f, 1.0f}, {1.0f, 0.35f, 0.7f}, {0.4f, 1.0f, 0.7f}};
  for (int k = 0; k < 3; ++k) {
    c4eLightDesc& l = b.AddLight("light.colour." + std::to_string(k), eLightPoint, colours[k], 1.2f, 0.5f,
                                 {0.0f, 2.0f, 0.0f}, centre);
    l.track = sceneSampleTrack(frames, [k](float t) {
      scenePose p;
      const float a = t * 0.5f + static_cast<float>(k) * 2.1f;
      p.position = DollyEye(t) + D3DXVECTOR3(9.0f * std::cos(a), 1.0f + 1.5f * std::sin(t + static_cast<float>(k)),
                                             kCardDistance - 3.0f + 5.0f * std::sin(a));
      return p;
    });
  }
  scene = b.Finish();
  return true;
}

}  // namespace

bool sceneBuildGreets(const std::filesystem::path& font, c4eSceneDesc& scene, std::string& error) {
  const std::vector<Card> cards = {{0, {"greetings to everyone", "watching this"}},
                                   {2, {"hello viewers", "stay curious"}},
                                   {4, {"see you soon", "at the next party"}}};
  return BuildLetters(font, "greets", 7, cards, {0.85f, 0.9f, 1.0f}, {0.4f, 0.42f, 0.5f}, scene, error);
}

bool sceneBuildCreds(const std::filesystem::path& font, c4eSceneDesc& scene, std::string& error) {
  const std::vector<Card> cards = {{1, {"vexal", "code: the vexal crew"}},
                                   {3, {"music: moontide", "pictures: made by code"}},
                                   {5, {"thanks for watching", "vexal 2026"}}};
  return BuildLetters(font, "creds", 8, cards, {1.0f, 0.85f, 0.7f}, {0.5f, 0.42f, 0.4f}, scene, error);
}
