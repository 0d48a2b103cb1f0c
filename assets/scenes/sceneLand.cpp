// The scenes on the ground: the glowing mushroom field, the saucer over the desert and
// the alien's hall.
#include <algorithm>
#include <cmath>

#include "assets/scenes/sceneBuilder.h"
#include "assets/scenes/sceneCatalogue.h"
#include "assets/textures/texNoise.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Angle 0 lies on +x and grows towards +z, around the y axis.
D3DXVECTOR3 OnCircle(float radius, float angle, float height) {
  return {radius * std::cos(angle), height, radius * std::sin(angle)};
}

D3DXVECTOR3 Lerp(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float t) { return a + (b - a) * t; }

// Smooth step with a flat start and end: 0.25 gives 0.0625 * 2.5 = 0.156. The clamp makes it hold
// 0 before and 1 after its span, which the timed motions further down rely on.
float Ease(float t) {
  t = std::max(0.0f, std::min(1.0f, t));
  return t * t * (3.0f - 2.0f * t);
}

// A mushroom of unit size: the stem (closed at both ends) and the cap above it, both
// standing on y = 0 and scaled by `size`, turned from their profiles in the given numbers
// of segments.
void Mushroom(float size, float capRadius, float stemHeight, uint32_t seed, sceneMesh& stem, sceneMesh& cap,
              int stemSegments = 16, int capSegments = 24) {
  const float lean = 0.15f * (texHashFloat(static_cast<int32_t>(seed), 0, 0, 5u) - 0.5f);
  stem = sceneLathe({{0.0f, stemHeight},
                     {0.30f, stemHeight},
                     {0.34f, stemHeight * 0.7f},
                     {0.40f, stemHeight * 0.35f},
                     {0.55f, stemHeight * 0.08f},
                     {0.50f, 0.0f},
                     {0.0f, 0.0f}},
                    stemSegments);
  const float h = stemHeight, c = capRadius * 0.75f;
  cap = sceneLathe({{0.0f, h + c},
                    {capRadius * 0.45f, h + c * 0.9f},
                    {capRadius * 0.8f, h + c * 0.55f},
                    {capRadius, h + c * 0.1f},
                    {capRadius * 0.95f, h - c * 0.05f},
                    {capRadius * 0.5f, h - c * 0.02f},
                    {0.28f, h + c * 0.02f},
                    {0.0f, h + c * 0.05f}},
                   capSegments);
  auto place = [&](const D3DXVECTOR3& v) {
    // A slight lean that grows with height, different per mushroom.
    return D3DXVECTOR3(v.x + lean * v.y, v.y, v.z + lean * 0.5f * v.y) * size;
  };
  stem.Displace(place);
  cap.Displace(place);
}

// The terrain, the plants, the lights and the camera path all ask this function for their height,
// so a change here moves them together.
float ShroomGround(float x, float z) {
  const float hills = (texFbm2(x / 160.0f + 3.0f, z / 160.0f, 4, 0, 201u) - 0.5f) * 40.0f;
  const float bumps = (texFbm2(x / 20.0f, z / 20.0f, 2, 0, 203u) - 0.5f) * 1.5f;
  // The camera's valley: flatter near x = 0.
  const float valley = std::min(1.0f, std::fabs(x) / 60.0f);
  return hills * valley + bumps;
}

// Segments for a ring of the given radius seen from the given distance at most: enough
// that the polygon stays within half a pixel of the circle in a 720-line picture at the
// window's 45° field of view (a chord's gap is r × (1 − cos(π / n)) ≈ r π² / 2n²).
int RingSegments(float radius, float distance, int fewest, int most) {
  const float focalPixels = 360.0f / std::tan(22.5f * kPi / 180.0f);
  const float pixels = focalPixels * radius / std::max(distance, 1.0f);
  const int n = static_cast<int>(std::ceil(kPi * std::sqrt(pixels)));
  return std::clamp(n, fewest, most);
}

// How near the walking camera comes to a point of the field (its path runs along x ≈ 0
// from z = −42 to about z = 35, 2.6 above the ground).
float NearestApproach(float x, float z) {
  const float dz = z < -42.0f ? -42.0f - z : (z > 35.0f ? z - 35.0f : 0.0f);
  const float dx = std::max(0.0f, std::fabs(x) - 2.5f);
  return std::sqrt(dx * dx + dz * dz);
}

// Whether a triangle can cover a pixel from some eye on a camera path that looks ahead
// along +z: its front faces one of the eyes (the path is linear between them, so the
// eyes at the keys bound every eye between), and a corner lies no farther back than
// the rearmost eye (the view turns less than 15° off +z and its widest frustum, 60°
// high at 21:9, reaches less than 60° off its axis, so nothing behind an eye shows).
// The margin absorbs the rounding of the key times.
auto SeenAlongPath(const std::vector<D3DXVECTOR3>& eyes) {
  float rearmost = eyes.front().z;
  for (const D3DXVECTOR3& e : eyes) rearmost = std::min(rearmost, e.z);
  return [&eyes, rearmost](const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c) {
    constexpr float kMargin = 0.25f;
    if (std::max({a.z, b.z, c.z}) < rearmost - kMargin) return false;
    const D3DXVECTOR3 n = sceneNormalise(sceneCross(b - a, c - a));
    for (const D3DXVECTOR3& e : eyes)
      if (sceneDot(n, e - a) > -kMargin) return true;
    return false;
  };
}

}  // namespace

c4eSceneDesc sceneBuildShroom() {
  sceneBuilder b("shroom", 4);
  const int frames = sceneFrames(kSceneShortSeconds);
  b.SetEnvironment({0.03f, 0.04f, 0.08f}, 1.5f);  // the far field fades into a blue haze

  // The walk along the valley, and the eye at each of its keys.
  auto pathX = [](float t) { return 2.5f * std::sin(0.3f * t); };
  auto pathZ = [](float t) { return -42.0f + 6.0f * t; };
  auto walk = [&](float t) {
    const float x = pathX(t), z = pathZ(t);
    const D3DXVECTOR3 eye(x, ShroomGround(x, z) + 2.6f + 0.4f * std::sin(t * 0.9f), z);
    const float ax = pathX(t + 2.0f) + 3.0f * std::sin(0.25f * t), az = pathZ(t + 2.0f) + 14.0f;
    return sceneLookPose(eye, {ax, ShroomGround(ax, az) + 2.2f, az}, 0.03f * std::sin(0.5f * t));
  };
  std::vector<D3DXVECTOR3> eyes;
  for (int f = 0; f <= frames; ++f)
    eyes.push_back(walk(static_cast<float>(f) / static_cast<float>(kSceneFramesPerSecond)).position);
  // The ground and the field are in world units: what no eye on the walk sees is left out.
  const auto seen = SeenAlongPath(eyes);

  // The bright pass of this window's bloom (three times tinted) and bokeh treats anything
  // above a tenth as light: the field stays dark, with small bright caps and motes.
  c4eMaterialDesc& moss = b.AddMaterial("mat.moss", {0.5f, 0.6f, 0.5f});
  sceneDiffuseMap(moss, "moss.jpg");
  c4eMaterialDesc& caps1 = b.AddMaterial("mat.shrooms1", {0.55f, 0.12f, 0.4f}, 0.33f);
  sceneDiffuseMap(caps1, "shroom_cap.jpg");
  sceneGlowMap(caps1, "shroom_cap.jpg", 0.4f);
  sceneSpecular(caps1, {1.0f, 0.8f, 0.9f}, 0.5f, 0.4f);
  c4eMaterialDesc& caps2 = b.AddMaterial("mat.shrooms2", {0.12f, 0.45f, 0.55f}, 0.33f);
  sceneDiffuseMap(caps2, "shroom_cap.jpg");
  sceneGlowMap(caps2, "shroom_cap.jpg", 0.4f);
  sceneSpecular(caps2, {0.8f, 1.0f, 1.0f}, 0.5f, 0.4f);
  c4eMaterialDesc& stemMaterial = b.AddMaterial("mat.stem", {0.4f, 0.38f, 0.33f}, 0.05f);
  sceneDiffuseMap(stemMaterial, "shroom_stem.jpg");
  c4eMaterialDesc& grass = b.AddMaterial("mat.grass", {0.15f, 0.3f, 0.12f});
  sceneTwoSided(grass, "blade_mask.png");
  b.AddMaterial("mat.spores.warm", {1.0f, 0.7f, 0.9f}, 1.0f);
  b.AddMaterial("mat.spores.cool", {0.5f, 1.0f, 0.9f}, 1.0f);
  sceneSpecular(b.Material("mat.spores.warm"), {1.0f, 1.0f, 1.0f}, 1.0f, 0.5f);
  sceneSpecular(b.Material("mat.spores.cool"), {1.0f, 1.0f, 1.0f}, 1.0f, 0.5f);

  sceneMesh groundMesh = sceneTerrain(1400.0f, 80, ShroomGround);
  groundMesh.KeepSeen(seen);
  const c4eId ground = b.AddMesh("ground", "mat.moss", groundMesh, true);
  b.Object(ground).uvTiling = {40.0f, 40.0f};

  // Hero mushrooms along the camera's way, near and far, each a stem with its cap as a
  // child, the caps alternating between the two pulsing materials.
  texRandom random(31u);
  const struct {
    float x, z, size;
  } heroes[] = {{-5.0f, -20.0f, 1.4f}, {6.0f, -5.0f, 2.2f}, {-9.0f, 12.0f, 2.8f}, {4.5f, 25.0f, 1.2f},
                {-4.0f, 40.0f, 1.8f},  {11.0f, 48.0f, 3.5f}, {-14.0f, 70.0f, 4.0f}, {3.0f, 95.0f, 2.5f},
                // Big ones near the depth of field's focus, about a hundred units ahead.
                {-22.0f, 70.0f, 6.0f},   {26.0f, 110.0f, 8.0f},  {-18.0f, 150.0f, 7.0f}, {20.0f, 190.0f, 9.0f},
                {-40.0f, 180.0f, 14.0f}, {55.0f, 260.0f, 20.0f}, {-90.0f, 420.0f, 30.0f}};
  int index = 0;
  for (const auto& hero : heroes) {
    sceneMesh stem, cap;
    Mushroom(hero.size, random.Range(1.6f, 2.6f), random.Range(1.8f, 3.2f), random.Next(), stem, cap);
    const D3DXVECTOR3 at(hero.x, ShroomGround(hero.x, hero.z) - 0.2f, hero.z);
    const float yaw = random.Range(0.0f, 2.0f * kPi);
    // Trimmed where they stand: the stem's turn and place, as the loader composes them.
    D3DXMATRIX turn;
    D3DXMatrixRotationYawPitchRoll(&turn, -yaw, 0.0f, 0.0f);
    auto place = [&](const D3DXVECTOR3& v) {
      D3DXVECTOR3 turned;
      D3DXVec3TransformCoord(&turned, &v, &turn);
      return turned + at;
    };
    auto seenHere = [&](const D3DXVECTOR3& p, const D3DXVECTOR3& q, const D3DXVECTOR3& r) {
      return seen(place(p), place(q), place(r));
    };
    stem.KeepSeen(seenHere);
    cap.KeepSeen(seenHere);
    const std::string name = "shroom." + std::to_string(index);
    const c4eId stemId = b.AddMesh(name + ".stem", "mat.stem", stem, true);
    b.Object(stemId).position = at;
    b.Object(stemId).rotation = {yaw, 0.0f, 0.0f};
    b.AddMesh(name + ".cap", index % 2 == 0 ? "mat.shrooms1" : "mat.shrooms2", cap, true, stemId);
    ++index;
  }

  // The field: many more, merged by material.
  sceneMesh fieldStems, fieldCaps[2];
  for (int i = 0; i < 140; ++i) {
    const float z = random.Range(-60.0f, 600.0f);
    const float side = random.Float() < 0.5f ? -1.0f : 1.0f;
    const float x = side * random.Range(8.0f, 40.0f + z * 0.6f);
    const float size = random.Range(0.6f, 2.0f) * (1.0f + std::max(0.0f, z) / 150.0f);
    // Drawn in the order the field has always drawn them in.
    const uint32_t seed = random.Next();
    const float stemHeight = random.Range(1.5f, 3.5f);
    const float capRadius = random.Range(1.4f, 2.6f);
    // Most of the field stands far from the path: at the detail the screen shows there.
    const float distance = NearestApproach(x, z);
    sceneMesh stem, cap;
    Mushroom(size, capRadius, stemHeight, seed, stem, cap, RingSegments(0.55f * size, distance, 5, 16),
             RingSegments(capRadius * size, distance, 6, 24));
    const D3DXVECTOR3 at(x, ShroomGround(x, z) - 0.2f, z);
    fieldStems.Append(stem, [&](const D3DXVECTOR3& v) { return v + at; });
    fieldCaps[i % 2].Append(cap, [&](const D3DXVECTOR3& v) { return v + at; });
  }
  fieldStems.KeepSeen(seen);
  for (sceneMesh& caps : fieldCaps) caps.KeepSeen(seen);
  b.AddMesh("field.stems", "mat.stem", fieldStems, true);
  b.AddMesh("field.caps.1", "mat.shrooms1", fieldCaps[0], true);
  b.AddMesh("field.caps.2", "mat.shrooms2", fieldCaps[1], true);

  // Grass blades beside the path, swaying in the vertex shader's wind.
  sceneMesh blades;
  for (int i = 0; i < 900; ++i) {
    const float z = random.Range(-45.0f, 110.0f), x = random.Range(-16.0f, 16.0f);
    if (std::fabs(x) < 1.5f) continue;
    const float y = ShroomGround(x, z) - 0.05f, h = random.Range(0.4f, 1.3f), a = random.Range(0.0f, kPi);
    const D3DXVECTOR3 across(std::cos(a) * 0.06f, 0.0f, std::sin(a) * 0.06f);
    const int32_t p0 = blades.AddVertex(D3DXVECTOR3(x, y, z) - across);
    const int32_t p1 = blades.AddVertex(D3DXVECTOR3(x, y, z) + across);
    const int32_t p2 = blades.AddVertex({x + random.Range(-0.2f, 0.2f), y + h, z + random.Range(-0.2f, 0.2f)});
    blades.AddTriangle(p0, p1, p2, {0.0f, 1.0f}, {1.0f, 1.0f}, {0.5f, 0.0f});
  }
  b.AddMesh("grass [wn]", "mat.grass", blades, false);

  // Spores: tiny glowing motes in three drifting clouds.
  for (int cloud = 0; cloud < 3; ++cloud) {
    sceneMesh motes;
    for (int i = 0; i < 110; ++i) {
      const D3DXVECTOR3 at(random.Range(-18.0f, 18.0f), random.Range(0.5f, 9.0f), random.Range(-40.0f, 110.0f));
      const float s = random.Range(0.04f, 0.12f);
      motes.Append(sceneIcosphere(s, 0), [&](const D3DXVECTOR3& v) {
        return v + at + D3DXVECTOR3(0.0f, ShroomGround(at.x, at.z), 0.0f);
      });
    }
    const c4eId pivot = b.AddEmpty("spores.pivot." + std::to_string(cloud));
    b.Object(pivot).track = sceneSampleTrack(frames, [cloud](float t) {
      scenePose p;
      const float phase = static_cast<float>(cloud) * 2.1f;
      p.position = {0.6f * std::sin(t * 0.5f + phase), 0.4f * t + 0.5f * std::sin(t * 0.8f + phase),
                    0.8f * std::cos(t * 0.4f + phase)};
      return p;
    });
    b.AddMesh("spores." + std::to_string(cloud) + " [flare] [wi]", cloud == 1 ? "mat.spores.cool" : "mat.spores.warm",
              motes, true, pivot);
  }

  b.AddCamera("camera.walk", sceneSampleTrack(frames, walk));

  const c4eId path = b.AddEmpty("path.centre");
  b.Object(path).position = {0.0f, ShroomGround(0.0f, 30.0f), 30.0f};
  b.AddLight("light.moon", eLightSpot, {0.55f, 0.6f, 1.0f}, 0.3f, 0.3f, {-60.0f, 400.0f, 20.0f}, path, 0.9f);
  const struct {
    float x, z;
    D3DXVECTOR3 colour;
  } glows[] = {{6.0f, -5.0f, {1.0f, 0.3f, 0.8f}},
               {-9.0f, 12.0f, {0.3f, 0.9f, 1.0f}},
               {-4.0f, 40.0f, {1.0f, 0.4f, 0.9f}},
               {11.0f, 48.0f, {0.4f, 1.0f, 0.9f}}};
  // The motes carry a light of their own that follows the camera: lit from the eye they
  // stay small bright points wherever they drift.
  std::vector<c4eId> motes;
  for (const c4ePolyObjectDesc& o : b.Scene().polyobjects)
    if (o.name.rfind("spores.", 0) == 0 && o.noGeometry == 0) motes.push_back(o.id);
  c4eLightDesc& moteLight = b.AddLight("light.motes", eLightPoint, {1.0f, 0.95f, 1.0f}, 3.0f, 1.0f, {0.0f, 3.0f, -42.0f}, path);
  moteLight.includeIds = motes;
  moteLight.track = sceneSampleTrack(frames, [&](float t) {
    scenePose p;
    p.position = {pathX(t), ShroomGround(pathX(t), pathZ(t)) + 3.0f, pathZ(t)};
    return p;
  });
  int glowIndex = 0;
  for (const auto& g : glows) {
    const D3DXVECTOR3 at(g.x, ShroomGround(g.x, g.z) + 3.0f, g.z);
    b.AddLight("light.cap." + std::to_string(glowIndex++), eLightPoint, g.colour, 0.8f, 0.5f, at, path);
  }
  return b.Finish();
}

namespace {

// Dunes and ripples fade out towards (0, 60): nothing is left at the centre, half at 75 units,
// full height from 150 on. Past 600 units the ground climbs 0.12 per unit, which adds 48 at a
// distance of 1000.
float DesertGround(float x, float z) {
  const float dunes = (texFbm2(x / 260.0f, z / 260.0f, 5, 0, 301u) - 0.5f) * 60.0f;
  const float ripple = std::sin(x * 0.05f + texFbm2(x / 90.0f, z / 90.0f, 2, 0, 303u) * 6.0f) * 2.0f;
  const float distance = std::sqrt(x * x + (z - 60.0f) * (z - 60.0f));
  // Flat where the saucer hovers, rising into hills far away.
  return (dunes + ripple) * std::min(1.0f, distance / 150.0f) + std::max(0.0f, distance - 600.0f) * 0.12f;
}

// Where the saucer is at time t: it sweeps in low from the left into the lens's sharp band
// (some 20 to 60 units from the camera), hovers a little above the horizon, then climbs
// away.
D3DXVECTOR3 SaucerAt(float t) {
  // While it hovers it drifts away a little slower than the camera comes on.
  auto hover = [](float h) {
    return D3DXVECTOR3(4.0f * std::sin(h * 0.7f), 15.0f + 1.2f * std::sin(h * 1.6f), 52.0f + 1.6f * h);
  };
  const D3DXVECTOR3 far(-80.0f, 36.0f, 50.0f), away(380.0f, 160.0f, 300.0f);
  if (t < 4.0f) {
    // The remaining distance shrinks with the cube of the remaining time: 58 percent of the way is
    // done after 1 s and 87.5 percent after 2 s.
    const float u = 1.0f - t / 4.0f;  // fast in, settling: it is near and large within a second
    return Lerp(far, hover(0.0f), 1.0f - u * u * u);
  }
  if (t < 10.5f) return hover(t - 4.0f);
  return Lerp(hover(6.5f), away, Ease((t - 10.5f) / 3.1f));
}

}  // namespace

c4eSceneDesc sceneBuildUfo() {
  sceneBuilder b("ufo", 5);
  const int frames = sceneFrames(kSceneShortSeconds);
  b.SetEnvironment({0.05f, 0.04f, 0.08f}, 0.4f);

  c4eMaterialDesc& sand = b.AddMaterial("mat.sand", {0.55f, 0.45f, 0.35f});
  sceneDiffuseMap(sand, "sand.jpg");
  sceneSpecular(sand, {0.3f, 0.25f, 0.2f}, 0.1f, 0.9f);
  const c4eId ground = b.AddMesh("desert", "mat.sand", sceneTerrain(3000.0f, 100, DesertGround), true);
  b.Object(ground).uvTiling = {60.0f, 60.0f};

  // A large moon low over the hills: out of focus like all the distance, it still gives the
  // sky a shape and the lens something bright to show.
  c4eMaterialDesc& moonMaterial = b.AddMaterial("mat.moon", {0.85f, 0.88f, 0.95f});
  sceneDiffuseMap(moonMaterial, "planet_rock.jpg");
  const c4eId moon = b.AddMesh("moon", "mat.moon", sceneSphere(170.0f, 24, 48), true);
  b.Object(moon).position = {-1250.0f, 700.0f, 2050.0f};
  c4eLightDesc& moonFace =
      b.AddLight("light.moon.face", eLightDirectional, {0.9f, 0.95f, 1.0f}, 1.2f, 0.0f, {300.0f, 300.0f, 0.0f}, moon);
  moonFace.includeIds = {moon};

  c4eMaterialDesc& stone = b.AddMaterial("mat.stone", {0.4f, 0.27f, 0.22f});
  sceneDiffuseMap(stone, "planet_rock.jpg");
  texRandom random(61u);
  sceneMesh mesas;
  for (int i = 0; i < 26; ++i) {
    const float a = random.Range(0.0f, 2.0f * kPi), r = random.Range(120.0f, 1300.0f);
    const float x = std::cos(a) * r, z = 60.0f + std::sin(a) * r;
    const float w = random.Range(10.0f, 40.0f) * (0.5f + r / 1300.0f), h = random.Range(20.0f, 90.0f) * (0.4f + r / 1000.0f);
    sceneMesh m = sceneLathe({{0.0f, h}, {w * 0.8f, h}, {w * 0.9f, h * 0.8f}, {w, h * 0.3f}, {w * 1.3f, 0.0f}, {0.0f, 0.0f}}, 12);
    const uint32_t seed = random.Next() % 1000u;
    m.Displace([&](const D3DXVECTOR3& v) {
      const float n = texFbm3(v.x * 0.08f, v.y * 0.08f, v.z * 0.08f, 3, seed);
      return D3DXVECTOR3(v.x * (0.8f + 0.4f * n), v.y, v.z * (0.8f + 0.4f * n)) +
             D3DXVECTOR3(x, DesertGround(x, z) - 4.0f, z);
    });
    mesas.Append(m, [](const D3DXVECTOR3& v) { return v; });
  }
  b.AddMesh("mesas", "mat.stone", mesas, false);

  c4eMaterialDesc& hull = b.AddMaterial("mat.hull", {0.75f, 0.78f, 0.85f}, 0.0f);
  sceneDiffuseMap(hull, "hull_panels.jpg");
  sceneSpecular(hull, {1.0f, 1.0f, 1.0f}, 0.9f, 0.2f);
  sceneNormalMap(hull, "hull_normals.png");
  sceneSpecularMap(hull, "hull_panels.jpg");
  sceneGlowMap(hull, "hull_glow.png", 0.5f);
  sceneEnvironmentCube(hull, 0.5f, "sky.dds");
  c4eMaterialDesc& dome = b.AddMaterial("mat.dome", {0.4f, 0.9f, 0.8f}, 0.4f);
  sceneSpecular(dome, {1.0f, 1.0f, 1.0f}, 1.0f, 0.05f);
  sceneTransparency(dome, 0.35f);
  sceneEnvironmentCube(dome, 0.7f, "sky.dds");
  b.AddMaterial("mat.lamps", {1.0f, 0.85f, 0.5f}, 1.0f);
  c4eMaterialDesc& beam = b.AddMaterial("mat.beam", {0.5f, 0.9f, 1.0f}, 1.0f);
  sceneTransparency(beam, 0.75f);

  const c4eId saucer = b.AddEmpty("ufo");
  b.Object(saucer).track = sceneSampleTrack(frames, [](float t) {
    scenePose p;
    p.position = SaucerAt(t);
    const D3DXVECTOR3 v = SaucerAt(t + 0.1f) - SaucerAt(t);
    p.rotation = {0.0f, -v.z * 0.08f, v.x * 0.08f};  // banks into its motion
    return p;
  });
  const c4eId hullId = b.AddMesh("ufo.hull", "mat.hull",
                                 sceneLathe({{0.0f, 1.2f}, {2.0f, 1.1f}, {4.5f, 0.6f}, {6.0f, 0.0f}, {5.6f, -0.3f},
                                             {3.0f, -0.8f}, {1.5f, -1.0f}, {0.0f, -1.0f}}, 48),
                                 true, saucer);
  b.Object(hullId).track = sceneSampleTrack(frames, [](float t) {
    scenePose p;
    p.rotation = {t * 1.5f, 0.0f, 0.0f};
    return p;
  });
  sceneMesh lamps;
  for (int i = 0; i < 16; ++i) {
    const D3DXVECTOR3 at = OnCircle(5.4f, 2.0f * kPi * static_cast<float>(i) / 16.0f, -0.15f);
    lamps.Append(sceneSphere(0.32f, 6, 10), [&](const D3DXVECTOR3& v) { return v + at; });
  }
  const c4eId lampsId = b.AddMesh("ufo.lamps [flare]", "mat.lamps", lamps, true, hullId);
  // The sky after everything opaque and before the see-through dome and beam: drawn first it
  // would be shaded under the ground, the moon and the saucer too, and it covers the frame.
  sceneAddSky(b, 4000.0f, 1.5f);
  const c4eId domeId = b.AddMesh("ufo.dome [fresnel]", "mat.dome",
            sceneLathe({{0.0f, 2.7f}, {1.0f, 2.5f}, {1.7f, 1.9f}, {2.05f, 1.15f}, {0.0f, 1.1f}}, 32), true, hullId);
  const c4eId beamId = b.AddMesh("ufo.beam [flare] [wi]", "mat.beam",
                                 sceneLathe({{0.9f, -1.0f}, {3.0f, -10.0f}, {6.0f, -20.0f}, {9.0f, -30.0f}}, 32), true,
                                 saucer);
  b.Object(beamId).track = sceneSampleTrack(frames, [](float t) {
    scenePose p;
    const float on = Ease((t - 5.0f) / 0.6f) * (1.0f - Ease((t - 10.2f) / 0.4f));
    p.scale = {0.3f + 0.7f * on, std::max(0.001f, 0.55f * on), 0.3f + 0.7f * on};  // down to the sand
    return p;
  });

  const c4eId below = b.AddEmpty("ufo.ground");
  b.Object(below).track = sceneSampleTrack(frames, [](float t) {
    scenePose p;
    const D3DXVECTOR3 s = SaucerAt(t);
    p.position = {s.x, DesertGround(s.x, s.z), s.z};
    return p;
  });
  c4eLightDesc& spot = b.AddLight("light.ufo.beam", eLightSpot, {0.6f, 0.95f, 1.0f}, 1.6f, 0.5f, SaucerAt(0.0f),
                                  below, 0.9f);
  spot.track = sceneSampleTrack(frames, [](float t) {
    scenePose p;
    p.position = SaucerAt(t) - D3DXVECTOR3(0.0f, 1.2f, 0.0f);
    return p;
  });
  const D3DXVECTOR3 colours[2] = {{1.0f, 0.2f, 0.15f}, {0.2f, 1.0f, 0.3f}};
  for (int k = 0; k < 2; ++k) {
    c4eLightDesc& nav = b.AddLight(k == 0 ? "light.ufo.red" : "light.ufo.green", eLightPoint, colours[k], 2.0f, 0.5f,
                                   SaucerAt(0.0f), below);
    nav.track = sceneSampleTrack(frames, [k](float t) {
      scenePose p;
      p.position = SaucerAt(t) + OnCircle(6.5f, t * 1.5f + static_cast<float>(k) * kPi, 0.0f);
      return p;
    });
  }
  b.AddLight("light.moon", eLightDirectional, {0.55f, 0.6f, 0.85f}, 0.9f, 0.2f, {-800.0f, 900.0f, 1200.0f}, below);

  auto eyeAt = [](float t) {
    const float x = -10.0f + 1.5f * t, z = 20.0f + 2.0f * t;
    return D3DXVECTOR3(x, DesertGround(x, z) + 4.0f + 0.3f * t, z);
  };
  b.AddCamera("camera.ground", sceneSampleTrack(frames, [&](float t) {
    return sceneLookPose(eyeAt(t), SaucerAt(t) * 0.85f + D3DXVECTOR3(0.0f, 0.0f, 60.0f) * 0.15f);
  }));
  // A key light from the camera on the saucer alone, so its hull reads against the night sky.
  c4eLightDesc& key = b.AddLight("light.ufo.key", eLightDirectional, {0.8f, 0.85f, 1.0f}, 2.2f, 1.0f, eyeAt(0.0f), saucer);
  key.track = sceneSampleTrack(frames, [&](float t) {
    scenePose p;
    p.position = eyeAt(t) + D3DXVECTOR3(0.0f, 2.0f, 0.0f);  // the side the camera sees, mostly from below
    return p;
  });
  key.includeIds = {hullId, domeId, lampsId};
  return b.Finish();
}

namespace {

// A tube along `path` whose radius goes from r0 to r1, `sides` around; the ends are left
// open (the body is only ever sampled for particles, never drawn).
sceneMesh Tube(const std::vector<D3DXVECTOR3>& path, float r0, float r1, int sides) {
  sceneMesh m;
  const size_t n = path.size();
  for (size_t i = 0; i < n; ++i) {
    // Direction from the previous to the next point; at the two ends the point itself replaces the
    // missing neighbour.
    const D3DXVECTOR3 along = sceneNormalise(path[std::min(n - 1, i + 1)] - path[i > 0 ? i - 1 : 0]);
    const D3DXVECTOR3 u = sceneNormalise(sceneCross(along, {0.0f, 0.0f, 1.0f}));
    const D3DXVECTOR3 v = sceneCross(along, u);
    const float r = r0 + (r1 - r0) * static_cast<float>(i) / static_cast<float>(n - 1);
    for (int k = 0; k < sides; ++k) {
      const float a = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(sides);
      m.AddVertex(path[i] + (u * std::cos(a) + v * std::sin(a)) * r);
    }
  }
  for (size_t i = 0; i + 1 < n; ++i)
    for (int k = 0; k < sides; ++k) {
      // Vertex k of ring i has the index i * sides + k, and the modulo closes the ring. With 8
      // sides, i = 1 and k = 7 this gives a = 15, b = 8, c = 23 and d = 16.
      const int32_t a = static_cast<int32_t>(i) * sides + k, b = static_cast<int32_t>(i) * sides + (k + 1) % sides;
      const int32_t c = a + sides, d = b + sides;
      // Points from the ring's centre to corner a; both halves of the quad use it as their outward
      // side.
      const D3DXVECTOR3 out = m.vertices[static_cast<size_t>(a)] - path[i];
      m.AddFacing(a, b, c, {0, 0}, {1, 0}, {0, 1}, out);
      m.AddFacing(b, d, c, {1, 0}, {1, 1}, {0, 1}, out);
    }
  return m;
}

// The creature in units of its torso: a lumpy torso, a long head swept back over it, six
// curling legs and two thin arms reaching forward (+x).
sceneMesh AlienBody() {
  sceneMesh body = sceneIcosphere(1.0f, 2);
  body.Displace([](const D3DXVECTOR3& p) {
    const float lump = 0.85f + 0.3f * texFbm3(p.x * 2.0f, p.y * 2.0f, p.z * 2.0f, 3, 401u);
    return D3DXVECTOR3(p.x * 0.9f, p.y * 1.25f, p.z * 0.8f) * lump;
  });
  sceneMesh head = sceneIcosphere(1.0f, 1);
  head.Displace([](const D3DXVECTOR3& p) {
    // Long and narrow, tilted up towards the back, its crown ridged.
    const D3DXVECTOR3 q(p.x * 1.5f, p.y * 0.55f + 0.25f * std::max(0.0f, -p.x) * (1.0f + p.y), p.z * 0.5f);
    const float c = std::cos(-0.5f), s = std::sin(-0.5f);
    return D3DXVECTOR3(q.x * c - q.y * s, q.x * s + q.y * c, q.z) + D3DXVECTOR3(0.3f, 1.45f, 0.0f);
  });
  body.Append(head, [](const D3DXVECTOR3& v) { return v; });
  for (int leg = 0; leg < 6; ++leg) {
    // The half step puts the legs at 30, 90, 150 degrees and so on, which leaves straight ahead,
    // +x, free for the arms.
    const float a = 2.0f * kPi * (static_cast<float>(leg) + 0.5f) / 6.0f;
    std::vector<D3DXVECTOR3> path;
    for (int i = 0; i <= 12; ++i) {
      const float t = static_cast<float>(i) / 12.0f;
      // The centre line starts at -0.6, sinks to about -1.18 at t = 0.7 and lifts again to -1.05
      // at the tip, while the reach grows from 0.5 to 2.1. The curl bends the leg sideways by up
      // to 0.6 radians.
      const float reach = 0.5f + 1.6f * t, drop = -0.6f - 0.75f * t * (2.0f - t) + 0.3f * t * t * t;
      const float curl = a + 0.6f * t * t;
      path.push_back({reach * std::cos(curl), drop, reach * std::sin(curl)});
    }
    body.Append(Tube(path, 0.3f, 0.05f, 8), [](const D3DXVECTOR3& v) { return v; });
  }
  for (int arm = 0; arm < 2; ++arm) {
    const float side = arm == 0 ? 1.0f : -1.0f;
    std::vector<D3DXVECTOR3> path;
    for (int i = 0; i <= 10; ++i) {
      const float t = static_cast<float>(i) / 10.0f;
      // The arms dip slightly, lowest at t = 0.42, and spread from 0.55 to 0.75 either side of the
      // middle.
      path.push_back({0.5f + 1.3f * t, 0.6f - 0.5f * t + 0.6f * t * t, side * (0.55f + 0.2f * t)});
    }
    body.Append(Tube(path, 0.12f, 0.03f, 6), [](const D3DXVECTOR3& v) { return v; });
  }
  return body;
}

}  // namespace

c4eSceneDesc sceneBuildAlien() {
  sceneBuilder b("alien", 6);
  const int frames = sceneFrames(kSceneAlienSeconds);
  b.SetEnvironment({0.02f, 0.03f, 0.03f}, 0.0f);

  // The creature is drawn as particles of its surface in its own coordinates, so body and
  // eyes stay untransformed, modelled where they stand.
  const float scale = 12.0f;
  // With a scale of 12 the legs' lowest centre line comes to about 1.8 units above the floor at y
  // = 0.
  const D3DXVECTOR3 centre(0.0f, 16.0f, 0.0f);
  b.AddMaterial("mat.body", {0.35f, 0.95f, 0.6f}, 0.2f);
  b.AddMaterial("mat.eyes", {1.0f, 0.8f, 0.15f}, 1.0f);
  sceneMesh body = AlienBody();
  body.Displace([&](const D3DXVECTOR3& p) { return p * scale + centre; });
  b.AddMesh("body", "mat.body", body, true);
  sceneMesh eyes;
  const D3DXVECTOR3 eyeAt[3] = {{1.05f, 1.55f, 0.3f}, {1.05f, 1.55f, -0.3f}, {1.25f, 1.75f, 0.0f}};
  for (const D3DXVECTOR3& e : eyeAt)
    eyes.Append(sceneSphere(0.16f, 12, 16), [&](const D3DXVECTOR3& v) { return (v + e) * scale + centre; });
  b.AddMesh("eyes", "mat.eyes", eyes, true);

  // Dark, so the radial blur's bright pass leaves the floor alone and the cloud reads.
  c4eMaterialDesc& floor = b.AddMaterial("mat.floor", {0.3f, 0.35f, 0.35f});
  sceneDiffuseMap(floor, "floor_tiles.jpg");
  sceneSpecular(floor, {0.6f, 0.8f, 0.7f}, 0.5f, 0.3f);
  const c4eId floorId = b.AddMesh("floor", "mat.floor", sceneTerrain(600.0f, 24, [](float, float) { return 0.0f; }), false);
  b.Object(floorId).uvTiling = {12.0f, 12.0f};
  c4eMaterialDesc& pillar = b.AddMaterial("mat.pillar", {0.5f, 0.55f, 0.6f});
  sceneDiffuseMap(pillar, "hull_panels.jpg");
  sceneNormalMap(pillar, "hull_normals.png");
  sceneMesh pillars;
  for (int i = 0; i < 10; ++i) {
    // The height of 40 is half the box's 80, so the pillars stand on the floor.
    const D3DXVECTOR3 at = OnCircle(120.0f, 2.0f * kPi * static_cast<float>(i) / 10.0f, 40.0f);
    pillars.Append(sceneBox({8.0f, 80.0f, 8.0f}), [&](const D3DXVECTOR3& v) { return v + at; });
  }
  b.AddMesh("pillars", "mat.pillar", pillars, false);
  c4eMaterialDesc& egg = b.AddMaterial("mat.egg", {0.45f, 0.7f, 0.4f}, 0.15f);
  sceneSpecular(egg, {0.8f, 1.0f, 0.8f}, 0.8f, 0.2f);
  texRandom random(71u);
  sceneMesh eggs;
  for (int i = 0; i < 14; ++i) {
    // The legs reach 2.1 * 12 = 25.2 units from the middle, so the nearest egg centres, at 28, lie
    // beyond their tips.
    const D3DXVECTOR3 at = OnCircle(random.Range(28.0f, 55.0f), random.Range(0.0f, 2.0f * kPi), 0.0f);
    const float s = random.Range(2.0f, 3.5f);
    eggs.Append(sceneSphere(1.0f, 12, 20), [&](const D3DXVECTOR3& v) {
      // Adding 1 before scaling puts the sphere's lowest point on the floor. An egg is 2.8 times s
      // high, from 5.6 to 9.8 units.
      return D3DXVECTOR3(v.x * s, (v.y + 1.0f) * s * 1.4f, v.z * s) + at;
    });
  }
  b.AddMesh("eggs [fresnel] [wn]", "mat.egg", eggs, true);

  // The body's own object stays at the origin because its vertices are already moved, so the
  // lights need this empty to aim at the creature's middle.
  const c4eId look = b.AddEmpty("creature.centre");
  b.Object(look).position = centre;
  b.AddCamera("camera.circle", sceneSampleTrack(frames, [&](float t) {
    // Over 8 s the camera closes in from 78 to 66 units, rises from 22 to 31.6 and swings about
    // 100 degrees, staying between the eggs and the pillars. The aim is shifted forward and up,
    // towards the head.
    return sceneLookPose(OnCircle(78.0f - 1.5f * t, 0.6f + 0.22f * t, 22.0f + 1.2f * t), centre + D3DXVECTOR3(4.0f, 5.0f, 0.0f));
  }));
  b.AddLight("light.spot", eLightSpot, {0.8f, 1.0f, 0.9f}, 0.8f, 0.5f, {0.0f, 120.0f, 10.0f}, look, 0.6f);
  c4eLightDesc& glow = b.AddLight("light.glow", eLightPoint, {0.3f, 1.0f, 0.5f}, 0.7f, 0.5f, {0.0f, 3.0f, 0.0f}, look);
  glow.track = sceneSampleTrack(frames, [](float t) {
    scenePose p;
    p.position = OnCircle(30.0f, t * 0.8f, 4.0f);
    return p;
  });
  // Stands opposite the camera's starting angle, so at first it lights the creature from behind
  // and draws its outline.
  b.AddLight("light.rim", eLightPoint, {0.6f, 0.3f, 1.0f}, 0.5f, 0.5f, {-60.0f, 40.0f, -40.0f}, look);
  return b.Finish();
}
