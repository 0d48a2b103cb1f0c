#pragma once
// Building one scene description for the c4e writer: identifiers, materials with the
// meaning each block has in our scene shader, meshes, empties, cameras and lights, and
// transform tracks sampled from functions of time at the file's 25 frames per second.
//
// What the values the format leaves open mean to our scene shader:
// - light type 0 = point, 1 = directional (along light → target), 2 = spot (full cone of
//   `angle` radians, pointing at its target); value = intensity; value2 = extra specular
//   (highlights are scaled by 1 + value2);
// - block 1 = diffuse colour, glow strength (level) and diffuse map (map integer 1: the
//   map multiplies the colour, otherwise it is blended in by the map value); block 2 = specular colour, strength, roughness (value2, 0 = mirror-sharp);
//   block 3 = tangent-space normal map; block 4 = transparency (value 0 = opaque);
//   block 5 = specular map; block 6 = glow map and its strength; block 7 = environment
//   cube and how much it is reflected; block 8 = two-sided, texels whose red is below
//   one half cut away;
// - the environment colour is the ambient light and the colour of the fog; its value the
//   fog's density (0 = none).
#include <functional>
#include <string>

#include "assets/scenes/sceneMesh.h"
#include "c4e/c4eWriter.h"

// The block 1 map integer that makes the diffuse map multiply the colour.
inline constexpr int32_t kSceneMapMultiplies = 1;

// Key frames per second of every track (a key's time is frame × 40 ms).
inline constexpr int kSceneFramesPerSecond = 25;

enum sceneLightType : int32_t { eLightPoint = 0, eLightDirectional = 1, eLightSpot = 2 };

// One sampled transform: position, Euler rotation (radians, as the file stores it) and
// scale.
struct scenePose {
  D3DXVECTOR3 position;
  D3DXVECTOR3 rotation;
  D3DXVECTOR3 scale{1.0f, 1.0f, 1.0f};
};

// A linear track with one key for every frame 0 … frames, each from pose(frame / 25 s).
// Rotation angles are unwrapped so neighbouring keys never differ by a whole turn.
c4eTrackDesc sceneSampleTrack(int frames, const std::function<scenePose(float seconds)>& pose);

// The file rotation that turns a camera at `eye` to look at `at` (with `roll` radians).
D3DXVECTOR3 sceneLookRotation(const D3DXVECTOR3& eye, const D3DXVECTOR3& at, float roll = 0.0f);

// A pose looking from eye to at, for camera tracks.
scenePose sceneLookPose(const D3DXVECTOR3& eye, const D3DXVECTOR3& at, float roll = 0.0f);

// The frame count of a track that covers `seconds`.
int sceneFrames(float seconds);

class sceneBuilder {
public:
  // `idSpace` keeps identifiers of different scenes apart (it is their high word).
  sceneBuilder(const std::string& name, uint32_t idSpace);

  // A material with block 1 present (colour, level); everything else absent.
  c4eMaterialDesc& AddMaterial(const std::string& name, const D3DXVECTOR3& colour, float level = 0.0f);
  c4eMaterialDesc& Material(const std::string& name);

  // A mesh object; returns its identifier. Smooth meshes get per-vertex normals.
  c4eId AddMesh(const std::string& name, const std::string& material, const sceneMesh& mesh, bool smooth,
                c4eId parent = 0);
  // An object without geometry (a pivot, or the target of a light).
  c4eId AddEmpty(const std::string& name, c4eId parent = 0);
  c4ePolyObjectDesc& Object(c4eId id);
  // The description as built so far.
  const c4eSceneDesc& Scene() const { return m_scene; }
  // Every mesh added so far but the sky: the default include list of a light.
  std::vector<c4eId> MeshIds() const;

  c4eCameraDesc& AddCamera(const std::string& name, c4eTrackDesc track);
  // A light aimed at `target` (a polyobject of this scene). It lights every mesh but the
  // sky unless its include list is filled before Finish.
  c4eLightDesc& AddLight(const std::string& name, sceneLightType type, const D3DXVECTOR3& colour,
                         float intensity, float specular, const D3DXVECTOR3& position, c4eId target,
                         float coneRadians = 0.0f);

  void SetEnvironment(const D3DXVECTOR3& ambient, float value);

  // The finished description: empty include lists filled with every mesh but the sky,
  // and the object count set.
  c4eSceneDesc Finish();

private:
  c4eId NextId();

  c4eSceneDesc m_scene;
  uint32_t m_idSpace;
  uint32_t m_nextId = 1;
};

// The sky around a scene: a sphere of `radius` around the origin facing inwards, with the
// star map, lit by a light of its own at the centre ("light.sky", which lights only the
// sky). Adds the material "mat.sky", the mesh "sky" and the light's target.
inline constexpr const char* kSceneSkyName = "sky";
void sceneAddSky(sceneBuilder& b, float radius, float brightness);

// Material block helpers (see the conventions above).
void sceneDiffuseMap(c4eMaterialDesc& m, const std::string& map, float weight = 1.0f);
void sceneSpecular(c4eMaterialDesc& m, const D3DXVECTOR3& colour, float strength, float roughness);
void sceneNormalMap(c4eMaterialDesc& m, const std::string& map);
void sceneTransparency(c4eMaterialDesc& m, float transparency);
void sceneSpecularMap(c4eMaterialDesc& m, const std::string& map);
void sceneGlowMap(c4eMaterialDesc& m, const std::string& map, float strength);
void sceneEnvironmentCube(c4eMaterialDesc& m, float strength, const std::string& cube);
void sceneTwoSided(c4eMaterialDesc& m, const std::string& mask);
