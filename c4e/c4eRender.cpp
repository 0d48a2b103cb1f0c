// Drawing a scene: the view from the current camera, roll and shake, then every visible
// mesh through the scene shader with render states chosen from its material.
#include <algorithm>

#include "c4e/ShaderC4E.h"
#include "c4e/c4eScene.h"
#include "gfx/sysD3D11.h"
#include "gfx/sysRSM.h"

namespace {

// Chooses one of three state sets. Block 8 is tested first, so a material with both block 8 and
// block 4 is drawn without culling and without blending. A null material takes the last set.
// Without a state manager the states already bound stay in force.
void SetStates(const c4eMaterial* material) {
  if (g_pRSM == nullptr) return;
  const bool twoSided = material != nullptr && material->block8.present != 0;
  const bool blended = material != nullptr && material->block4.present != 0;
  if (twoSided) {
    g_pRSM->SetRasterizerState(eRasterSolidCullNone);
    g_pRSM->SetDepthStencilState(eDepthOn);
    g_pRSM->SetBlendState(eBlendOff);
  } else if (blended) {
    g_pRSM->SetRasterizerState(eRasterSolidCullBack);
    g_pRSM->SetDepthStencilState(eDepthReadOnly);
    g_pRSM->SetBlendState(eBlendAlpha);
  } else {
    g_pRSM->SetRasterizerState(eRasterSolidCullBack);
    g_pRSM->SetDepthStencilState(eDepthOn);
    g_pRSM->SetBlendState(eBlendOff);
  }
}

}  // namespace

bool c4eScene::ComposeView() {
  c4eCamera* camera = CurrentCamera();
  if (camera == nullptr) return false;
  D3DXMATRIX rollMatrix, shakeMatrix;
  D3DXMatrixRotationZ(&rollMatrix, roll);
  D3DXMatrixTranslation(&shakeMatrix, shake.x, shake.y, shake.z);
  // With row vectors the leftmost matrix applies first: camera, then roll, then shake. The shake
  // is therefore not turned by the roll. With a roll of 90 degrees and a shake of (1, 0, 0), the
  // view point (0, 0, 5) ends at (1, 0, 5); in the opposite order it would end at (0, 1, 5).
  view = camera->view * rollMatrix * shakeMatrix;
  return true;
}

// Render and Track share this test, so both keep previous matrices for the same set of objects.
bool c4eScene::Drawn(const c4ePolyObject& o) {
  return o.noGeometry == 0 && o.visible != 0 && o.vertexBuffer != nullptr && o.indexBuffer != nullptr;
}

// After a skipped frame, this lets the next Render measure motion from that frame and not from the
// last one drawn. Setting hasPrevious keeps Render from overwriting these matrices with the
// current ones.
void c4eScene::Track(const D3DXMATRIX& projection) {
  if (!ComposeView() || shader == nullptr || g_pContext == nullptr) return;
  for (const auto& object : polyobjects) {
    c4ePolyObject& o = *object;
    if (!Drawn(o)) continue;
    o.previousWorld = o.world;
    o.previousView = view;
    o.previousProjection = projection;
    o.hasPrevious = true;
  }
}

void c4eScene::Render(const D3DXMATRIX& projection) {
  if (!ComposeView()) return;
  c4eCamera* camera = CurrentCamera();
  if (shader == nullptr || g_pContext == nullptr) return;

  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  const c4eLight* firstLight = lights.empty() ? nullptr : lights.front().get();

  for (const auto& object : polyobjects) {
    c4ePolyObject& o = *object;
    if (!Drawn(o)) continue;

    // litNow belongs to the pair of light and object but lives in the shared light record, so it
    // must be set again before each draw. Afterwards it describes the last object drawn.
    for (const auto& light : lights)
      light->litNow = std::find(light->includeIds.begin(), light->includeIds.end(), o.id) != light->includeIds.end();
    SetStates(o.material);

    gpu::Buffer* vertexBuffer = o.vertexBuffer;
    const uint32_t stride = sizeof(c4eGpuVertex), offset = 0;
    g_pContext->IASetVertexBuffers(0, 1, &vertexBuffer, &stride, &offset);
    g_pContext->IASetIndexBuffer(o.indexBuffer, gpu::FORMAT_R32_UINT, 0);
    g_pContext->IASetPrimitiveTopology(gpu::PRIMITIVE_TOPOLOGY_TRIANGLELIST);

    // Before an object's first draw there is no previous frame: it moves by nothing.
    if (!o.hasPrevious) {
      o.previousWorld = o.world;
      o.previousView = view;
      o.previousProjection = projection;
      o.hasPrevious = true;
    }

    c4eDrawParams params;
    params.indexCount = 3 * o.triangleCount;
    params.camera = camera;
    params.environment = environment.get();
    params.flare = o.flare;
    params.fresnel = o.fresnel;
    params.wn = o.wn;
    params.wi = o.wi;
    params.world = o.world;
    params.view = view;
    params.projection = projection;
    params.previousWorld = o.previousWorld;
    params.previousView = o.previousView;
    params.previousProjection = o.previousProjection;
    params.lights = &lights;
    // These come from the first light in the list, whether or not it lights this object.
    params.lightMatrixA = firstLight != nullptr ? firstLight->matrixA : identity;
    params.lightMatrixB = firstLight != nullptr ? firstLight->matrixB : identity;
    params.material = o.material;
    shader->Render(params);

    // This has to follow the draw. Done earlier, the previous matrices would equal the current
    // ones and the motion would vanish.
    o.previousWorld = o.world;
    o.previousView = view;
    o.previousProjection = projection;
  }
}
