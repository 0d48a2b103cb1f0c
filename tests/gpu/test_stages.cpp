// The stages beyond vertex and pixel: a compute shader writing a structured buffer that
// the vertex stage reads through a view, points expanded by a geometry shader, and
// per-instance vertex data.
#include "rect_helper.h"

namespace gpu_test {
namespace {

// Sets both the buffer's size and its stride, so it must equal the particle struct the shaders
// declare. Tight packing gives 13 * 4 = 52 bytes; rounding up to 16-byte rows would give 64 and
// shift each particle after the first.
constexpr uint32_t kParticleBytes = 52;  // 13 floats, D3D-packed

// Adds a culling-free rasterizer state to the rectangle fixture. The tests bind their own vertex
// and geometry shaders but reuse the fixture's colorPS, and judge the result by reading the target
// back.
class StageTest : public RectTest {
protected:
  // With culling off, the squares show whatever winding the geometry shader emits. Creation is
  // checked with EXPECT_EQ because gtest's ASSERT macros cannot be used in a function that returns
  // a value.
  Ptr<gpu::RasterizerState> NoCull() {
    gpu::RasterizerDesc rd;
    rd.CullMode = gpu::CULL_NONE;
    Ptr<gpu::RasterizerState> rs;
    EXPECT_EQ(device->CreateRasterizerState(rd, rs.Put()), S_OK);
    return rs;
  }
};

// The buffer is filled only on the GPU: one dispatch writes it through the unordered access view,
// then the vertex stage reads it through the shader resource view of the same memory. A wrong
// stride, a lost write or a missing barrier between the two would move or miscolour the points
// checked at the end.
TEST_F(StageTest, ComputeWritesParticlesThatTheVertexStageReads) {
  constexpr uint32_t kCount = 8, W = 32, H = 8;
  gpu::BufferDesc bd;
  bd.ByteWidth = kCount * kParticleBytes;
  // Both flags are needed, since the compute pass writes this buffer and the draw reads it.
  bd.BindFlags = gpu::BIND_UNORDERED_ACCESS | gpu::BIND_SHADER_RESOURCE;
  bd.MiscFlags = gpu::RESOURCE_MISC_BUFFER_STRUCTURED;
  bd.StructureByteStride = kParticleBytes;
  Ptr<gpu::Buffer> particles;
  // No initial data is given, so whatever the draw shows has to come from the dispatch.
  ASSERT_EQ(device->CreateBuffer(bd, nullptr, particles.Put()), S_OK);
  Ptr<gpu::UnorderedAccessView> uav;
  Ptr<gpu::ShaderResourceView> srv;
  ASSERT_EQ(device->CreateUnorderedAccessView(particles.get(), nullptr, uav.Put()), S_OK);
  ASSERT_EQ(device->CreateShaderResourceView(particles.get(), nullptr, srv.Put()), S_OK);

  Ptr<gpu::ComputeShader> cs = CS("particles_CS");
  Ptr<gpu::Buffer> csParams = DynamicCB(16);
  // Laid out like the shader's constants: two values and two floats of padding fill the 16 bytes
  // of the buffer. The step of 0.2 comes back in the expected positions below; change both
  // together.
  struct {
    uint32_t count;
    float step;
    float pad[2];
  } p{kCount, 0.2f, {0, 0}};
  Write(csParams.get(), &p, sizeof(p));
  gpu::Buffer* cb = csParams.get();
  gpu::UnorderedAccessView* u = uav.get();
  ctx->CSSetShader(cs.get());
  ctx->CSSetConstantBuffers(0, 1, &cb);
  ctx->CSSetUnorderedAccessViews(0, 1, &u, nullptr);
  // One thread group has to produce all eight particles; the loop over the pixels would show one
  // that was left out.
  ctx->Dispatch(1, 1, 1);
  // Unbind the buffer for writing before it is bound for reading. Under Direct3D's rules a
  // resource cannot be an output and an input at once, and the later read binding would be
  // dropped.
  gpu::UnorderedAccessView* none = nullptr;
  ctx->CSSetUnorderedAccessViews(0, 1, &none, nullptr);

  // Draw them as points grown into squares by the geometry stage.
  Target t;
  MakeTarget(W, H, gpu::FORMAT_R8G8B8A8_UNORM, &t);
  const float black[4] = {0, 0, 0, 1};
  ctx->ClearRenderTargetView(t.rtv.get(), black);
  Bind(t.rtv.get(), W, H);
  Ptr<gpu::VertexShader> vs = VS("particles_VS");
  Ptr<gpu::GeometryShader> gs = GS("expand_GS");
  Ptr<gpu::Buffer> gsParams = DynamicCB(16);
  // Half extents in clip space, where 2 units span the target: 3/32 * 16 = 1.5 pixels to each side
  // and 2/8 * 4 = 1 pixel up and down.
  const float half[4] = {3.0f / W, 2.0f / H, 0, 0};  // 3 x 2 pixels around each centre
  Write(gsParams.get(), half, sizeof(half));
  Ptr<gpu::RasterizerState> rs = NoCull();
  ctx->RSSetState(rs.get());
  gpu::ShaderResourceView* view = srv.get();
  gpu::Buffer* gcb = gsParams.get();
  // No vertex buffer feeds this draw, so without a layout the vertex shader has only the vertex
  // number to pick its particle from the structured buffer.
  ctx->IASetInputLayout(nullptr);
  ctx->IASetPrimitiveTopology(gpu::PRIMITIVE_TOPOLOGY_POINTLIST);
  ctx->VSSetShader(vs.get());
  ctx->VSSetShaderResources(0, 1, &view);
  ctx->GSSetShader(gs.get());
  ctx->GSSetConstantBuffers(0, 1, &gcb);
  ctx->PSSetShader(colorPS.get());
  ctx->Draw(kCount, 0);
  const auto px = Pixels(t.tex.get());
  for (uint32_t i = 0; i < kCount; ++i) {
    // Follows the compute shader's placement: particle 0 at x = -0.75 falls in column 0.125 * 32 =
    // 4, particle 1 at -0.55 in column 7 (7.2 cut off). Centres are 3.2 pixels apart and squares 3
    // wide, so neighbours do not overlap.
    const float x = -0.75f + 0.2f * i;
    const uint32_t cx = static_cast<uint32_t>((x * 0.5f + 0.5f) * W);
    // Green grows by an eighth per particle, rounded as an 8-bit target stores it: particle 1
    // gives 31.875 + 0.5, cut to 32.
    const uint32_t g = static_cast<uint32_t>(i / 8.0f * 255.0f + 0.5f);
    // At returns red in the top byte and alpha in the lowest, so green goes to bits 16 to 23;
    // particle 1 is 0xFF2000FF.
    EXPECT_EQ(At(px, W, cx, H / 2), 0xFF0000FFu | (g << 16)) << "particle " << i;
  }
  // The first square starts at column 2.5, so the corner must still hold the clear colour.
  EXPECT_EQ(At(px, W, 0, 0), 0x000000FFu);
}

// The same geometry shader as above, now fed from an ordinary vertex buffer through an input
// layout. The second half checks that pipeline creation compares the topology with what the
// geometry shader takes.
TEST_F(StageTest, GeometryShaderExpandsVertexBufferPoints) {
  constexpr uint32_t W = 16, H = 16;
  // Clip space has y up and pixels have y down: (-0.5, 0.5) becomes column 0.25 * 16 = 4 and row
  // (1 - 0.5) / 2 * 16 = 4.
  const float points[2][3] = {{-0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}};
  gpu::BufferDesc bd;
  bd.ByteWidth = sizeof(points);
  bd.BindFlags = gpu::BIND_VERTEX_BUFFER;
  gpu::SubresourceData init{points};
  Ptr<gpu::Buffer> vb;
  ASSERT_EQ(device->CreateBuffer(bd, &init, vb.Put()), S_OK);
  Ptr<gpu::VertexShader> vs = VS("point_VS");
  // The layout is made from the same shader's code, because its elements are matched with that
  // shader's input signature.
  const auto code = ReadShader("point_VS");
  const gpu::InputElementDesc e = {"POSITION", 0, gpu::FORMAT_R32G32B32_FLOAT, 0, 0};
  Ptr<gpu::InputLayout> layout;
  ASSERT_EQ(device->CreateInputLayout(&e, 1, code.data(), code.size(), layout.Put()), S_OK);
  Ptr<gpu::GeometryShader> gs = GS("expand_GS");
  Ptr<gpu::Buffer> gsParams = DynamicCB(16);
  // A quarter of clip space is 0.25 * 8 = 2 pixels on this 16-pixel target, hence squares 4 pixels
  // wide.
  const float half[4] = {0.25f, 0.25f, 0, 0};
  Write(gsParams.get(), half, sizeof(half));

  Target t;
  MakeTarget(W, H, gpu::FORMAT_R8G8B8A8_UNORM, &t);
  const float black[4] = {0, 0, 0, 1};
  ctx->ClearRenderTargetView(t.rtv.get(), black);
  Bind(t.rtv.get(), W, H);
  Ptr<gpu::RasterizerState> rs = NoCull();
  ctx->RSSetState(rs.get());
  gpu::Buffer* vbs = vb.get();
  const uint32_t stride = 12, offset = 0;
  gpu::Buffer* gcb = gsParams.get();
  ctx->IASetVertexBuffers(0, 1, &vbs, &stride, &offset);
  ctx->IASetInputLayout(layout.get());
  ctx->IASetPrimitiveTopology(gpu::PRIMITIVE_TOPOLOGY_POINTLIST);
  ctx->VSSetShader(vs.get());
  ctx->GSSetShader(gs.get());
  ctx->GSSetConstantBuffers(0, 1, &gcb);
  ctx->PSSetShader(colorPS.get());
  ctx->Draw(2, 0);
  const auto px = Pixels(t.tex.get());
  // Squares of 4 x 4 pixels around (4, 4) (up-left) and (12, 12) (down-right).
  EXPECT_EQ(At(px, W, 4, 4), 0x00FF00FFu);
  EXPECT_EQ(At(px, W, 12, 12), 0x00FF00FFu);
  // These two quadrants would be lit instead if y were flipped.
  EXPECT_EQ(At(px, W, 12, 4), 0x000000FFu);
  EXPECT_EQ(At(px, W, 4, 12), 0x000000FFu);
  EXPECT_EQ(At(px, W, 8, 8), 0x000000FFu);

  // Triangles fed to a point-taking geometry stage are refused, not built.
  gpu::PipelineDesc pd;
  pd.VS = vs.get();
  pd.GS = gs.get();
  pd.PS = colorPS.get();
  pd.Layout = layout.get();
  pd.Topology = gpu::PRIMITIVE_TOPOLOGY_TRIANGLELIST;
  EXPECT_EQ(device->PrecompilePipeline(pd), E_INVALIDARG);
  // Only the topology changes between the two calls, so the refusal above can have no other cause
  // in the description.
  pd.Topology = gpu::PRIMITIVE_TOPOLOGY_POINTLIST;
  EXPECT_EQ(device->PrecompilePipeline(pd), S_OK);
}

// Slot 0 holds the quad's corners and slot 1 one record per instance. Four quadrants in four
// colours show that slot 1 moves on once per instance and not once per vertex.
TEST_F(StageTest, InstancedDrawReadsPerInstanceData) {
  constexpr uint32_t W = 16, H = 16;
  // Quad corners (clockwise on screen), then per instance an offset and a colour.
  const float corners[6][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  // Each row is one 24-byte record, two floats of offset and four of colour. Positive y is up, so
  // the first two rows are the upper quads.
  const float instances[4][6] = {{-0.5f, 0.5f, 1, 0, 0, 1},
                                 {0.5f, 0.5f, 0, 1, 0, 1},
                                 {-0.5f, -0.5f, 0, 0, 1, 1},
                                 {0.5f, -0.5f, 1, 1, 1, 1}};
  gpu::BufferDesc bd;
  bd.BindFlags = gpu::BIND_VERTEX_BUFFER;
  bd.ByteWidth = sizeof(corners);
  gpu::SubresourceData i0{corners}, i1{instances};
  Ptr<gpu::Buffer> vb0, vb1;
  ASSERT_EQ(device->CreateBuffer(bd, &i0, vb0.Put()), S_OK);
  // The description is reused; only the size differs between the two buffers.
  bd.ByteWidth = sizeof(instances);
  ASSERT_EQ(device->CreateBuffer(bd, &i1, vb1.Put()), S_OK);
  const auto code = ReadShader("instanced_VS");
  // The colour is appended after the 8-byte offset in slot 1, so it starts at byte 8. The last
  // field is the step rate: 1 moves to the next record with each instance.
  const gpu::InputElementDesc elements[] = {
      {"POSITION", 0, gpu::FORMAT_R32G32_FLOAT, 0, 0, gpu::INPUT_PER_VERTEX_DATA, 0},
      {"TEXCOORD", 1, gpu::FORMAT_R32G32_FLOAT, 1, 0, gpu::INPUT_PER_INSTANCE_DATA, 1},
      {"COLOR", 0, gpu::FORMAT_R32G32B32A32_FLOAT, 1, gpu::APPEND_ALIGNED_ELEMENT, gpu::INPUT_PER_INSTANCE_DATA, 1},
  };
  Ptr<gpu::InputLayout> layout;
  ASSERT_EQ(device->CreateInputLayout(elements, 3, code.data(), code.size(), layout.Put()), S_OK);
  Ptr<gpu::VertexShader> vs = VS("instanced_VS");

  Target t;
  MakeTarget(W, H, gpu::FORMAT_R8G8B8A8_UNORM, &t);
  const float black[4] = {0, 0, 0, 1};
  ctx->ClearRenderTargetView(t.rtv.get(), black);
  Bind(t.rtv.get(), W, H);
  gpu::Buffer* vbs[2] = {vb0.get(), vb1.get()};
  const uint32_t strides[2] = {8, 24}, offsets[2] = {0, 0};
  ctx->IASetVertexBuffers(0, 2, vbs, strides, offsets);
  ctx->IASetInputLayout(layout.get());
  ctx->IASetPrimitiveTopology(gpu::PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  ctx->VSSetShader(vs.get());
  ctx->PSSetShader(colorPS.get());
  // The corners are read again from the start for each of the four instances.
  ctx->DrawInstanced(6, 4, 0, 0);
  const auto px = Pixels(t.tex.get());
  EXPECT_EQ(At(px, W, 4, 4), 0xFF0000FFu);
  EXPECT_EQ(At(px, W, 12, 4), 0x00FF00FFu);
  EXPECT_EQ(At(px, W, 4, 12), 0x0000FFFFu);
  EXPECT_EQ(At(px, W, 12, 12), 0xFFFFFFFFu);
  // The quads stop short of the middle; corners of -1 and 1 used without shrinking would cover it.
  EXPECT_EQ(At(px, W, 8, 8), 0x000000FFu);
}

}  // namespace
}  // namespace gpu_test
