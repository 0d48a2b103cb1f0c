// Per-draw constant data through write-discard maps, dynamic vertex buffers across
// frames, persistent slots, counters and the call trace, saved state, lifetimes.
#include "rect_helper.h"

namespace gpu_test {
namespace {

class DynamicTest : public RectTest {};

TEST_F(DynamicTest, HundredMapsOfOneBufferGiveHundredResults) {
  constexpr uint32_t kCells = 10, W = kCells * 2, H = kCells * 2;
  Target t;
  MakeTarget(W, H, gpu::FORMAT_R8G8B8A8_UNORM, &t);
  const float black[4] = {0, 0, 0, 0};
  ctx->ClearRenderTargetView(t.rtv.get(), black);
  Bind(t.rtv.get(), W, H);
  for (uint32_t i = 0; i < kCells * kCells; ++i) {
    const float x0 = -1.0f + 2.0f * (i % kCells) / kCells, y1 = 1.0f - 2.0f * (i / kCells) / kCells;
    const float color[4] = {i / 255.0f, 1.0f - i / 255.0f, 0.5f, 1.0f};
    DrawRect(x0, y1 - 2.0f / kCells, x0 + 2.0f / kCells, y1, color);  // one map + one draw each
  }
  const auto px = Pixels(t.tex.get());
  for (uint32_t i = 0; i < kCells * kCells; ++i) {
    const uint32_t x = (i % kCells) * 2, y = (i / kCells) * 2;
    EXPECT_EQ(At(px, W, x + 1, y + 1), (i << 24) | ((255 - i) << 16) | (128u << 8) | 0xFF) << "draw " << i;
  }
  EXPECT_EQ(ctx->GetCounters().Maps, 100u);
}

TEST_F(DynamicTest, DynamicVertexBufferRewrittenEveryFrame) {
  constexpr uint32_t W = 4, H = 4;
  gpu::SwapChainDesc sd;
  sd.Width = W;
  sd.Height = H;
  Ptr<gpu::SwapChain> swap;
  ASSERT_EQ(device->CreateHeadlessSwapChain(sd, swap.Put()), S_OK);
  Ptr<gpu::Texture2D> back;
  ASSERT_EQ(swap->GetBuffer(0, back.Put()), S_OK);
  Ptr<gpu::RenderTargetView> rtv;
  ASSERT_EQ(device->CreateRenderTargetView(back.get(), nullptr, rtv.Put()), S_OK);

  Ptr<gpu::VertexShader> vs = VS("solid_VS");
  const auto code = ReadShader("solid_VS");
  const gpu::InputElementDesc elements[] = {
      {"POSITION", 0, gpu::FORMAT_R32G32B32_FLOAT, 0, 0},
      {"COLOR", 0, gpu::FORMAT_R32G32B32A32_FLOAT, 0, gpu::APPEND_ALIGNED_ELEMENT},
  };
  Ptr<gpu::InputLayout> layout;
  ASSERT_EQ(device->CreateInputLayout(elements, 2, code.data(), code.size(), layout.Put()), S_OK);
  gpu::BufferDesc bd;
  bd.ByteWidth = 6 * 28;
  bd.Usage = gpu::USAGE_DYNAMIC;
  bd.BindFlags = gpu::BIND_VERTEX_BUFFER;
  bd.CPUAccessFlags = gpu::CPU_ACCESS_WRITE;
  Ptr<gpu::Buffer> vb;
  ASSERT_EQ(device->CreateBuffer(bd, nullptr, vb.Put()), S_OK);
  Ptr<gpu::Buffer> matrix = DynamicCB(64);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  Write(matrix.get(), identity, sizeof(identity));  // written once, used for every frame

  gpu::Buffer* vbs = vb.get();
  gpu::Buffer* cb = matrix.get();
  const uint32_t stride = 28, offset = 0;
  ctx->IASetVertexBuffers(0, 1, &vbs, &stride, &offset);
  ctx->IASetInputLayout(layout.get());
  ctx->IASetPrimitiveTopology(gpu::PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  ctx->VSSetShader(vs.get());
  ctx->VSSetConstantBuffers(0, 1, &cb);
  ctx->PSSetShader(colorPS.get());
  for (uint32_t frame = 0; frame < 5; ++frame) {
    const float c = frame / 4.0f;
    const float quad[6][7] = {{-1, -1, 0, c, 0, 1 - c, 1}, {-1, 1, 0, c, 0, 1 - c, 1}, {1, -1, 0, c, 0, 1 - c, 1},
                              {1, -1, 0, c, 0, 1 - c, 1},  {-1, 1, 0, c, 0, 1 - c, 1}, {1, 1, 0, c, 0, 1 - c, 1}};
    Write(vb.get(), quad, sizeof(quad));
    Bind(rtv.get(), W, H);
    ctx->Draw(6, 0);
    const auto px = Pixels(back.get());
    const uint32_t r = static_cast<uint32_t>(c * 255 + 0.5f), b = static_cast<uint32_t>((1 - c) * 255 + 0.5f);
    EXPECT_EQ(At(px, W, 2, 2), (r << 24) | (b << 8) | 0xFF) << "frame " << frame;
    ASSERT_EQ(swap->Present(1), S_OK);
  }
  EXPECT_EQ(ctx->GetCounters().Presents, 5u);
}

TEST_F(DynamicTest, DataMappedOnceOutlivesTheFramesInFlight) {
  // A constant buffer written in the first frame only and drawn in every later one,
  // with frames submitted back to back: its data must survive the reuse of the
  // per-frame upload memory.
  constexpr uint32_t kFrames = 7;
  gpu::SwapChainDesc sd;
  sd.Width = sd.Height = 2;
  Ptr<gpu::SwapChain> swap;
  ASSERT_EQ(device->CreateHeadlessSwapChain(sd, swap.Put()), S_OK);
  Target t[kFrames];
  for (Target& x : t) MakeTarget(2, 2, gpu::FORMAT_R8G8B8A8_UNORM, &x);
  const RectParams once = {{-1, -1, 1, 1}, {0.0f, 0.6f, 0.4f, 1.0f}, {0.5f, 0, 0, 0}};
  Write(params.get(), &once, sizeof(once));
  gpu::Buffer* cb = params.get();
  ctx->IASetInputLayout(nullptr);
  ctx->IASetPrimitiveTopology(gpu::PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  ctx->VSSetShader(rectVS.get());
  ctx->PSSetShader(colorPS.get());
  ctx->VSSetConstantBuffers(0, 1, &cb);
  Ptr<gpu::Buffer> churn = DynamicCB(4096);  // other maps filling the upload memory
  std::vector<uint8_t> junk(4096, 0xAB);
  for (uint32_t f = 0; f < kFrames; ++f) {
    for (int i = 0; i < 64; ++i) Write(churn.get(), junk.data(), junk.size());
    Bind(t[f].rtv.get(), 2, 2);
    ctx->Draw(6, 0);
    ASSERT_EQ(swap->Present(0), S_OK);
  }
  for (uint32_t f = 0; f < kFrames; ++f) EXPECT_EQ(At(Pixels(t[f].tex.get()), 2, 1, 1), 0x009966FFu) << "frame " << f;
}

TEST_F(DynamicTest, SlotsPersistAcrossShaderChangesAndNullReadsZero) {
  constexpr uint32_t W = 2, H = 2;
  Target t;
  MakeTarget(W, H, gpu::FORMAT_R8G8B8A8_UNORM, &t);
  Bind(t.rtv.get(), W, H);
  const float green[4] = {0, 1, 0, 1};
  DrawFull(green);
  // Another shader in between leaves slot b0 of the vertex stage bound.
  Ptr<gpu::VertexShader> other = VS("particles_VS");
  ctx->VSSetShader(other.get());
  ctx->VSSetShader(rectVS.get());
  ctx->Draw(6, 0);
  EXPECT_EQ(At(Pixels(t.tex.get()), W, 1, 1), 0x00FF00FFu);
  // With b0 unbound the rectangle collapses to zero: nothing is drawn, nothing breaks.
  const float red[4] = {1, 0, 0, 1};
  ctx->ClearRenderTargetView(t.rtv.get(), red);
  gpu::Buffer* none = nullptr;
  ctx->VSSetConstantBuffers(0, 1, &none);
  ctx->Draw(6, 0);
  EXPECT_EQ(At(Pixels(t.tex.get()), W, 1, 1), 0xFF0000FFu);
}

TEST_F(DynamicTest, CountersTraceAndSavedState) {
  Target t;
  MakeTarget(2, 2, gpu::FORMAT_R8G8B8A8_UNORM, &t);
  gpu::RasterizerDesc rd;
  rd.CullMode = gpu::CULL_NONE;
  Ptr<gpu::RasterizerState> rs;
  ASSERT_EQ(device->CreateRasterizerState(rd, rs.Put()), S_OK);
  ctx->ResetCounters();
  gpu::CallTrace trace;
  ctx->SetTrace(&trace);
  ctx->RSSetState(rs.get());
  ctx->RSSetState(rs.get());
  Bind(t.rtv.get(), 2, 2);
  const float white[4] = {1, 1, 1, 1};
  DrawFull(white);
  ctx->SetTrace(nullptr);
  DrawFull(white);  // not traced

  const gpu::ContextCounters& c = ctx->GetCounters();
  EXPECT_EQ(c.RSSetState, 2u);
  EXPECT_EQ(c.OMSetRenderTargets, 1u);
  EXPECT_EQ(c.VSSetShader, 2u);
  EXPECT_EQ(c.Draws, 2u);
  ASSERT_FALSE(trace.entries.empty());
  EXPECT_EQ(trace.entries.front().call, gpu::Call::RSSetState);
  EXPECT_EQ(trace.entries.front().objects[0], rs->GetId());
  const gpu::TraceEntry& draw = trace.entries.back();
  EXPECT_EQ(draw.call, gpu::Call::Draw);
  EXPECT_EQ(draw.args[0], 6u);
  bool sawTargets = false;
  for (const auto& e : trace.entries)
    if (e.call == gpu::Call::OMSetRenderTargets) {
      sawTargets = true;
      EXPECT_EQ(e.count, 1u);
      EXPECT_EQ(e.objects[0], t.rtv->GetId());
      EXPECT_EQ(e.extra, 0u);
    }
  EXPECT_TRUE(sawTargets);

  // Save, change, restore: the saved bindings come back, uncounted.
  Ptr<gpu::StateBlock> saved;
  ASSERT_EQ(ctx->SaveState(saved.Put()), S_OK);
  ctx->RSSetState(nullptr);
  ctx->OMSetRenderTargets(0, nullptr, nullptr);
  const uint64_t before = ctx->GetCounters().RSSetState;
  ctx->RestoreState(saved.get());
  EXPECT_EQ(ctx->GetCounters().RSSetState, before);
  const float black[4] = {0, 0, 0, 1};
  ctx->ClearRenderTargetView(t.rtv.get(), black);
  ctx->Draw(6, 0);  // the restored target, shaders and constants
  EXPECT_EQ(At(Pixels(t.tex.get()), 2, 0, 0), 0xFFFFFFFFu);
}

TEST_F(DynamicTest, PipelinesBuiltAheadAreNotBuiltAgainAtDrawTime) {
  Target t;
  MakeTarget(2, 2, gpu::FORMAT_R16G16B16A16_FLOAT, &t);
  gpu::PipelineDesc pd;
  pd.VS = rectVS.get();
  pd.PS = colorPS.get();
  pd.RTVFormats[0] = gpu::FORMAT_R16G16B16A16_FLOAT;
  ctx->ResetCounters();
  ASSERT_EQ(device->PrecompilePipeline(pd), S_OK);
  Bind(t.rtv.get(), 2, 2);
  const float white[4] = {1, 1, 1, 1};
  DrawFull(white);
  DrawFull(white);
  EXPECT_EQ(ctx->GetCounters().PipelinesCreated, 0u);
  // A state the cache has not seen is built once, then reused.
  gpu::BlendDesc bd;
  bd.RenderTarget[0].BlendEnable = true;
  Ptr<gpu::BlendState> blend;
  ASSERT_EQ(device->CreateBlendState(bd, blend.Put()), S_OK);
  ctx->OMSetBlendState(blend.get(), nullptr, 0xFFFFFFFFu);
  DrawFull(white);
  ctx->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFFu);
  DrawFull(white);
  ctx->OMSetBlendState(blend.get(), nullptr, 0xFFFFFFFFu);
  DrawFull(white);
  EXPECT_EQ(ctx->GetCounters().PipelinesCreated, 1u);
  EXPECT_EQ(ctx->GetCounters().RenderPasses, 1u);  // no target change: one rendering scope
  // A vertex shader without a layout for its inputs cannot be built: a code, no draw.
  Ptr<gpu::VertexShader> needsInputs = VS("solid_VS");
  pd.VS = needsInputs.get();
  EXPECT_EQ(device->PrecompilePipeline(pd), E_INVALIDARG);
}

TEST_F(DynamicTest, ReleasingBoundObjectsAndTheDeviceFirstIsSafe) {
  Target t;
  MakeTarget(2, 2, gpu::FORMAT_R8G8B8A8_UNORM, &t);
  Bind(t.rtv.get(), 2, 2);
  const float white[4] = {1, 1, 1, 1};
  DrawFull(white);
  // The caller lets go of everything while it is bound and a frame is recorded.
  gpu::Texture2D* tex = t.tex.get();
  tex->AddRef();
  t.rtv.Reset();
  t.srv.Reset();
  t.tex.Reset();
  params.Reset();
  ctx->Flush();
  EXPECT_EQ(tex->GetDesc().Width, 2u);  // still ours
  // Releasing the device before the last object: the object stays valid.
  device->Release();
  device = nullptr;
  EXPECT_EQ(tex->GetDesc().Height, 2u);
  EXPECT_EQ(tex->Release(), 0u);
}

}  // namespace
}  // namespace gpu_test
