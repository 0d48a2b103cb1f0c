#pragma once
// Draws rectangles with rect_VS: the rectangle, colour and depth come from b0 alone.
#include "gpu_fixture.h"

namespace gpu_test {

struct RectParams {
  float rect[4];   // x0, y0, x1, y1 in clip space
  float color[4];
  float depth[4];  // x: clip-space z
};

class RectTest : public GpuTest {
protected:
  void SetUp() override {
    GpuTest::SetUp();
    if (HasFatalFailure()) return;
    rectVS = VS("rect_VS");
    colorPS = PS("color_PS");
    params = DynamicCB(sizeof(RectParams));
  }

  // One rectangle drawn with the current output state.
  void DrawRect(float x0, float y0, float x1, float y1, const float color[4], float z = 0.5f) {
    RectParams p = {{x0, y0, x1, y1}, {color[0], color[1], color[2], color[3]}, {z, 0, 0, 0}};
    Write(params.get(), &p, sizeof(p));
    ctx->IASetInputLayout(nullptr);
    ctx->IASetPrimitiveTopology(gpu::PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    ctx->VSSetShader(rectVS.get());
    ctx->GSSetShader(nullptr);
    ctx->PSSetShader(colorPS.get());
    gpu::Buffer* cbs[] = {params.get()};
    ctx->VSSetConstantBuffers(0, 1, cbs);
    ctx->Draw(6, 0);
  }
  void DrawFull(const float color[4], float z = 0.5f) { DrawRect(-1, -1, 1, 1, color, z); }

  Ptr<gpu::VertexShader> rectVS;
  Ptr<gpu::PixelShader> colorPS;
  Ptr<gpu::Buffer> params;
};

}  // namespace gpu_test
