/*
 * Packs the parameters of one draw into the structs the scene shader reads as constant blocks.
 * Each fill function builds its block afresh and returns it by value, so nothing carries over from
 * one draw to the next. A missing camera, environment, light list or material is accepted and
 * gives zeros or defaults.
 */
#include "c4e/c4eShaderBlocks.h"

#include <algorithm>

namespace {

// D3DX stores matrices row by row, while HLSL by default reads constant matrices column by column.
D3DXMATRIX Transposed(const D3DXMATRIX& m) {
  D3DXMATRIX t;
  D3DXMatrixTranspose(&t, &m);
  return t;
}

}  // namespace

// The block is not zeroed first, so a matrix added to the struct must also be assigned here.
c4eMatricesBlock c4eFillMatrices(const c4eDrawParams& p) {
  c4eMatricesBlock b;
  b.world = Transposed(p.world);
  b.view = Transposed(p.view);
  b.projection = Transposed(p.projection);
  b.previousWorld = Transposed(p.previousWorld);
  b.previousView = Transposed(p.previousView);
  b.previousProjection = Transposed(p.previousProjection);
  b.lightMatrixA = Transposed(p.lightMatrixA);
  b.lightMatrixB = Transposed(p.lightMatrixB);
  return b;
}

// The position comes from the camera record, so the roll and shake that ComposeView puts into the
// view do not appear in it.
c4eCameraBlock c4eFillCamera(const c4eDrawParams& p) {
  c4eCameraBlock b{};
  if (p.camera != nullptr) {
    b.position[0] = p.camera->position.x;
    b.position[1] = p.camera->position.y;
    b.position[2] = p.camera->position.z;
  }
  return b;
}

c4eFrameBlock c4eFillFrame(const c4eDrawParams& p, int64_t elapsed, float frameValue) {
  c4eFrameBlock b{};
  // The product is formed in double and then narrowed, because a float cannot hold every whole
  // millisecond above 16777216. An elapsed time of 12345 gives about 123.45.
  b.time = static_cast<float>(static_cast<double>(elapsed) * static_cast<double>(0.01f));
  // wi sets both flags, while wn alone sets just the first.
  b.wave = (p.wn != 0 || p.wi != 0) ? 1u : 0u;
  b.waveInv = p.wi != 0 ? 1u : 0u;
  b.one = 1.0f;
  b.frameValue = frameValue;
  return b;
}

c4eMaterialBlock c4eFillMaterial(const c4eMaterial* material) {
  static const c4eMaterial kDefaults;
  const c4eMaterial& m = material != nullptr ? *material : kDefaults;
  c4eMaterialBlock b{};
  b.level = m.block1.level;
  // Flags are raw file bytes, so the comparison turns any nonzero value, such as 255, into exactly
  // 1.
  b.hasMap = m.block1.hasMap != 0;
  b.mapInteger = m.block1.mapInteger;
  b.mapValue = m.block1.mapValue;
  b.colour2[0] = m.block2.colour.x;
  b.colour2[1] = m.block2.colour.y;
  b.colour2[2] = m.block2.colour.z;
  b.colour2[3] = m.block2.colour.w;
  b.present2 = m.block2.present != 0;
  b.value2a = m.block2.value;
  // A value2 of 0.25 gives 75, and 0 gives the full 100.
  b.glossiness = 100.0f - 100.0f * m.block2.value2;
  b.present3 = m.block3.present != 0;
  b.present4 = m.block4.present != 0;
  // The stored value runs the other way from opacity: 0.3 becomes 0.7.
  b.opacity = 1.0f - m.block4.value;
  b.present5 = m.block5.present != 0;
  b.present6 = m.block6.present != 0;
  b.value6 = m.block6.value;
  b.present7 = m.block7.present != 0;
  b.value7 = m.block7.value;
  b.present8 = m.block8.present != 0;
  return b;
}

c4eLightBlock c4eFillLights(const c4eDrawParams& p) {
  c4eLightBlock b{};
  if (p.environment != nullptr) {
    b.ambient[0] = p.environment->ambient.x;
    b.ambient[1] = p.environment->ambient.y;
    b.ambient[2] = p.environment->ambient.z;
    b.ambient[3] = p.environment->ambient.w;
    b.environmentValue[0] = p.environment->value;
  }
  // Slots past the count keep the zeros from the initialisation above.
  const size_t count = p.lights != nullptr ? std::min<size_t>(p.lights->size(), kC4eMaxLights) : 0;
  b.lightCount[0] = static_cast<uint32_t>(count);
  for (size_t i = 0; i < count; ++i) {
    const c4eLight& l = *(*p.lights)[i];
    // The row is made of floats, so both the flag and the integer type are sent as floats.
    b.litType[i][0] = l.litNow != 0 ? 1.0f : 0.0f;
    b.litType[i][3] = static_cast<float>(l.type);
    b.position[i][0] = l.position.x;
    b.position[i][1] = l.position.y;
    b.position[i][2] = l.position.z;
    b.colour[i][0] = l.colour.x;
    b.colour[i][1] = l.colour.y;
    b.colour[i][2] = l.colour.z;
    b.colour[i][3] = l.colour.w;
    b.value[i][3] = l.value;
    b.direction[i][0] = l.direction.x;
    b.direction[i][1] = l.direction.y;
    b.direction[i][2] = l.direction.z;
    b.attenuation[i][0] = l.attenuation.x;
    b.attenuation[i][1] = l.attenuation.y;
    b.attenuation[i][2] = l.attenuation.z;
    b.attenuation[i][3] = l.value2;
    b.angle[i][3] = l.angleDegrees;
  }
  // The flag sits in the first of four components; the others stay 0.
  b.flare[0] = p.flare != 0;
  b.fresnel[0] = p.fresnel != 0;
  return b;
}
