// Every wrapper draws through its shaders with the validation layer watching: a register
// a shader declares that its wrapper does not feed, or a buffer of the wrong size, is a
// validation message (and fails the fixture). The particle wrapper's frame values are
// checked as well.
#include <array>

#include "core/sysTimer.h"
#include "gfx/ShaderFamily.h"
#include "gfx/fxRenderToTexture.h"
#include "gfx/sysSM.h"
#include "gfx/sysTM.h"
#include "tests/gfx/gfx_fixture.h"

namespace {

// A clock that stands still: no time passes by itself, and the test writes the timer's elapsed
// time and delta directly. That makes the particle cycle exact from frame to frame.
class FixedClock : public sysClockSource {
public:
  int64_t PerformanceFrequency() override { return 1000; }
  int64_t PerformanceCounter() override { return 0; }
  uint32_t TickCount() override { return 0; }
};

class WrapperBindingsTest : public GfxFixture {
protected:
  WrapperBindingsTest() {
    m_iWidth = 32;
    m_iHeight = 32;
    m_bFont = false;
  }
  void SetUp() override {
    GfxFixture::SetUp();
    // The scene slot needs some wrapper for the manager to load, and ShaderQuad fills it here.
    m_pSM = new sysSM(sysMakeShader<ShaderQuad>);  // the scene shader is tested with the scenes
    m_pTM = new sysTM();
    m_pTM->SetDevice(g_pDevice);
    std::vector<uint8_t> rgba(4 * 4 * 4, 200);
    WritePng("t.png", 4, 4, rgba);
    // The texture belongs to m_pTM. The view is kept for the whole test and is not released
    // separately in TearDown.
    m_pView = m_pTM->GetTexture(m_pTM->LoadTexture(L"t.png"));
    D3DXMatrixIdentity(&m_mIdentity);
    m_pTarget = new fxRenderToTexture(1, false, 0, gpu::FORMAT_R16G16B16A16_FLOAT);
  }
  // The objects made in SetUp go before the base fixture cleans up. m_pPoints is null in a test
  // that never called BindPoints, hence the check.
  void TearDown() override {
    delete m_pTarget;
    delete m_pTM;
    delete m_pSM;
    if (m_pPoints) m_pPoints->Release();
    GfxFixture::TearDown();
  }
  // A vertex buffer of `count` vertices of `stride` bytes, all zero but for the first
  // three floats of each (a position inside the screen).
  void BindPoints(uint32_t count, uint32_t stride) {
    // Lets a test call this repeatedly with other strides; the buffer from the previous call is
    // given up first.
    if (m_pPoints) m_pPoints->Release();
    // The size is converted from bytes to floats: 4 vertices of 36 bytes are 36 floats. Each float
    // is set to 0.5.
    std::vector<float> data(count * stride / 4, 0.5f);
    gpu::BufferDesc desc;
    desc.ByteWidth = count * stride;
    desc.BindFlags = gpu::BIND_VERTEX_BUFFER;
    gpu::SubresourceData init;
    init.pSysMem = data.data();
    ASSERT_EQ(g_pDevice->CreateBuffer(desc, &init, &m_pPoints), S_OK);
    const uint32_t offset = 0;
    g_pContext->IASetVertexBuffers(0, 1, &m_pPoints, &stride, &offset);
    // The point list is set on each call, so a caller that wants triangles has to change the
    // topology afterwards.
    g_pContext->IASetPrimitiveTopology(gpu::PRIMITIVE_TOPOLOGY_POINTLIST);
  }
  template <typename T>
  T* Shader(int number) {
    // The cast checks that the slot holds the expected kind of wrapper. ASSERT_NE cannot be used
    // in a function that returns a value, so after a failed check a null pointer still reaches the
    // caller.
    T* p = dynamic_cast<T*>(m_pSM->GetShader(number));
    EXPECT_NE(p, nullptr) << number;
    return p;
  }

  sysSM* m_pSM = nullptr;
  sysTM* m_pTM = nullptr;
  gpu::ShaderResourceView* m_pView = nullptr;
  gpu::Buffer* m_pPoints = nullptr;
  fxRenderToTexture* m_pTarget = nullptr;
  D3DXMATRIX m_mIdentity;
  const float m_white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

TEST_F(WrapperBindingsTest, EveryWrapperDrawsCleanly) {
  m_pTarget->SetAsTarget();
  const D3DXMATRIX& mOrtho = m_pD3D11->m_mOrtho[0];
  // One zeroed block serves all the wrappers below that take parameters, since this test is about
  // bindings and not about the picture.
  std::array<float, 52> params{};
  params[1] = 32.0f;  // design lines: the row count
  // Counting starts here, which leaves exactly the draws of this test for the total at the end.
  g_pContext->ResetCounters();

  // The quad stays bound for all the full-screen wrappers below, each of which draws its 6
  // vertices. The point buffers replace it later, so those draws have to come last.
  BindScreenQuad(eBlendOff, m_white);
  for (int number : {eShaderAntialiasing, eShaderBlur, eShaderBrightpass, eShaderDesignlines, eShaderGodray,
                     eShaderKaleidoscope, eShaderKaleidoscopeBlobs, eShaderPlasma, eShaderPostProcess,
                     eShaderPseudoLensflare, eShaderQuad, eShaderRadialblur}) {
    SCOPED_TRACE(number);
    // The twelve wrappers share the single-texture Render of ShaderFullscreen1, so the cast goes
    // to that base class.
    Shader<ShaderFullscreen1>(number)->Render(m_mIdentity, m_mIdentity, mOrtho, 6, params.data(), m_pView);
  }
  Shader<ShaderDOF>(eShaderDOF)->Render(m_mIdentity, m_mIdentity, mOrtho, 6, params.data(), m_pView, m_pView, m_pView);
  Shader<ShaderMotionblur>(eShaderMotionblur)
      ->Render(m_mIdentity, m_mIdentity, mOrtho, 6, params.data(), m_pView, m_pView);
  Shader<ShaderTexmix>(eShaderTexmix)->Render(m_mIdentity, m_mIdentity, mOrtho, 6, params.data(), m_pView, m_pView, nullptr);

  // The stride has to match the vertex layout of the wrapper drawn next: nine floats here, three
  // for bokeh, five for the instanced shader.
  BindPoints(4, 36);
  Shader<ShaderBillboard>(eShaderBillboard)->Render(m_mIdentity, m_mIdentity, mOrtho, 4, params.data(), m_pView);
  BindPoints(4, 12);
  Shader<ShaderBokeh>(eShaderBokeh)->Render(m_mIdentity, m_mIdentity, mOrtho, 4, params.data(), m_pView, m_pView, m_pView);
  BindPoints(6, 20);
  // BindPoints has just selected points; the instanced shader draws its six vertices as two
  // triangles.
  g_pContext->IASetPrimitiveTopology(gpu::PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  auto* pInstances = Shader<ShaderInstanceSRT>(eShaderInstanceSRT);
  pInstances->Render(m_mIdentity, m_mIdentity, mOrtho, 6, 3, m_pView);
  // Zero instances must pass without a validation message too, and the call still counts as a
  // draw.
  pInstances->Render(m_mIdentity, m_mIdentity, mOrtho, 6, 0, m_pView);

  // Twelve single-texture wrappers, three with several textures, two drawing points and two
  // instanced calls make 19.
  EXPECT_EQ(g_pContext->GetCounters().Draws, 19u);
}

TEST_F(WrapperBindingsTest, ParticlesMoveDrawAndRestartTheirCycle) {
  FixedClock clock;
  sysTimer timer(clock);
  // The global points at a local timer, so it is reset at the end of the test before the timer
  // goes out of scope.
  g_pTimer = &timer;
  auto* pParticles = Shader<ShaderParticleCurl>(eShaderParticleCurl);
  std::vector<float> particles(2000 * 13, 0.0f);
  // 13 floats of 4 bytes are the 52 bytes of one particle. 2000 particles need more than one group
  // of 1024, so the side becomes 2.
  pParticles->CreateComputeBuffers(2000, 52, particles.data());
  pParticles->m_iDrawCount = 2000;
  ASSERT_EQ(pParticles->m_iGroups[0], 2u);

  ShaderParticleCurl::BlockA blockA{};
  blockA.iCount = 1;
  blockA.vec4First[0] = D3DXVECTOR4(0, 0, 0, 512);
  blockA.vec4Second[0] = D3DXVECTOR4(1, 1, 1, 0);
  float blockB[4] = {0.0f, 0.0f, -10.0f, 0.0f};
  m_pTarget->SetAsTarget();
  g_pContext->ResetCounters();

  // Each frame adds 3 s. On reaching the period the time restarts at 0 and the surplus second is
  // dropped, so the third value is 0 and not 1.
  const float cycle[] = {3.0f, 6.0f, 0.0f, 3.0f};  // 9 s reaches the 8 s period: back to 0
  for (int frame = 0; frame < 4; ++frame) {
    // Both values are in milliseconds. Total time and delta are set separately because Render uses
    // each for its own purpose: the total goes into blockB, the delta moves the cycle.
    timer.m_llElapsed = 3000 * (frame + 1);
    timer.m_llDelta = 3000;
    pParticles->Render(m_mIdentity, m_mIdentity, m_pD3D11->m_mOrtho[0], blockA, blockB, m_pView);
    EXPECT_FLOAT_EQ(pParticles->m_fCycleTime, cycle[frame]) << frame;
    EXPECT_FLOAT_EQ(blockB[3], 3000.0f * (frame + 1)) << "the demo time is written into the caller's block";
  }
  // One dispatch and one draw for each of the four frames, including the one that restarts the
  // cycle.
  EXPECT_EQ(g_pContext->GetCounters().Dispatches, 4u);
  EXPECT_EQ(g_pContext->GetCounters().Draws, 4u);
  g_pTimer = nullptr;
}

}  // namespace
