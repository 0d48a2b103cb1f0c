// The scenes in space: the kaleidoscope's placeholder, the sun with its planets and the
// four-dimensional cube.
#include <array>
#include <cmath>

#include "assets/scenes/sceneBuilder.h"
#include "assets/scenes/sceneCatalogue.h"
#include "assets/textures/texNoise.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Angle 0 lies on +x and a quarter turn on +z, with height going straight into y: OnCircle(6, 0,
// 2) gives (6, 2, 0). The orbits, the belt and the shard rings here all share this convention.
D3DXVECTOR3 OnCircle(float radius, float angle, float height) {
  return {radius * std::cos(angle), height, radius * std::sin(angle)};
}

// A lumpy rock: an icosphere pushed in and out by noise, different for every seed.
sceneMesh Rock(float radius, uint32_t seed) {
  // The noise is sampled on the unit direction, not the position, so the lumps keep their
  // proportions whatever the radius. A bump of 0.5 leaves a vertex where it was (0.65 + 0.35 = 1);
  // lower values dent the rock and higher ones raise it.
  sceneMesh m = sceneIcosphere(radius, 1);
  m.Displace([&](const D3DXVECTOR3& p) {
    const D3DXVECTOR3 n = sceneNormalise(p);
    const float bump = texFbm3(n.x * 1.7f + static_cast<float>(seed), n.y * 1.7f, n.z * 1.7f, 3, seed);
    return p * (0.65f + 0.7f * bump);
  });
  return m;
}

}  // namespace

c4eSceneDesc sceneBuildKaleidoscope() {
  // Loaded with the others but never drawn: the first window draws full-screen shaders.
  sceneBuilder b("kaleidoscope", 1);
  const int frames = sceneFrames(kSceneShortSeconds);
  c4eMaterialDesc& prism = b.AddMaterial("mat.prism", {1.0f, 0.9f, 0.8f});
  sceneDiffuseMap(prism, "snail.jpg");
  const c4eId cube = b.AddMesh("prism", "mat.prism", sceneBox({2.0f, 2.0f, 2.0f}), false);
  b.Object(cube).track = sceneSampleTrack(frames, [](float t) {
    scenePose p;
    p.rotation = {t * 0.6f, t * 0.4f, 0.0f};
    return p;
  });
  b.AddCamera("camera", sceneSampleTrack(frames, [](float t) {
    // The eye keeps a constant distance of about 6.32 (the root of 36 + 4) from the cube at the
    // origin.
    return sceneLookPose(OnCircle(6.0f, t * 0.3f, 2.0f), {0.0f, 0.0f, 0.0f});
  }));
  b.AddLight("light_key", eLightPoint, {1.0f, 1.0f, 1.0f}, 1.0f, 0.5f, {3.0f, 4.0f, -5.0f}, cube);
  b.SetEnvironment({0.1f, 0.1f, 0.1f}, 0.0f);
  return b.Finish();
}

// Bodies are added first and lights last, because the lights need the ids of the meshes and of the
// empty they refer to. All motion is given as functions of t, sampled into tracks.
c4eSceneDesc sceneBuildSun() {
  sceneBuilder b("sun", 2);
  // Each track of the scene is sampled with this same count, so they cover the same span.
  const int frames = sceneFrames(kSceneShortSeconds);
  b.SetEnvironment({0.02f, 0.02f, 0.04f}, 0.0f);
  sceneAddSky(b, 3000.0f, 1.4f);

  // The camera circles outside the asteroid belt, low over its plane, and lets the sun
  // drift across the frame; planets are timed to pass between it and the sun.
  auto cameraAngle = [](float t) { return -0.9f + 0.16f * t; };
  // The radius shrinks by 4 per unit of t while the belt's rocks are centred as far out as 118, so
  // the eye stays outside that radius only until t = 14.25. At t = 10 it is at radius 135 and
  // height 7.
  auto cameraEye = [&](float t) { return OnCircle(175.0f - 4.0f * t, cameraAngle(t), 12.0f - 0.5f * t); };

  // The sun glows through its flare tag (its lit colour goes into the glow) plus a little
  // of its surface map. The god rays gather the glow target some twenty-fold along each
  // ray, so the sun is kept dim there: the rays make it blaze.
  c4eMaterialDesc& sun = b.AddMaterial("mat.sun", {1.0f, 0.85f, 0.55f}, 0.0f);
  sceneDiffuseMap(sun, "sun_surface.jpg");
  sceneGlowMap(sun, "sun_surface.jpg", 0.2f);
  const c4eId sunId = b.AddMesh("sun [flare] [wn]", "mat.sun", sceneSphere(30.0f, 32, 64), true);
  b.Object(sunId).track = sceneSampleTrack(frames, [](float t) {
    scenePose p;
    p.rotation = {t * 0.05f, 0.0f, 0.0f};
    return p;
  });
  // The light at the origin gets this empty as its target. It is placed well away from the origin
  // because a target at the light's own position would leave no direction between them.
  const c4eId below = b.AddEmpty("sun.target");
  b.Object(below).position = {0.0f, -100.0f, 0.0f};

  // Each material reference is filled in before the next AddMaterial call, so nothing here depends
  // on a reference staying valid while the builder grows. The lights below follow the same
  // pattern.
  c4eMaterialDesc& gas = b.AddMaterial("mat.gas", {1.0f, 1.0f, 1.0f});
  sceneDiffuseMap(gas, "planet_gas.jpg");
  sceneSpecular(gas, {0.6f, 0.7f, 0.8f}, 0.4f, 0.5f);
  c4eMaterialDesc& ring = b.AddMaterial("mat.ring", {0.9f, 0.8f, 0.65f});
  sceneDiffuseMap(ring, "planet_gas.jpg", 0.5f);
  sceneTransparency(ring, 0.45f);
  // The pivot carries only the orbit. Body, ring and moon hang from it side by side, so the body's
  // spin doesn't turn the ring or drag the moon round.
  const c4eId gasPivot = b.AddEmpty("planet.gas");
  b.Object(gasPivot).track = sceneSampleTrack(frames, [&](float t) {
    scenePose p;
    // The angle is the camera's own plus an offset that is zero at t = 4, which puts the planet
    // exactly between the eye and the sun then. At t = 0 it is still 1 radian behind. A change to
    // cameraAngle keeps this timing.
    p.position = OnCircle(85.0f, cameraAngle(t) + 0.25f * (t - 4.0f), 1.0f);
    return p;
  });
  const c4eId gasBody = b.AddMesh("planet.gas.body", "mat.gas", sceneSphere(10.0f, 24, 48), true, gasPivot);
  b.Object(gasBody).track = sceneSampleTrack(frames, [](float t) {
    scenePose p;
    p.rotation = {t * 0.4f, 0.0f, 0.0f};
    return p;
  });
  const c4eId ringId = b.AddMesh("planet.gas.ring", "mat.ring", sceneTorus(17.0f, 3.0f, 64, 8), true, gasPivot);
  b.Object(ringId).rotation = {0.0f, 0.0f, 0.4f};
  // Squashing y turns the tube into a thin disc: 3 units along y become 0.24.
  b.Object(ringId).scale = {1.0f, 0.08f, 1.0f};

  c4eMaterialDesc& rock = b.AddMaterial("mat.rock", {0.85f, 0.8f, 0.75f});
  sceneDiffuseMap(rock, "planet_rock.jpg");
  sceneSpecular(rock, {0.3f, 0.3f, 0.3f}, 0.2f, 0.8f);
  const c4eId moon = b.AddMesh("planet.gas.moon", "mat.rock", sceneSphere(2.2f, 16, 32), true, gasPivot);
  b.Object(moon).track = sceneSampleTrack(frames, [](float t) {
    scenePose p;
    // The orbit is relative to the pivot. With a radius of 2.2 the moon reaches in to 21.8, just
    // clear of the ring's outer edge at 17 + 3 = 20.
    p.position = OnCircle(24.0f, 1.5f + t * 0.5f, 3.0f);
    p.rotation = {t * 0.3f, 0.0f, 0.0f};
    return p;
  });
  const c4eId rocky = b.AddMesh("planet.rock", "mat.rock", sceneSphere(5.0f, 24, 48), true);
  b.Object(rocky).track = sceneSampleTrack(frames, [&](float t) {
    scenePose p;
    // The same timing as the gas planet, with the crossing at t = 9.5, so the two planets pass in
    // front of the sun one after the other.
    p.position = OnCircle(60.0f, cameraAngle(t) + 0.3f * (t - 9.5f), 3.0f);
    p.rotation = {t * 0.2f, 0.0f, 0.0f};
    return p;
  });

  c4eMaterialDesc& ice = b.AddMaterial("mat.ice", {0.7f, 0.85f, 1.0f});
  sceneSpecular(ice, {1.0f, 1.0f, 1.0f}, 0.9f, 0.15f);
  sceneEnvironmentCube(ice, 0.35f, "sky.dds");
  const c4eId icy = b.AddMesh("planet.ice", "mat.ice", sceneIcosphere(3.5f, 3), true);
  b.Object(icy).track = sceneSampleTrack(frames, [](float t) {
    scenePose p;
    // This orbit ignores the camera angle. Its radius of 42 less the planet's 3.5 leaves 38.5,
    // outside the sun's 30.
    p.position = OnCircle(42.0f, 0.8f + 0.5f * t, 4.0f * std::sin(t * 0.5f));
    return p;
  });

  // The belt: two merged rock clouds on a slowly turning pivot.
  c4eMaterialDesc& asteroid = b.AddMaterial("mat.asteroid", {0.6f, 0.55f, 0.5f});
  sceneDiffuseMap(asteroid, "planet_rock.jpg");
  const c4eId belt = b.AddEmpty("belt");
  b.Object(belt).track = sceneSampleTrack(frames, [](float t) {
    scenePose p;
    p.rotation = {t * 0.04f, 0.0f, 0.0f};
    return p;
  });
  // The fixed seed repeats the same sequence of draws. Each statement below makes a single draw,
  // so their order is defined; adding, removing or moving one changes all the rocks after it.
  texRandom random(99u);
  // Both parts draw from the one generator, so the second cloud continues the sequence rather than
  // repeating the first.
  for (int part = 0; part < 2; ++part) {
    sceneMesh rocks;
    for (int i = 0; i < 110; ++i) {
      const float angle = random.Range(0.0f, 2.0f * kPi);
      const float radius = random.Range(95.0f, 118.0f);
      const D3DXVECTOR3 at = OnCircle(radius, angle, random.Range(-7.0f, 7.0f));
      // Squaring the draw favours small rocks: 0.5 gives 1.15, not the 1.7 a linear spread would
      // give.
      const float size = 0.6f + 2.2f * std::pow(random.Float(), 2.0f);
      const float spin = random.Range(0.0f, 2.0f * kPi);
      // The remainder keeps the seed below 997. Rock adds it to a noise coordinate as a float,
      // where a huge value would swallow the fraction that tells one vertex from another. The spin
      // about y is applied before the offset, so it turns the rock in place instead of moving it
      // round the belt.
      rocks.Append(Rock(size, random.Next() % 997u), [&](const D3DXVECTOR3& v) {
        const float c = std::cos(spin), s = std::sin(spin);
        return D3DXVECTOR3(v.x * c - v.z * s, v.y, v.x * s + v.z * c) + at;
      });
    }
    b.AddMesh(part == 0 ? "belt.rocks.a" : "belt.rocks.b", "mat.asteroid", rocks, false, belt);
  }

  b.AddCamera("camera.flight", sceneSampleTrack(frames, [&](float t) {
    const float a = cameraAngle(t);
    // The tangent of the camera's circle, at right angles to its horizontal line to the sun.
    // Sliding the look point along it by up to 40 moves the sun sideways in the frame; the offset
    // is zero near t = 2.67, when the sun is centred horizontally.
    const D3DXVECTOR3 side(-std::sin(a), 0.0f, std::cos(a));
    return sceneLookPose(cameraEye(t), side * (40.0f * std::sin(0.45f * t - 1.2f)) + D3DXVECTOR3(0.0f, 2.0f, 0.0f));
  }));
  // The light at the sun's centre lights the bodies around it (not the sun, which it sits
  // inside); the sun's own face is lit by a light along the camera's view of it, so it is
  // bright where it faces the camera and darkens towards the limb.
  c4eLightDesc& sunLight =
      b.AddLight("light_sun", eLightPoint, {1.0f, 0.92f, 0.8f}, 2.5f, 0.5f, {0.0f, 0.0f, 0.0f}, below);
  // MeshIds must be read after the last AddMesh: a body added further down would be missing from
  // this light's list.
  for (c4eId id : b.MeshIds())
    if (id != sunId) sunLight.includeIds.push_back(id);
  c4eLightDesc& face = b.AddLight("light_sunface", eLightDirectional, {1.0f, 0.9f, 0.7f}, 0.25f, 0.0f, cameraEye(0.0f), sunId);
  // The track starts at the position given to AddLight and follows the eye from there, so the lit
  // side of the sun keeps facing the viewer.
  face.track = sceneSampleTrack(frames, [&](float t) {
    scenePose p;
    p.position = cameraEye(t);
    return p;
  });
  face.includeIds = {sunId};
  b.AddLight("light_fill", eLightDirectional, {0.25f, 0.3f, 0.5f}, 0.4f, 0.2f, {300.0f, 200.0f, -300.0f}, below);
  return b.Finish();
}

namespace {

// The tesseract: its 16 corners (±1)^4, the 32 edges between corners that differ in one
// coordinate and the 24 squares where two coordinates are fixed.
struct Tesseract {
  // Bit k of a corner's index gives the sign of coordinate k, so corner 5 (binary 0101) is (1, -1,
  // 1, -1). Edges and squares are found by setting bits in the index.
  std::array<std::array<float, 4>, 16> corners;
  std::vector<std::array<int, 2>> edges;
  std::vector<std::array<int, 4>> squares;

  Tesseract() {
    for (int i = 0; i < 16; ++i)
      for (int k = 0; k < 4; ++k) corners[static_cast<size_t>(i)][static_cast<size_t>(k)] = (i >> k) & 1 ? 1.0f : -1.0f;
    // An edge is recorded only from the end whose bit k is clear, so it appears once: corner 5
    // with k = 1 gives {5, 7}, and corner 7 adds nothing for that k.
    for (int i = 0; i < 16; ++i)
      for (int k = 0; k < 4; ++k)
        if (!((i >> k) & 1)) edges.push_back({i, i | (1 << k)});
    for (int a = 0; a < 4; ++a)
      for (int b = a + 1; b < 4; ++b)
        for (int rest = 0; rest < 16; ++rest) {
          // Skipping indices with bit a or b set leaves four starting corners for each of the six
          // axis pairs, hence 24 squares without duplicates.
          if ((rest >> a) & 1 || (rest >> b) & 1) continue;
          // The corners go round the rim, not across it: a = 0, b = 1, rest = 4 gives 4, 5, 7, 6.
          // The triangles built from them rely on this order.
          squares.push_back({rest, rest | (1 << a), rest | (1 << a) | (1 << b), rest | (1 << b)});
        }
  }

  // The corners turned in four dimensions at time t and projected into 3D; `depth` gets the
  // perspective factor of each corner (nearer in w = larger).
  std::array<D3DXVECTOR3, 16> Project(float t, std::array<float, 16>& depth) const {
    std::array<D3DXVECTOR3, 16> out;
    const float xw = 0.9f * t, yw = 0.55f * t, zw = 0.35f * t, xy = 0.2f * t;
    for (size_t i = 0; i < 16; ++i) {
      float x = corners[i][0], y = corners[i][1], z = corners[i][2], w = corners[i][3];
      auto turn = [](float& a, float& b, float angle) {
        const float c = std::cos(angle), s = std::sin(angle);
        // Both results are computed before either is stored, since each needs the old a and b.
        const float na = a * c - b * s, nb = a * s + b * c;
        a = na;
        b = nb;
      };
      // The turns work on the same four values one after another and rotations in different planes
      // don't commute, so swapping these lines changes the motion.
      turn(x, w, xw);
      turn(y, w, yw);
      turn(z, w, zw);
      turn(x, y, xy);
      // A corner is 2 from the centre in four dimensions, so w stays within ±2 and the divisor
      // between 1.4 and 5.4, never zero. At t = 0, w = 1 gives about 1.08 and w = -1 about 0.59,
      // the familiar cube inside a cube.
      const float k = 2.6f / (3.4f - w);
      depth[i] = k;
      out[i] = D3DXVECTOR3(x, y, z) * (k * 1.7f);
    }
    return out;
  }
};

// The edges as square tubes: 8 corners per edge, in an order every frame shares.
std::vector<D3DXVECTOR3> EdgeTubes(const Tesseract& shape, const std::array<D3DXVECTOR3, 16>& p,
                                   const std::array<float, 16>& depth) {
  // Edge e owns entries 8e to 8e + 7, the first four round its start and the last four round its
  // end. The triangle indices and the morph frames both depend on this layout.
  std::vector<D3DXVECTOR3> out;
  // Crossing each edge with one fixed direction gives its tube a sideways axis. The direction must
  // not be parallel to an edge, as the cross product would then be zero; at t = 0 the edges run
  // along the axes or the cube's diagonals, and this is neither.
  const D3DXVECTOR3 reference = sceneNormalise({0.31f, 0.87f, 0.38f});
  for (const auto& e : shape.edges) {
    const D3DXVECTOR3 a = p[static_cast<size_t>(e[0])], b = p[static_cast<size_t>(e[1])];
    const D3DXVECTOR3 dir = sceneNormalise(b - a);
    const D3DXVECTOR3 u = sceneNormalise(sceneCross(dir, reference));
    const D3DXVECTOR3 v = sceneNormalise(sceneCross(dir, u));
    // Each end takes its own corner's perspective factor, so a tube tapers towards the end that is
    // farther in w.
    const float wa = 0.035f * depth[static_cast<size_t>(e[0])], wb = 0.035f * depth[static_cast<size_t>(e[1])];
    // The sign pairs walk round the square, so k and (k + 1) % 4 are always neighbours; the side
    // walls are built on that.
    const float su[4] = {1, -1, -1, 1}, sv[4] = {1, 1, -1, -1};
    for (int k = 0; k < 4; ++k) out.push_back(a + u * (su[k] * wa) + v * (sv[k] * wa));
    for (int k = 0; k < 4; ++k) out.push_back(b + u * (su[k] * wb) + v * (sv[k] * wb));
  }
  return out;
}

}  // namespace

// Triangles are built once from the shape at t = 0, then each morph frame supplies only new
// positions for the same vertices. Vertex order and count must therefore match between the two
// steps.
c4eSceneDesc sceneBuildHypercube() {
  sceneBuilder b("hypercube", 3);
  const int frames = sceneFrames(kSceneShortSeconds);
  b.SetEnvironment({0.03f, 0.03f, 0.06f}, 0.0f);
  sceneAddSky(b, 500.0f, 1.0f);
  const Tesseract shape;

  c4eMaterialDesc& edges = b.AddMaterial("mat.edges", {0.6f, 0.85f, 1.0f}, 1.0f);
  sceneSpecular(edges, {1.0f, 1.0f, 1.0f}, 1.0f, 0.1f);
  c4eMaterialDesc& cells = b.AddMaterial("mat.cells", {0.35f, 0.55f, 1.0f}, 0.1f);
  sceneSpecular(cells, {1.0f, 1.0f, 1.0f}, 1.0f, 0.1f);
  sceneTransparency(cells, 0.6f);
  sceneEnvironmentCube(cells, 0.8f, "sky.dds");

  // Topology from the first frame; the morph frames move the same corners.
  std::array<float, 16> depth{};
  // Project also fills depth, which EdgeTubes needs for the widths, so it has to run first, here
  // and in the morph loop.
  const std::array<D3DXVECTOR3, 16> first = shape.Project(0.0f, depth);
  sceneMesh tubes;
  tubes.vertices = EdgeTubes(shape, first, depth);
  for (size_t e = 0; e < shape.edges.size(); ++e) {
    const int32_t base = static_cast<int32_t>(e * 8);
    const D3DXVECTOR3 a = first[static_cast<size_t>(shape.edges[e][0])], bb = first[static_cast<size_t>(shape.edges[e][1])];
    const D3DXVECTOR3 mid = (a + bb) * 0.5f, dir = bb - a;
    for (int k = 0; k < 4; ++k) {
      // p is the ring at the edge's start and q the one at its end. For e = 2 and k = 3 the base
      // is 16 and the wall uses 19, 16, 23 and 20.
      const int32_t p0 = base + k, p1 = base + (k + 1) % 4, q0 = base + 4 + k, q1 = base + 4 + (k + 1) % 4;
      // The midpoint of the wall's diagonal less the midpoint of the edge points away from the
      // tube's axis, which tells AddFacing which side is outside.
      const D3DXVECTOR3 side = (tubes.vertices[static_cast<size_t>(p0)] + tubes.vertices[static_cast<size_t>(q1)]) * 0.5f - mid;
      tubes.AddFacing(p0, p1, q0, {0, 0}, {1, 0}, {0, 1}, side);
      tubes.AddFacing(p1, q1, q0, {1, 0}, {1, 1}, {0, 1}, side);
    }
    tubes.AddFacing(base, base + 1, base + 2, {0, 0}, {1, 0}, {1, 1}, -dir);
    tubes.AddFacing(base, base + 2, base + 3, {0, 0}, {1, 1}, {0, 1}, -dir);
    tubes.AddFacing(base + 4, base + 5, base + 6, {0, 0}, {1, 0}, {1, 1}, dir);
    tubes.AddFacing(base + 4, base + 6, base + 7, {0, 0}, {1, 1}, {0, 1}, dir);
  }
  sceneMesh squares;
  // All squares share the 16 projected corners, so a morph frame for them needs just 16 positions.
  squares.vertices.assign(first.begin(), first.end());
  for (const auto& s : shape.squares) {
    // Both windings: the cells are seen from either side through each other.
    squares.AddTriangle(s[0], s[1], s[2], {0, 0}, {1, 0}, {1, 1});
    squares.AddTriangle(s[0], s[2], s[3], {0, 0}, {1, 1}, {0, 1});
    squares.AddTriangle(s[0], s[2], s[1], {0, 0}, {1, 1}, {1, 0});
    squares.AddTriangle(s[0], s[3], s[2], {0, 0}, {0, 1}, {1, 1});
  }
  const c4eId edgeId = b.AddMesh("hyper.edges [flare]", "mat.edges", tubes, false);
  const c4eId cellId = b.AddMesh("hyper.cells [fresnel]", "mat.cells", squares, false);
  b.Object(edgeId).hasMorph = 1;
  b.Object(cellId).hasMorph = 1;
  // The bound is inclusive, giving frames + 1 morph frames. Frame 0 repeats the pose the triangles
  // were built from.
  for (int f = 0; f <= frames; ++f) {
    const float t = static_cast<float>(f) / static_cast<float>(kSceneFramesPerSecond);
    const std::array<D3DXVECTOR3, 16> p = shape.Project(t, depth);
    c4eMorphFrameDesc tubeFrame, cellFrame;
    tubeFrame.frame = cellFrame.frame = f;
    tubeFrame.positions = EdgeTubes(shape, p, depth);
    cellFrame.positions.assign(p.begin(), p.end());
    b.Object(edgeId).morphFrames.push_back(std::move(tubeFrame));
    b.Object(cellId).morphFrames.push_back(std::move(cellFrame));
  }

  c4eMaterialDesc& chrome = b.AddMaterial("mat.chrome", {0.9f, 0.92f, 1.0f});
  sceneSpecular(chrome, {1.0f, 1.0f, 1.0f}, 1.0f, 0.05f);
  sceneEnvironmentCube(chrome, 1.0f, "sky.dds");
  const c4eId core = b.AddMesh("core [fresnel]", "mat.chrome", sceneSphere(0.8f, 24, 48), true);
  b.Object(core).track = sceneSampleTrack(frames, [](float t) {
    scenePose p;
    p.rotation = {t * 1.3f, t * 0.4f, 0.0f};
    // The core's radius of 0.8 swings between 0.68 and 0.92.
    const float pulse = 1.0f + 0.15f * std::sin(t * kPi * 2.5f);  // 150 bpm: a pulse every beat
    p.scale = {pulse, pulse, pulse};
    return p;
  });

  // Shards on two counter-turning rings: fast parallax for the motion blur.
  const c4eId ringA = b.AddEmpty("shards.pivot.a");
  const c4eId ringB = b.AddEmpty("shards.pivot.b");
  // The vertices are placed around the origin of their pivot, so turning the pivot carries them
  // round in orbit. The opposite signs of t in the two tracks make the rings run against each
  // other.
  b.Object(ringA).track = sceneSampleTrack(frames, [](float t) {
    scenePose p;
    p.rotation = {t * 1.2f, 0.3f, 0.0f};
    return p;
  });
  b.Object(ringB).track = sceneSampleTrack(frames, [](float t) {
    scenePose p;
    p.rotation = {-t * 0.9f, -0.5f, 0.2f};
    return p;
  });
  b.AddMaterial("mat.glowbits", {0.5f, 0.8f, 1.0f}, 1.0f);
  texRandom random(7u);
  sceneMesh shards, sparks;
  for (int i = 0; i < 28; ++i) {
    // Angles are evenly spaced and only radius, height and size are random, so the ring has no
    // large gaps.
    const float a = 2.0f * kPi * static_cast<float>(i) / 28.0f;
    const D3DXVECTOR3 at = OnCircle(random.Range(6.0f, 8.5f), a, random.Range(-0.8f, 0.8f));
    const float s = random.Range(0.15f, 0.45f);
    shards.Append(sceneBox({s, s * 2.0f, s}), [&](const D3DXVECTOR3& v) { return v + at; });
  }
  for (int i = 0; i < 40; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / 40.0f;
    const D3DXVECTOR3 at = OnCircle(random.Range(4.5f, 5.5f), a, random.Range(-0.3f, 0.3f));
    sparks.Append(sceneIcosphere(0.06f, 0), [&](const D3DXVECTOR3& v) { return v + at; });
  }
  b.AddMesh("shards", "mat.chrome", shards, false, ringA);
  b.AddMesh("sparks [flare]", "mat.glowbits", sparks, false, ringB);

  const c4eId aim = b.AddEmpty("light.target");
  b.AddCamera("camera.orbit", sceneSampleTrack(frames, [](float t) {
    // The radius runs between 6 and 9, overlapping the shards' 6 to 8.5, so they can pass close to
    // the eye.
    const float radius = 7.5f + 1.5f * std::sin(0.7f * t);
    return sceneLookPose(OnCircle(radius, 0.75f * t, 2.5f * std::sin(0.5f * t)), {0.0f, 0.0f, 0.0f},
                         0.25f * std::sin(0.4f * t));
  }));
  c4eLightDesc& blue = b.AddLight("light.blue", eLightPoint, {0.3f, 0.6f, 1.0f}, 1.6f, 0.5f, {5.0f, 4.0f, -6.0f}, aim);
  blue.track = sceneSampleTrack(frames, [](float t) {
    scenePose p;
    p.position = OnCircle(7.0f, t * 1.1f, 4.0f);
    return p;
  });
  c4eLightDesc& magenta =
      b.AddLight("light.magenta", eLightPoint, {1.0f, 0.3f, 0.8f}, 1.2f, 0.5f, {-5.0f, -3.0f, 6.0f}, aim);
  magenta.track = sceneSampleTrack(frames, [](float t) {
    scenePose p;
    // Starting half a turn away puts this light opposite the blue one. Blue turns faster by 0.3
    // per unit of t and draws level in angle near t = 10.5, though the two stay 7 apart in height.
    p.position = OnCircle(7.0f, kPi + t * 0.8f, -3.0f);
    return p;
  });
  b.AddLight("light.top", eLightSpot, {1.0f, 1.0f, 1.0f}, 1.5f, 0.5f, {0.0f, 12.0f, 0.0f}, core, 0.7f);
  return b.Finish();
}
