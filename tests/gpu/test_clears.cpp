// Clears that the backend holds back for the next pass's load op: every later use of the
// cleared image sees the clear, in call order, whether it renders to it, samples it or
// reads it back, and whether the pass covers the whole image or not.
#include "rect_helper.h"

namespace gpu_test {
namespace {

constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0x00FF00FFu, kBlue = 0x0000FFFFu, kWhite = 0xFFFFFFFFu;
const float kRedF[4] = {1, 0, 0, 1}, kGreenF[4] = {0, 1, 0, 1}, kBlueF[4] = {0, 0, 1, 1},
            kWhiteF[4] = {1, 1, 1, 1};

class ClearTest : public RectTest {
protected:
  void SetUp() override {
    RectTest::SetUp();
    if (HasFatalFailure()) return;
    texturePS = PS("texture_PS");
    samplerParams = DynamicCB(32);
  }

  // Binds `ps = texture_PS` sampling `srv` across a w × h target (one texel per pixel).
  void SampleInto(gpu::ShaderResourceView* srv, uint32_t w, uint32_t h) {
    const float p[8] = {1, 1, 0, 0, float(w), float(h), 0, 0};
    Write(samplerParams.get(), p, sizeof(p));
    gpu::Buffer* cb = samplerParams.get();
    ctx->PSSetConstantBuffers(0, 1, &cb);
    ctx->PSSetShaderResources(0, 1, &srv);
    RectParams r = {{-1, -1, 1, 1}, {0, 0, 0, 0}, {0.5f, 0, 0, 0}};
    Write(params.get(), &r, sizeof(r));
    gpu::Buffer* vcb = params.get();
    ctx->IASetPrimitiveTopology(gpu::PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    ctx->VSSetShader(rectVS.get());
    ctx->VSSetConstantBuffers(0, 1, &vcb);
    ctx->PSSetShader(texturePS.get());
    ctx->Draw(6, 0);
  }

  Ptr<gpu::PixelShader> texturePS;
  Ptr<gpu::Buffer> samplerParams;
};

TEST_F(ClearTest, ClearOfATargetLoadsWithTheNextPassOnIt) {
  Target t;
  MakeTarget(8, 8, gpu::FORMAT_R8G8B8A8_UNORM, &t);
  // Cleared twice before anything draws: the later value wins. Cleared while unbound,
  // then bound: the pass that draws loads with it, and no extra pass is begun.
  ctx->ClearRenderTargetView(t.rtv.get(), kBlueF);
  ctx->ClearRenderTargetView(t.rtv.get(), kWhiteF);
  const uint64_t passes = ctx->GetCounters().RenderPasses;
  Bind(t.rtv.get(), 8, 8);
  DrawRect(-0.5f, -0.5f, 0.5f, 0.5f, kRedF);
  EXPECT_EQ(ctx->GetCounters().RenderPasses, passes + 1);
  auto px = Pixels(t.tex.get());
  EXPECT_EQ(At(px, 8, 0, 0), kWhite);
  EXPECT_EQ(At(px, 8, 4, 4), kRed);

  // Cleared while its pass is open: what was drawn comes first, then the clear, then
  // what is drawn after it.
  DrawRect(-1, -1, 0, 0, kGreenF);
  ctx->ClearRenderTargetView(t.rtv.get(), kBlueF);
  DrawRect(0, 0, 1, 1, kRedF);
  px = Pixels(t.tex.get());
  EXPECT_EQ(At(px, 8, 1, 6), kBlue);  // the green quad was cleared away
  EXPECT_EQ(At(px, 8, 6, 1), kRed);

  // A clear with nothing drawn after it still reaches the image by the end of the frame.
  ctx->ClearRenderTargetView(t.rtv.get(), kGreenF);
  ctx->Flush();
  EXPECT_EQ(At(Pixels(t.tex.get()), 8, 3, 3), kGreen);
}

TEST_F(ClearTest, SampledImageSeesAClearMadeBetweenTwoDraws) {
  Target src, dst;
  MakeTarget(4, 4, gpu::FORMAT_R8G8B8A8_UNORM, &src);
  MakeTarget(4, 4, gpu::FORMAT_R8G8B8A8_UNORM, &dst);
  ctx->ClearRenderTargetView(src.rtv.get(), kRedF);
  Bind(dst.rtv.get(), 4, 4);
  SampleInto(src.srv.get(), 4, 4);
  // The same draw again in the same pass with no binding changed: it must read the new
  // contents (a read-back in between would start a new frame and hide a stale binding).
  ctx->ClearRenderTargetView(src.rtv.get(), kGreenF);
  ctx->Draw(6, 0);
  EXPECT_EQ(At(Pixels(dst.tex.get()), 4, 2, 2), kGreen);
  // And the first draw did read the first clear.
  SampleInto(src.srv.get(), 4, 4);
  ctx->ClearRenderTargetView(src.rtv.get(), kRedF);
  EXPECT_EQ(At(Pixels(dst.tex.get()), 4, 1, 1), kGreen);
  EXPECT_EQ(At(Pixels(src.tex.get()), 4, 0, 3), kRed);
}

TEST_F(ClearTest, PassSmallerThanTheImageStillClearsAllOfIt) {
  // A 4 × 4 colour target over an 8 × 8 depth buffer: the pass covers only a corner of
  // the depth image, so its clear cannot be a load op, yet all of it is cleared.
  Target t;
  MakeTarget(4, 4, gpu::FORMAT_R8G8B8A8_UNORM, &t);
  Depth d;
  MakeDepth(8, 8, &d);
  ctx->ClearDepthStencilView(d.dsv.get(), gpu::CLEAR_DEPTH | gpu::CLEAR_STENCIL, 0.25f, 7);
  ctx->ClearRenderTargetView(t.rtv.get(), kBlueF);
  Bind(t.rtv.get(), 4, 4, d.dsv.get());
  DrawFull(kRedF, 0.1f);  // nearer than 0.25 with the default depth test
  EXPECT_EQ(At(Pixels(t.tex.get()), 4, 2, 2), kRed);
  const std::vector<float> depth = Floats(d.tex.get());
  ASSERT_EQ(depth.size(), 8u * 8u * 4u);
  EXPECT_NEAR(depth[(1 * 8 + 1) * 4], 0.1f, 1e-3f);  // drawn
  EXPECT_NEAR(depth[(7 * 8 + 7) * 4], 0.25f, 1e-3f);  // outside the pass: cleared
  EXPECT_EQ(depth[(7 * 8 + 7) * 4 + 1], 7.0f);         // stencil
}

}  // namespace
}  // namespace gpu_test
