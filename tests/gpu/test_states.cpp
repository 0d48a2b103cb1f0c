// Output-merger states and targets judged by pixel values: the demo's three depth and
// three blend states, and the four-target scene pass with one shared depth buffer.
#include "rect_helper.h"

namespace gpu_test {
namespace {

// Each test clears its targets to known values, binds a state, draws rectangles at chosen depths
// or colours and compares what is read back with values worked out by hand.
class StatesTest : public RectTest {};

TEST_F(StatesTest, FourTargetsShareOneDepthBuffer) {
  constexpr uint32_t W = 8, H = 8;
  Target t[4];
  // Float targets keep values outside 0 to 1, such as the -1.5 and 100 expected below, which a
  // UNORM format would clamp.
  for (Target& x : t) MakeTarget(W, H, gpu::FORMAT_R32G32B32A32_FLOAT, &x);
  Depth d;
  MakeDepth(W, H, &d);
  Ptr<gpu::PixelShader> mrt = PS("mrt_PS");
  gpu::RenderTargetView* rtvs[4] = {t[0].rtv.get(), t[1].rtv.get(), t[2].rtv.get(), t[3].rtv.get()};
  const float zero[4] = {0, 0, 0, 0};
  for (auto* r : rtvs) ctx->ClearRenderTargetView(r, zero);
  ctx->ClearDepthStencilView(d.dsv.get(), gpu::CLEAR_DEPTH, 1.0f, 0);
  // Viewport and targets are set by hand, since Bind takes a single colour view.
  gpu::Viewport vp{0, 0, W, H, 0, 1};
  ctx->RSSetViewports(1, &vp);
  ctx->OMSetRenderTargets(4, rtvs, d.dsv.get());
  const float color[4] = {0.25f, 0.5f, 0.125f, 1.0f};
  // Far rectangle on the left half, a near one over everything: only the near one's
  // depth and colour survive where they overlap.
  DrawRect(-1, -1, 0, 1, color, 0.75f);
  // DrawRect draws with whatever colorPS holds, so from here on the rectangles write all four
  // targets. The far rectangle above still used the fixture's own shader.
  colorPS = std::move(mrt);
  DrawRect(-1, -1, 1, 1, color, 0.25f);
  const float farColor[4] = {1, 0, 0, 1};
  DrawRect(-1, -1, 1, 1, farColor, 0.9f);  // behind: rejected by LESS
  // Floats gives four values per pixel for the depth texture too, so one index walks all five
  // arrays.
  const auto c0 = Floats(t[0].tex.get()), c1 = Floats(t[1].tex.get()), c2 = Floats(t[2].tex.get()),
             c3 = Floats(t[3].tex.get()), z = Floats(d.tex.get());
  for (size_t i = 0; i < W * H * 4; i += 4) {
    // The green of `color`. The rejected rectangle has green 0 and would show here had it passed.
    EXPECT_FLOAT_EQ(c0[i + 1], 0.5f);
    EXPECT_NEAR(c1[i], 0.25f, 1e-6);  // SV_Position.z in the second target
    EXPECT_FLOAT_EQ(c2[i + 0], 0.5f);
    EXPECT_FLOAT_EQ(c3[i + 0], -1.5f);
    EXPECT_FLOAT_EQ(c3[i + 2], 100.0f);
    // The nearest rectangle's depth over the whole target; 0.75 would mean the near one failed to
    // write, 0.9 that the last one passed.
    EXPECT_NEAR(z[i], 0.25f, 1e-6);
  }
}

// Two full-target draws per state, red at 0.5 and then green at 0.7, over a depth buffer cleared
// to 0.6. Colour alone cannot tell writing from read-only depth, as both end red; the stored depth
// does.
TEST_F(StatesTest, DepthOnReadOnlyAndOff) {
  constexpr uint32_t W = 4, H = 4;
  auto depthState = [&](bool enable, gpu::DEPTH_WRITE_MASK write) {
    gpu::DepthStencilDesc dd;
    dd.DepthEnable = enable;
    dd.DepthWriteMask = write;
    dd.DepthFunc = gpu::COMPARISON_LESS;
    Ptr<gpu::DepthStencilState> s;
    EXPECT_EQ(device->CreateDepthStencilState(dd, s.Put()), S_OK);
    return s;
  };
  Ptr<gpu::DepthStencilState> on = depthState(true, gpu::DEPTH_WRITE_MASK_ALL);
  Ptr<gpu::DepthStencilState> readOnly = depthState(true, gpu::DEPTH_WRITE_MASK_ZERO);
  Ptr<gpu::DepthStencilState> off = depthState(false, gpu::DEPTH_WRITE_MASK_ZERO);
  const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1};
  struct Case {
    gpu::DepthStencilState* state;
    uint32_t expectColor;  // after drawing red at 0.5 then green at 0.7
    float expectDepth;
  } cases[] = {
      {on.get(), 0xFF0000FFu, 0.5f},        // green behind red: rejected; red wrote 0.5
      {readOnly.get(), 0xFF0000FFu, 0.6f},  // red passes against 0.6 but writes nothing
      {off.get(), 0x00FF00FFu, 0.6f},       // no test, no write: last one wins
  };
  // Targets are new for each state, so no case sees the depth left by the one before.
  for (const Case& k : cases) {
    Target t;
    MakeTarget(W, H, gpu::FORMAT_R8G8B8A8_UNORM, &t);
    Depth d;
    MakeDepth(W, H, &d);
    // 0.6 lies between the two draws: red passes against it, and green fails even where red wrote
    // no depth.
    ctx->ClearDepthStencilView(d.dsv.get(), gpu::CLEAR_DEPTH, 0.6f, 0);
    // Neither draw uses blue, so a draw that never arrived would be noticed.
    ctx->ClearRenderTargetView(t.rtv.get(), blue);
    Bind(t.rtv.get(), W, H, d.dsv.get());
    ctx->OMSetDepthStencilState(k.state, 1);
    DrawFull(red, 0.5f);
    DrawFull(green, 0.7f);
    const auto px = Pixels(t.tex.get());
    EXPECT_EQ(At(px, W, 1, 1), k.expectColor);
    EXPECT_NEAR(Floats(d.tex.get())[0], k.expectDepth, 1e-6);
  }
}

TEST_F(StatesTest, BlendOffAlphaAndAdditive) {
  constexpr uint32_t W = 2, H = 2;
  auto blendState = [&](bool enable, gpu::BLEND src, gpu::BLEND dst) {
    gpu::BlendDesc bd;
    bd.RenderTarget[0].BlendEnable = enable;
    bd.RenderTarget[0].SrcBlend = src;
    bd.RenderTarget[0].DestBlend = dst;
    // Alpha has its own factors, one and zero: the source alpha replaces the stored one, which is
    // why 0.5 is expected in each case.
    bd.RenderTarget[0].SrcBlendAlpha = gpu::BLEND_ONE;
    bd.RenderTarget[0].DestBlendAlpha = gpu::BLEND_ZERO;
    Ptr<gpu::BlendState> s;
    EXPECT_EQ(device->CreateBlendState(bd, s.Put()), S_OK);
    return s;
  };
  // The same factors as `alpha` with blending disabled, so the flag alone must make the source
  // overwrite the target.
  Ptr<gpu::BlendState> off = blendState(false, gpu::BLEND_SRC_ALPHA, gpu::BLEND_INV_SRC_ALPHA);
  Ptr<gpu::BlendState> alpha = blendState(true, gpu::BLEND_SRC_ALPHA, gpu::BLEND_INV_SRC_ALPHA);
  Ptr<gpu::BlendState> additive = blendState(true, gpu::BLEND_ONE, gpu::BLEND_ONE);
  // Worked for red: alpha blending gives 0.6 * 0.5 + 0.2 * (1 - 0.5) = 0.4, adding gives 0.6 + 0.2
  // = 0.8. The sums stay below 1.
  const float dst[4] = {0.2f, 0.4f, 0.6f, 1.0f};
  const float src[4] = {0.6f, 0.2f, 0.2f, 0.5f};
  struct Case {
    gpu::BlendState* state;
    float expect[4];
  } cases[] = {
      {off.get(), {0.6f, 0.2f, 0.2f, 0.5f}},
      {alpha.get(), {0.4f, 0.3f, 0.4f, 0.5f}},
      {additive.get(), {0.8f, 0.6f, 0.8f, 0.5f}},
  };
  for (const Case& k : cases) {
    Target t;
    MakeTarget(W, H, gpu::FORMAT_R16G16B16A16_FLOAT, &t);
    ctx->ClearRenderTargetView(t.rtv.get(), dst);
    Bind(t.rtv.get(), W, H);
    const float zero[4] = {0, 0, 0, 0};
    // The blend factor is not used by these states; the full sample mask lets every sample be
    // written.
    ctx->OMSetBlendState(k.state, zero, 0xFFFFFFFFu);
    DrawFull(src);
    const auto px = Floats(t.tex.get());
    // Half floats between 0.5 and 1 are about 0.0005 apart, well within the tolerance.
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(px[c], k.expect[c], 2e-3) << "channel " << c;
  }
  // Identical descriptions give the same object.
  Ptr<gpu::BlendState> again = blendState(true, gpu::BLEND_ONE, gpu::BLEND_ONE);
  // `additive` is still held here, so both pointers refer to live objects and equality means a
  // shared one.
  EXPECT_EQ(again.get(), additive.get());
}

TEST_F(StatesTest, FractionalViewportCoversItsPixels) {
  // An eighth-size target of a 1366-wide screen: 170 pixels with a 170.75-wide viewport.
  constexpr uint32_t W = 170, H = 2;
  Target t;
  MakeTarget(W, H, gpu::FORMAT_R8G8B8A8_UNORM, &t);
  const float black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
  ctx->ClearRenderTargetView(t.rtv.get(), black);
  // The viewport reaches 0.75 pixels past the target's right edge and has to be accepted as it is.
  // Rounding it in the wrong place or refusing it would leave pixels black.
  gpu::Viewport vp{0, 0, 170.75f, 2.0f, 0, 1};
  ctx->RSSetViewports(1, &vp);
  gpu::RenderTargetView* rtv = t.rtv.get();
  ctx->OMSetRenderTargets(1, &rtv, nullptr);
  DrawFull(white);
  const auto px = Pixels(t.tex.get());
  EXPECT_EQ(At(px, W, 0, 0), 0xFFFFFFFFu);
  // The centre of the last column is at 169.5, inside both the target and the viewport.
  EXPECT_EQ(At(px, W, W - 1, 1), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace gpu_test
