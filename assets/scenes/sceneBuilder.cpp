/*
 * Collects materials, meshes, empties, cameras and lights into a scene description, numbering the
 * objects from a shared counter and refusing a mesh whose material, or a light whose target, is
 * not there yet. Because these checks run while adding, materials come before their meshes and
 * targets before their lights. Finish comes last, since it hands the meshes known by then to
 * lights that chose none. The free functions sample motion into key tracks, turn a view direction
 * into stored angles, fill single material blocks and build a sky out of the same builder calls.
 */
#include "assets/scenes/sceneBuilder.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace {

constexpr float kTwoPi = 6.28318530717959f;

float Unwrap(float value, float previous) {
  while (value - previous > kTwoPi * 0.5f) value -= kTwoPi;
  while (value - previous < -kTwoPi * 0.5f) value += kTwoPi;
  return value;
}

}  // namespace

c4eTrackDesc sceneSampleTrack(int frames, const std::function<scenePose(float)>& pose) {
  c4eTrackDesc track;
  track.present = 1;
  // The end is included, so 340 frames give 341 keys and the last one is sampled at exactly 13.6
  // s.
  for (int f = 0; f <= frames; ++f) {
    const scenePose p = pose(static_cast<float>(f) / static_cast<float>(kSceneFramesPerSecond));
    c4eKeyDesc key;
    key.frame = f;
    key.interpolation = eInterpolationLinear;
    key.position = p.position;
    key.rotation = p.rotation;
    key.scale = p.scale;
    // Each key is compared with the already unwrapped one before it, so a steady spin keeps
    // growing past a full turn. Without this, linear interpolation would whirl backwards wherever
    // atan2 jumps from +pi to -pi. The first key has no predecessor and keeps its angles as given.
    if (!track.keys.empty()) {
      const D3DXVECTOR3& last = track.keys.back().rotation;
      key.rotation = {Unwrap(key.rotation.x, last.x), Unwrap(key.rotation.y, last.y), Unwrap(key.rotation.z, last.z)};
    }
    track.keys.push_back(key);
  }
  return track;
}

D3DXVECTOR3 sceneLookRotation(const D3DXVECTOR3& eye, const D3DXVECTOR3& at, float roll) {
  // The node's orientation is yaw = −x, pitch = −y, roll = −z, and it turns +z into
  // (cos pitch · sin yaw, −sin pitch, cos pitch · cos yaw).
  const D3DXVECTOR3 d = sceneNormalise(at - eye);
  // x goes first because yaw 0 faces +z. Looking along +x gives yaw = pi/2, which is returned as
  // -pi/2.
  const float yaw = std::atan2(d.x, d.z);
  // Rounding can leave a unit vector's y slightly beyond 1, where asin gives NaN, hence the clamp.
  const float pitch = std::asin(std::max(-1.0f, std::min(1.0f, -d.y)));
  return {-yaw, -pitch, -roll};
}

scenePose sceneLookPose(const D3DXVECTOR3& eye, const D3DXVECTOR3& at, float roll) {
  scenePose p;
  p.position = eye;
  p.rotation = sceneLookRotation(eye, at, roll);
  return p;
}

// Rounds up so the track is not shorter than asked: 8 s gives 200 frames, 1.01 s gives 25.25 and
// so 26.
int sceneFrames(float seconds) {
  return static_cast<int>(std::ceil(seconds * static_cast<float>(kSceneFramesPerSecond)));
}

sceneBuilder::sceneBuilder(const std::string& name, uint32_t idSpace) : m_idSpace(idSpace) { m_scene.name = name; }

c4eId sceneBuilder::NextId() { return c4eMakeId(m_nextId++, m_idSpace); }

// The reference points into the scene's growing list, so finish setting up one material before
// adding the next, or fetch it again by name through Material.
c4eMaterialDesc& sceneBuilder::AddMaterial(const std::string& name, const D3DXVECTOR3& colour, float level) {
  c4eMaterialDesc m;
  m.index = static_cast<int32_t>(m_scene.materials.size());
  m.name = name;
  m.block1.present = 1;
  m.block1.colour = colour;
  m.block1.level = level;
  m_scene.materials.push_back(m);
  return m_scene.materials.back();
}

// Names are not checked for duplicates when added; the first match wins here.
c4eMaterialDesc& sceneBuilder::Material(const std::string& name) {
  for (c4eMaterialDesc& m : m_scene.materials)
    if (m.name == name) return m;
  throw std::logic_error("scene " + m_scene.name + " has no material " + name);
}

c4eId sceneBuilder::AddMesh(const std::string& name, const std::string& material, const sceneMesh& mesh, bool smooth,
                            c4eId parent) {
  Material(material);  // a mesh always names a material of its scene
  c4ePolyObjectDesc o;
  o.index = static_cast<int32_t>(m_scene.polyobjects.size());
  o.name = name;
  o.id = NextId();
  o.parentId = parent;
  o.materialName = material;
  o.smooth = smooth ? 1 : 0;
  o.vertices = mesh.vertices;
  o.triangles = mesh.triangles;
  o.triangleUVs = mesh.uvs;
  m_scene.polyobjects.push_back(std::move(o));
  return m_scene.polyobjects.back().id;
}

c4eId sceneBuilder::AddEmpty(const std::string& name, c4eId parent) {
  c4ePolyObjectDesc o;
  o.index = static_cast<int32_t>(m_scene.polyobjects.size());
  o.name = name;
  o.noGeometry = 1;
  o.id = NextId();
  o.parentId = parent;
  m_scene.polyobjects.push_back(std::move(o));
  return m_scene.polyobjects.back().id;
}

// Finds polyobjects only, so the id of a camera or light throws. Like the material references, the
// result should not be held across another AddMesh or AddEmpty.
c4ePolyObjectDesc& sceneBuilder::Object(c4eId id) {
  for (c4ePolyObjectDesc& o : m_scene.polyobjects)
    if (o.id == id) return o;
  throw std::logic_error("scene " + m_scene.name + " has no object with this id");
}

c4eCameraDesc& sceneBuilder::AddCamera(const std::string& name, c4eTrackDesc track) {
  c4eCameraDesc c;
  c.index = static_cast<int32_t>(m_scene.cameras.size());
  c.name = name;
  c.id = NextId();
  // The resting pose repeats the first key, so the camera stands in the same place with or without
  // its track. This must be read before the track is moved away below; an empty track leaves the
  // default pose.
  if (!track.keys.empty()) {
    c.position = track.keys.front().position;
    c.rotation = track.keys.front().rotation;
  }
  c.track = std::move(track);
  m_scene.cameras.push_back(std::move(c));
  return m_scene.cameras.back();
}

c4eLightDesc& sceneBuilder::AddLight(const std::string& name, sceneLightType type, const D3DXVECTOR3& colour,
                                     float intensity, float specular, const D3DXVECTOR3& position, c4eId target,
                                     float coneRadians) {
  Object(target);  // the animation step looks the target up every frame
  c4eLightDesc l;
  l.index = static_cast<int32_t>(m_scene.lights.size());
  l.name = name;
  l.id = NextId();
  l.targetId = target;
  l.type = type;
  l.colour = colour;
  l.value = intensity;
  l.value2 = specular;
  l.angle = coneRadians;
  l.position = position;
  m_scene.lights.push_back(std::move(l));
  return m_scene.lights.back();
}

void sceneBuilder::SetEnvironment(const D3DXVECTOR3& ambient, float value) {
  m_scene.environment.colour = ambient;
  m_scene.environment.value = value;
}

std::vector<c4eId> sceneBuilder::MeshIds() const {
  std::vector<c4eId> meshes;
  for (const c4ePolyObjectDesc& o : m_scene.polyobjects)
    if (o.noGeometry == 0 && o.name != kSceneSkyName) meshes.push_back(o.id);
  return meshes;
}

// A list that is still empty counts as "not chosen", so a light cannot ask to light nothing. The
// builder keeps the filled lists: meshes added after a first call would not reach those lights in
// a second one.
c4eSceneDesc sceneBuilder::Finish() {
  const std::vector<c4eId> meshes = MeshIds();
  for (c4eLightDesc& l : m_scene.lights)
    if (l.includeIds.empty()) l.includeIds = meshes;
  m_scene.objectCount = static_cast<int32_t>(m_scene.polyobjects.size() + m_scene.cameras.size() + m_scene.lights.size());
  return m_scene;
}

// Block 1 is not marked present here because AddMaterial has done so already. The multiply mode is
// fixed, and in that mode the shader does not use the weight for blending.
void sceneDiffuseMap(c4eMaterialDesc& m, const std::string& map, float weight) {
  m.block1.hasMap = 1;
  m.block1.mapName = map;
  m.block1.mapInteger = kSceneMapMultiplies;
  m.block1.mapValue = weight;
}

void sceneSpecular(c4eMaterialDesc& m, const D3DXVECTOR3& colour, float strength, float roughness) {
  m.block2.present = 1;
  m.block2.colour = colour;
  m.block2.value = strength;
  m.block2.value2 = roughness;
}

void sceneNormalMap(c4eMaterialDesc& m, const std::string& map) {
  m.block3.present = 1;
  m.block3.mapName = map;
}

void sceneTransparency(c4eMaterialDesc& m, float transparency) {
  m.block4.present = 1;
  m.block4.value = transparency;
}

void sceneSpecularMap(c4eMaterialDesc& m, const std::string& map) {
  m.block5.present = 1;
  m.block5.mapName = map;
}

void sceneGlowMap(c4eMaterialDesc& m, const std::string& map, float strength) {
  m.block6.present = 1;
  m.block6.value = strength;
  m.block6.mapName = map;
}

void sceneEnvironmentCube(c4eMaterialDesc& m, float strength, const std::string& cube) {
  m.block7.present = 1;
  m.block7.value = strength;
  m.block7.mapName = cube;
}

void sceneTwoSided(c4eMaterialDesc& m, const std::string& mask) {
  m.block8.present = 1;
  m.block8.mapName = mask;
}

void sceneAddSky(sceneBuilder& b, float radius, float brightness) {
  b.AddMaterial("mat.sky", {1.0f, 1.0f, 1.0f}, 0.0f);
  sceneDiffuseMap(b.Material("mat.sky"), "stars.jpg");
  sceneMesh sphere = sceneSphere(radius, 16, 32);
  // Exchanging two corners turns (a, b, c) into (a, c, b), which reverses the winding. The texture
  // coordinates are stored per corner of the triangle, so they have to be exchanged the same way
  // or the star map would be torn.
  for (size_t t = 0; t < sphere.triangles.size(); ++t) {  // seen from inside
    std::swap(sphere.triangles[t][1], sphere.triangles[t][2]);
    c4eFaceUV& uv = sphere.uvs[t];
    std::swap(uv.u1, uv.u2);
    std::swap(uv.v1, uv.v2);
  }
  const c4eId sky = b.AddMesh(kSceneSkyName, "mat.sky", sphere, true);
  // The light shines from a point and needs no direction, but AddLight insists on an existing
  // target object.
  const c4eId below = b.AddEmpty("sky.target");
  b.Object(below).position = {0.0f, -1.0f, 0.0f};
  c4eLightDesc& light = b.AddLight("light.sky", eLightPoint, {1.0f, 1.0f, 1.0f}, brightness, 0.0f,
                                   {0.0f, 0.0f, 0.0f}, below);
  // Setting the list here keeps Finish from replacing it with the ordinary meshes, which in turn
  // leave the sky out.
  light.includeIds = {sky};
}
