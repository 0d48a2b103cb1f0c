#pragma once
// A scene material: eight optional blocks of values and map names, and a level curve.
// The texture views belong to the texture manager; the material only borrows them.
#include <cstdint>
#include <string>

#include "core/sysCurve.h"
#include "core/sysMath.h"

namespace gpu {
class ShaderResourceView;
}

// Block 1: base colour, level and an optional map.
struct c4eMaterialBlock1 {
  uint8_t present = 0;
  D3DXVECTOR4 colour;  // fourth component 0.0 as loaded
  float level = 0.0f;  // driven by the material's curve
  uint8_t hasMap = 0;
  std::wstring mapName;
  int32_t mapInteger = 0;
  float mapValue = 0.0f;
  gpu::ShaderResourceView* map = nullptr;
};

// Block 2: a second colour and two values.
struct c4eMaterialBlock2 {
  uint8_t present = 0;
  D3DXVECTOR4 colour;
  float value = 0.0f;
  float value2 = 0.0f;
};

// Blocks 3, 5 and 8: a map only.
struct c4eMaterialMapBlock {
  uint8_t present = 0;
  std::wstring mapName;
  gpu::ShaderResourceView* map = nullptr;
};

// Block 4: one value.
struct c4eMaterialValueBlock {
  uint8_t present = 0;
  float value = 0.0f;
};

// Blocks 6 and 7: a value and a map (block 7's is a cube map whose name ends in "dds").
struct c4eMaterialValueMapBlock {
  uint8_t present = 0;
  float value = 0.0f;
  std::wstring mapName;
  gpu::ShaderResourceView* map = nullptr;
};

class c4eMaterial {
public:
  int32_t index = 0;
  std::wstring name;
  c4eMaterialBlock1 block1;
  c4eMaterialBlock2 block2;
  c4eMaterialMapBlock block3;
  c4eMaterialValueBlock block4;
  c4eMaterialMapBlock block5;
  c4eMaterialValueMapBlock block6;
  c4eMaterialValueMapBlock block7;  // cube map
  c4eMaterialMapBlock block8;
  sysCurve curve;  // drives block1.level while active
};

// The cube-map name rewrite: the (up to) three characters after the last '.' become
// "dds" ("sky.png" → "sky.dds", "sky.jpeg" → "sky.ddsg", "sky." → "sky.dds"); a name
// without '.' stays as it is.
std::wstring c4eCubeMapName(const std::wstring& name);
