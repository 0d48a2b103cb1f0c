#pragma once
// The constant blocks of the scene shader, byte for byte as the shaders declare them,
// and the functions that fill them from the scene's records.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "c4e/c4eMaterial.h"
#include "c4e/c4eNode.h"
#include "core/sysMath.h"

// Entries of each light array in the light block.
constexpr uint32_t kC4eMaxLights = 8;

// Vertex shader b0: eight matrices, each transposed.
struct c4eMatricesBlock {
  D3DXMATRIX world, view, projection;
  D3DXMATRIX previousWorld, previousView, previousProjection;
  D3DXMATRIX lightMatrixA, lightMatrixB;
};

// Vertex shader b1: the camera position.
struct c4eCameraBlock {
  float position[3];
  float zero;
};

// Vertex shader b2: time and the object's flags.
struct c4eFrameBlock {
  float time;        // demo milliseconds × 0.01 (as f32)
  float zero[3];
  uint32_t wave;     // wn or wi set
  uint32_t waveInv;  // wi set
  float one;
  float frameValue;
};

// Pixel shader b0: the object's material.
struct c4eMaterialBlock {
  float level;
  uint32_t hasMap;
  int32_t mapInteger;
  float mapValue;
  float colour2[4];
  uint32_t present2;
  float value2a;
  float glossiness;  // 100 − 100 × block2.value2
  uint32_t present3;
  uint32_t present4;
  float opacity;     // 1 − block4.value
  uint32_t present5;
  uint32_t present6;
  float value6;
  uint32_t present7;
  float value7;
  uint32_t present8;
};

// Pixel shader b1: environment, lights (eight entries per array) and the object's flags.
struct c4eLightBlock {
  float ambient[4];
  float environmentValue[4];
  uint32_t lightCount[4];
  float litType[kC4eMaxLights][4];     // (litNow, 0, 0, type)
  float position[kC4eMaxLights][4];
  float colour[kC4eMaxLights][4];
  float value[kC4eMaxLights][4];       // (0, 0, 0, value)
  float direction[kC4eMaxLights][4];
  float attenuation[kC4eMaxLights][4]; // (attenuation, value2)
  float angle[kC4eMaxLights][4];       // (0, 0, 0, angleDegrees)
  uint32_t reserved[4];
  uint32_t flare[4];
  uint32_t fresnel[4];
};

static_assert(sizeof(c4eMatricesBlock) == 512);
static_assert(sizeof(c4eCameraBlock) == 16);
static_assert(sizeof(c4eFrameBlock) == 32 && offsetof(c4eFrameBlock, wave) == 16 &&
              offsetof(c4eFrameBlock, frameValue) == 28);
static_assert(sizeof(c4eMaterialBlock) == 80 && offsetof(c4eMaterialBlock, colour2) == 16 &&
              offsetof(c4eMaterialBlock, present2) == 32 && offsetof(c4eMaterialBlock, opacity) == 52 &&
              offsetof(c4eMaterialBlock, present8) == 76);
static_assert(sizeof(c4eLightBlock) == 992 && offsetof(c4eLightBlock, litType) == 48 &&
              offsetof(c4eLightBlock, position) == 176 && offsetof(c4eLightBlock, colour) == 304 &&
              offsetof(c4eLightBlock, value) == 432 && offsetof(c4eLightBlock, direction) == 560 &&
              offsetof(c4eLightBlock, attenuation) == 688 && offsetof(c4eLightBlock, angle) == 816 &&
              offsetof(c4eLightBlock, reserved) == 944 && offsetof(c4eLightBlock, flare) == 960 &&
              offsetof(c4eLightBlock, fresnel) == 976);

// Everything one draw of the scene shader needs besides the geometry.
struct c4eDrawParams {
  uint32_t indexCount = 0;
  const c4eCamera* camera = nullptr;
  const c4eEnvironment* environment = nullptr;  // null: all zero
  uint8_t flare = 0, fresnel = 0, wn = 0, wi = 0;
  D3DXMATRIX world, view, projection;
  D3DXMATRIX previousWorld, previousView, previousProjection;
  const std::vector<std::unique_ptr<c4eLight>>* lights = nullptr;
  D3DXMATRIX lightMatrixA, lightMatrixB;
  const c4eMaterial* material = nullptr;  // null: every block absent
};

c4eMatricesBlock c4eFillMatrices(const c4eDrawParams& params);
c4eCameraBlock c4eFillCamera(const c4eDrawParams& params);
c4eFrameBlock c4eFillFrame(const c4eDrawParams& params, int64_t elapsed, float frameValue);
c4eMaterialBlock c4eFillMaterial(const c4eMaterial* material);
// Only the first eight lights fit; the count sent is at most 8.
c4eLightBlock c4eFillLights(const c4eDrawParams& params);
