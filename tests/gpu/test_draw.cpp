// Clears, read-back, D3D conventions (matrices, viewport, winding), targets and states.
#include <cmath>
#include <cstring>

#include "gpu_fixture.h"

namespace gpu_test {
namespace {

// Draws coloured triangles into small off-screen targets and compares the pixels read back with
// values worked out on the CPU. The matrix helpers build row-vector transforms, which DrawTest
// uploads for the vertex shader, while Project repeats the same math on the CPU to predict where a
// point lands. SetUp makes the shaders, layout and constant buffer for each test, and
// DrawTriangles supplies the vertices and matrix for one draw. DrawTriangles sets no target,
// viewport or rasterizer state, so a test must bind those first.
struct Vertex {
  float x, y, z;
  float r, g, b, a;
};

// Row-vector 4x4 matrices as the demo's math builds them.
struct Mat {
  float m[4][4];
};
Mat Identity() {
  Mat r{};
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1;
  return r;
}
// With row vectors the left factor applies first, so Mul(Mul(world, view), proj) runs in reading
// order. Swapping the arguments gives a different transform.
Mat Mul(const Mat& a, const Mat& b) {
  Mat r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
  return r;
}
Mat Transpose(const Mat& a) {
  Mat r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = a.m[j][i];
  return r;
}
// The offsets go in the last row because a row vector (x, y, z, 1) times the matrix adds m[3][j]
// to component j.
Mat Translation(float x, float y, float z) {
  Mat r = Identity();
  r.m[3][0] = x;
  r.m[3][1] = y;
  r.m[3][2] = z;
  return r;
}
// Left-handed perspective with the D3D depth range 0..1.
Mat PerspectiveFovLH(float fovy, float aspect, float zn, float zf) {
  // For fovy 1 and aspect 64/48 this gives ys = 1 / tan(0.5), about 1.83, and xs about 1.37, so
  // the wider axis is scaled down.
  const float ys = 1.0f / std::tan(fovy / 2), xs = ys / aspect;
  Mat r{};
  r.m[0][0] = xs;
  r.m[1][1] = ys;
  r.m[2][2] = zf / (zf - zn);
  // Copies view-space z into w, which makes the later divide by w the perspective divide.
  r.m[2][3] = 1;
  // Together with m[2][2] this maps z = zn to 0 and z = zf to zf / zf = 1 after the divide.
  r.m[3][2] = -zn * zf / (zf - zn);
  return r;
}
// Treats v as a point with w = 1 and divides by the resulting w, so the point must not project to
// w = 0.
void Project(const Mat& m, const float v[3], float out[3]) {
  float o[4] = {};
  for (int j = 0; j < 4; ++j) o[j] = v[0] * m.m[0][j] + v[1] * m.m[1][j] + v[2] * m.m[2][j] + m.m[3][j];
  for (int j = 0; j < 3; ++j) out[j] = o[j] / o[3];
}

class DrawTest : public GpuTest {
protected:
  void SetUp() override {
    GpuTest::SetUp();
    // A fatal assertion leaves only the function it is in, so without this check the code below
    // would go on with a device that may not exist.
    if (HasFatalFailure()) return;
    vs = VS("solid_VS");
    ps = PS("color_PS");
    const auto code = ReadShader("solid_VS");
    // Must match Vertex: the position takes 12 bytes, so the appended colour starts at 12 and the
    // stride is 28.
    const gpu::InputElementDesc elements[] = {
        {"POSITION", 0, gpu::FORMAT_R32G32B32_FLOAT, 0, 0},
        {"COLOR", 0, gpu::FORMAT_R32G32B32A32_FLOAT, 0, gpu::APPEND_ALIGNED_ELEMENT},
    };
    ASSERT_EQ(device->CreateInputLayout(elements, 2, code.data(), code.size(), layout.Put()), S_OK);
    matrices = DynamicCB(64);
  }

  // Draws `vertices` (a triangle list) with the given transposed matrix.
  void DrawTriangles(const std::vector<Vertex>& vertices, const Mat& wvp) {
    gpu::BufferDesc d;
    d.ByteWidth = static_cast<uint32_t>(vertices.size() * sizeof(Vertex));
    d.BindFlags = gpu::BIND_VERTEX_BUFFER;
    gpu::SubresourceData init{vertices.data()};
    Ptr<gpu::Buffer> vb;
    ASSERT_EQ(device->CreateBuffer(d, &init, vb.Put()), S_OK);
    // The transpose happens here, so callers pass the plain row-vector matrix.
    const Mat t = Transpose(wvp);
    Write(matrices.get(), &t, sizeof(t));
    gpu::Buffer* vbs[] = {vb.get()};
    const uint32_t stride = sizeof(Vertex), offset = 0;
    ctx->IASetVertexBuffers(0, 1, vbs, &stride, &offset);
    ctx->IASetInputLayout(layout.get());
    ctx->IASetPrimitiveTopology(gpu::PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    ctx->VSSetShader(vs.get());
    ctx->PSSetShader(ps.get());
    gpu::Buffer* cbs[] = {matrices.get()};
    ctx->VSSetConstantBuffers(0, 1, cbs);
    ctx->Draw(static_cast<uint32_t>(vertices.size()), 0);
  }

  Ptr<gpu::VertexShader> vs;
  Ptr<gpu::PixelShader> ps;
  Ptr<gpu::InputLayout> layout;
  Ptr<gpu::Buffer> matrices;
};

TEST_F(DrawTest, ClearsReadBackInEveryTargetFormat) {
  const float color[4] = {0.25f, 0.5f, 1.0f, 0.75f};
  for (gpu::FORMAT f : {gpu::FORMAT_R8G8B8A8_UNORM, gpu::FORMAT_R16G16B16A16_FLOAT, gpu::FORMAT_R32G32B32A32_FLOAT}) {
    Target t;
    MakeTarget(4, 3, f, &t);
    ctx->ClearRenderTargetView(t.rtv.get(), color);
    const auto px = Floats(t.tex.get());
    ASSERT_EQ(px.size(), 4u * 3 * 4);
    // An 8-bit channel is off by at most half a step, 0.5 / 255 or about 0.002, so 0.003 covers
    // the UNORM target as well as the float ones.
    for (size_t i = 0; i < px.size(); i += 4)
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(px[i + c], color[c], 0.003) << "format " << f;
  }
  Depth d;
  MakeDepth(4, 3, &d);
  ctx->ClearDepthStencilView(d.dsv.get(), gpu::CLEAR_DEPTH | gpu::CLEAR_STENCIL, 0.25f, 7);
  ctx->ClearDepthStencilView(d.dsv.get(), gpu::CLEAR_DEPTH, 0.5f, 0);  // stencil untouched
  const auto depth = Floats(d.tex.get());
  EXPECT_NEAR(depth[0], 0.5f, 1e-5);
  // Depth and stencil come back as pairs of floats. The 7 from the first clear must survive,
  // although the second call passes 0 without the stencil flag.
  EXPECT_EQ(depth[1], 7.0f);
}

TEST_F(DrawTest, TriangleLandsWhereTheRowVectorMathSays) {
  constexpr uint32_t W = 64, H = 48;
  Target t;
  MakeTarget(W, H, gpu::FORMAT_R8G8B8A8_UNORM, &t);
  const float black[4] = {0, 0, 0, 1};
  ctx->ClearRenderTargetView(t.rtv.get(), black);
  Bind(t.rtv.get(), W, H);
  // A small clockwise triangle (as seen on screen) placed up and right of the centre by a
  // world translation, seen through a left-handed perspective.
  const Mat world = Translation(0.6f, 0.4f, 0.0f);
  // Puts all three vertices at view depth 3. With equal w, the average of the projected corners is
  // also the projected centroid.
  const Mat view = Translation(0, 0, 3.0f);
  const Mat proj = PerspectiveFovLH(1.0f, float(W) / H, 0.5f, 10.0f);
  const Mat wvp = Mul(Mul(world, view), proj);
  const std::vector<Vertex> tri = {{-0.2f, -0.2f, 0, 1, 0, 0, 1}, {0.0f, 0.25f, 0, 1, 0, 0, 1},
                                   {0.2f, -0.2f, 0, 1, 0, 0, 1}};
  DrawTriangles(tri, wvp);
  const auto px = Pixels(t.tex.get());
  // The centroid, projected on the CPU and mapped to pixels with y down.
  float c[3] = {0, 0, 0};
  for (const Vertex& v : tri) {
    const float p[3] = {v.x, v.y, v.z};
    float o[3];
    Project(wvp, p, o);
    for (int i = 0; i < 3; ++i) c[i] += o[i] / 3;
  }
  // The centroid (0.6, 0.35) projects to about (0.27, 0.21), which lands on pixel (40, 18) of the
  // 64 by 48 target.
  const uint32_t cx = static_cast<uint32_t>((c[0] * 0.5f + 0.5f) * W);
  const uint32_t cy = static_cast<uint32_t>((0.5f - c[1] * 0.5f) * H);
  ASSERT_GT(cx, W / 2);  // right of centre
  ASSERT_LT(cy, H / 2);  // above the centre: y runs down in pixels
  EXPECT_EQ(At(px, W, cx, cy), 0xFF0000FFu);
  // Mirror position (below, left) stays empty: no flip of either axis.
  EXPECT_EQ(At(px, W, W - 1 - cx, H - 1 - cy), 0x000000FFu);
  EXPECT_EQ(At(px, W, 0, 0), 0x000000FFu);
}

TEST_F(DrawTest, CullModesAndWinding) {
  constexpr uint32_t W = 16, H = 8;
  // Left triangle clockwise on screen, right one counter-clockwise.
  const std::vector<Vertex> tris = {
      {-0.9f, -0.8f, 0, 1, 1, 1, 1}, {-0.5f, 0.8f, 0, 1, 1, 1, 1}, {-0.1f, -0.8f, 0, 1, 1, 1, 1},
      {0.1f, -0.8f, 0, 1, 1, 1, 1},  {0.5f, 0.8f, 0, 1, 1, 1, 1},  {0.9f, -0.8f, 0, 1, 1, 1, 1}};
  std::vector<Vertex> ordered = tris;
  // Swapping the first and third corners keeps the same area covered and changes only the order.
  std::swap(ordered[3], ordered[5]);  // reverse the right one's winding
  struct Case {
    gpu::CULL_MODE cull;
    bool frontCCW;
    bool leftVisible, rightVisible;
  } cases[] = {
      {gpu::CULL_BACK, false, true, false}, {gpu::CULL_FRONT, false, false, true},
      {gpu::CULL_NONE, false, true, true},  {gpu::CULL_BACK, true, false, true},
  };
  for (const Case& k : cases) {
    Target t;
    MakeTarget(W, H, gpu::FORMAT_R8G8B8A8_UNORM, &t);
    const float black[4] = {0, 0, 0, 1};
    ctx->ClearRenderTargetView(t.rtv.get(), black);
    Bind(t.rtv.get(), W, H);
    gpu::RasterizerDesc rd;
    rd.CullMode = k.cull;
    rd.FrontCounterClockwise = k.frontCCW;
    Ptr<gpu::RasterizerState> rs;
    ASSERT_EQ(device->CreateRasterizerState(rd, rs.Put()), S_OK);
    ctx->RSSetState(rs.get());
    // The vertices are already in clip space, so the identity matrix leaves their winding as
    // listed.
    DrawTriangles(ordered, Identity());
    const auto px = Pixels(t.tex.get());
    // The centre of pixel (4, 4) is at (-0.44, -0.13), inside the left triangle, and pixel (12, 4)
    // lies inside the right one. Comparing two booleans checks drawn and culled cases with one
    // line.
    EXPECT_EQ(At(px, W, 4, 4) == 0xFFFFFFFFu, k.leftVisible) << "cull " << k.cull << " ccw " << k.frontCCW;
    EXPECT_EQ(At(px, W, 12, 4) == 0xFFFFFFFFu, k.rightVisible) << "cull " << k.cull << " ccw " << k.frontCCW;
  }
}

}  // namespace
}  // namespace gpu_test
