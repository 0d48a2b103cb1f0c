#pragma once
// The scene file writer: the inverse of the reader. A c4eSceneDesc holds every field the
// reader reads, in the file's terms (names as bytes, angles in radians, frame numbers);
// c4eWriteScene encodes it. The content generator and the tests write their scenes with
// it; the writer needs only c4eFormat.h, c4eTypes.h and the core math, so the generator
// builds c4eWriter.cpp on its own, without the device layers.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "c4e/c4eTypes.h"
#include "core/sysMath.h"

struct c4eKeyDesc {
  int32_t frame = 0;
  int32_t interpolation = eInterpolationLinear;
  D3DXVECTOR3 position, rotation;
  D3DXVECTOR3 scale{1.0f, 1.0f, 1.0f};
};

struct c4eTrackDesc {
  uint8_t present = 0;
  std::vector<c4eKeyDesc> keys;
};

struct c4eMorphFrameDesc {
  int32_t frame = 0;
  int32_t interpolation = eInterpolationLinear;
  std::vector<D3DXVECTOR3> positions;
};

struct c4eMaterialDesc {
  int32_t index = 0;
  std::string name;
  struct {
    uint8_t present = 0;
    D3DXVECTOR3 colour;
    float level = 0.0f;
    uint8_t hasMap = 0;
    std::string mapName;
    int32_t mapInteger = 0;
    float mapValue = 0.0f;
  } block1;
  struct {
    uint8_t present = 0;
    D3DXVECTOR3 colour;
    float value = 0.0f, value2 = 0.0f;
  } block2;
  struct MapBlock {
    uint8_t present = 0;
    std::string mapName;
  };
  struct ValueBlock {
    uint8_t present = 0;
    float value = 0.0f;
  };
  struct ValueMapBlock {
    uint8_t present = 0;
    float value = 0.0f;
    std::string mapName;
  };
  MapBlock block3;
  ValueBlock block4;
  MapBlock block5;
  ValueMapBlock block6;
  ValueMapBlock block7;  // the cube map's name as written (the reader rewrites it)
  MapBlock block8;
};

struct c4ePolyObjectDesc {
  int32_t index = 0;
  std::string name;
  uint8_t noGeometry = 0;
  c4eId id = 0;
  c4eId parentId = 0;
  std::string materialName = "none";
  D3DXVECTOR2 uvTiling{1.0f, 1.0f};  // written unless materialName is "none"
  D3DXVECTOR3 position, rotation;
  D3DXVECTOR3 scale{1.0f, 1.0f, 1.0f};
  c4eTrackDesc track;
  // The rest is written only when noGeometry is 0.
  uint8_t hasMorph = 0;
  std::vector<c4eMorphFrameDesc> morphFrames;
  uint8_t smooth = 0;
  std::vector<D3DXVECTOR3> vertices;
  std::vector<std::array<int32_t, 3>> triangles;
  std::vector<c4eFaceUV> triangleUVs;  // one per triangle; missing entries are written as zeros
};

struct c4eCameraDesc {
  int32_t index = 0;
  std::string name;
  c4eId id = 0;
  D3DXVECTOR3 position, rotation;
  D3DXVECTOR3 scale{1.0f, 1.0f, 1.0f};
  c4eTrackDesc track;
};

struct c4eEnvironmentDesc {
  D3DXVECTOR3 colour;
  float value = 0.0f;
};

struct c4eLightDesc {
  int32_t index = 0;
  std::string name;
  c4eId id = 0;
  c4eId targetId = 0;
  std::vector<c4eId> includeIds;
  int32_t type = 0;
  D3DXVECTOR3 colour;
  float value = 0.0f, value2 = 0.0f;
  float angle = 0.0f;  // radians
  D3DXVECTOR3 position, rotation;
  D3DXVECTOR3 scale{1.0f, 1.0f, 1.0f};
  c4eTrackDesc track;
};

struct c4eSceneDesc {
  std::string name;
  int32_t objectCount = 0;  // stored, drives nothing
  std::vector<c4eMaterialDesc> materials;
  std::vector<c4ePolyObjectDesc> polyobjects;
  std::vector<c4eCameraDesc> cameras;
  c4eEnvironmentDesc environment;
  std::vector<c4eLightDesc> lights;
};

// Where things landed in a written file, for tools and tests that cut or patch files.
struct c4eFileMark {
  std::wstring label;  // the reader's label for a failure at this place
  std::string what;    // "section", or the count's name ("material count", "key count", …)
  size_t offset = 0;   // byte offset of the section start or of the count's i32
};

// Encodes the scene. Counts are the list sizes; each string's leading i32 is its length.
// When marks is not null it receives every section start and every count field.
std::vector<uint8_t> c4eWriteScene(const c4eSceneDesc& scene, std::vector<c4eFileMark>* marks = nullptr);

// Writes the encoded scene to `path`; false when the file cannot be written completely.
bool c4eWriteSceneFile(const std::string& path, const c4eSceneDesc& scene);
