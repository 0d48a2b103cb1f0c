// The shader manager loads every compiled shader through its wrappers, in table order,
// and the shader base reports missing files and sizes compute dispatches.
#include <filesystem>

#include "core/sysException.h"
#include "gfx/ShaderFamily.h"
#include "gfx/sysSM.h"
#include "tests/gfx/gfx_fixture.h"
#include "tests/support/exceptionMessage.h"

using testsupport::MessageOf;

namespace {

// Slot 5 belongs to the scene layer; this stand-in loads the scene shader's two files as
// its creator would.
class SceneShaderStandIn : public ShaderBase {
public:
  // The vertex file goes before the pixel file because the status texts are compared in order,
  // with c4e_VS.hlsl directly ahead of c4e_PS.hlsl.
  void Initialize() {
    CompileCreateShader(eStageVertex, L"c4e_VS.hlsl");
    CompileCreateShader(eStagePixel, L"c4e_PS.hlsl");
  }
};

class ShaderManagerTest : public GfxFixture {};

TEST_F(ShaderManagerTest, LoadsEveryShaderInTableOrderAndHandsThemOut) {
  std::vector<std::wstring> shown;
  // The font reports each status text through this callback, which makes the loading order
  // observable. It captures the local vector by reference, so it may be called only while this
  // test's body is running.
  m_pFont->m_onStatusText = [&](const std::wstring& text) { shown.push_back(text); };
  // Created before the manager so that the test can later compare pointers and see that the
  // manager adopted this sampler set instead of making another.
  SamplerBase* pSampler = EnsureSampler();

  // The manager's constructor does all the loading; the factory passed in supplies the wrapper for
  // the scene slot.
  sysSM* pSM = new sysSM(sysMakeShader<SceneShaderStandIn>);
  g_pSM = pSM;

  const std::vector<std::wstring> expected = {
      L"antialiasing_VS.hlsl",      L"antialiasing_PS.hlsl",   L"billboard_VS.hlsl",
      L"billboard_GS.hlsl",         L"billboard_PS.hlsl",      L"blur_VS.hlsl",
      L"blur_PS.hlsl",              L"bokeh_VS.hlsl",          L"bokeh_GS.hlsl",
      L"bokeh_PS.hlsl",             L"brightpass_VS.hlsl",     L"brightpass_PS.hlsl",
      L"c4e_VS.hlsl",               L"c4e_PS.hlsl",            L"designlines_VS.hlsl",
      L"designlines_PS.hlsl",       L"dof_VS.hlsl",            L"dof_PS.hlsl",
      L"godray_VS.hlsl",            L"godray_PS.hlsl",         L"instancesrt_VS.hlsl",
      L"instancesrt_PS.hlsl",       L"kaleidoscope_VS.hlsl",   L"kaleidoscope_PS.hlsl",
      L"kaleidoscopeblobs_VS.hlsl", L"kaleidoscopeblobs_PS.hlsl", L"motionblur_VS.hlsl",
      L"motionblur_PS.hlsl",        L"particlecurl_VS.hlsl",   L"particlecurl_GS.hlsl",
      L"particlecurl_PS.hlsl",      L"particlecurl_CS.hlsl",   L"plasma_VS.hlsl",
      L"plasma_PS.hlsl",            L"PostProcess_VS.hlsl",    L"PostProcess_PS.hlsl",
      L"pseudolensflare_VS.hlsl",   L"pseudolensflare_PS.hlsl", L"quad_VS.hlsl",
      L"quad_PS.hlsl",              L"radialblur_VS.hlsl",     L"radialblur_PS.hlsl",
      L"texmix_VS.hlsl",            L"texmix_PS.hlsl",
  };
  // Compares order as well as content. Twenty wrappers give 40 vertex and pixel files, three of
  // them add a geometry file and one a compute file, 44 names in all. Within a wrapper the order
  // is vertex, geometry, pixel, compute.
  EXPECT_EQ(shown, expected);

  for (int i = 0; i < eShaderCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pSM->GetShader(i), pSM->m_pShaders[i]);
    // eShaderNone is the one slot that stays empty. GetShader returns null for it and does not
    // throw, unlike for a number outside the table.
    EXPECT_EQ(pSM->m_pShaders[i] == nullptr, i == eShaderNone);
    if (ShaderBase* pShader = pSM->m_pShaders[i]) {
      EXPECT_NE(pShader->m_pVS, nullptr);
      EXPECT_NE(pShader->m_pPS, nullptr);
    }
  }
  EXPECT_NE(dynamic_cast<ShaderParticleCurl*>(pSM->GetShader(eShaderParticleCurl))->m_pCS, nullptr);
  EXPECT_EQ(dynamic_cast<ShaderParticleCurl*>(pSM->GetShader(eShaderParticleCurl))->m_fCyclePeriod, 8.0f);
  EXPECT_EQ(g_pSampler, pSampler) << "an existing sampler set is kept";

  // The message is compared whole: source file and line, then the function, then the detail with
  // the rejected number. The line number is part of the expected text, so it must match what sysSM
  // puts there.
  EXPECT_EQ(MessageOf([&] { pSM->GetShader(21); }), L"sysSM.cpp, line:112\nsysSM::GetShader\nunknown shader:21");

  // Cleared before the delete so that the global does not point at a manager being destroyed.
  g_pSM = nullptr;
  delete pSM;
  // Destroying the manager also releases the sampler set, even though the set existed before the
  // manager did.
  EXPECT_EQ(g_pSampler, nullptr);
}

TEST_F(ShaderManagerTest, MissingCompiledFileNamesTheFullPath) {
  ShaderBase shader;
  // Shows how the path is built: each "hlsl" in the name becomes "cso", not just the extension,
  // and the data folder goes in front. The three occurrences here give csocso_VS.cso.
  EXPECT_EQ(MessageOf([&] { shader.CompileCreateShader(eStageVertex, L"hlslhlsl_VS.hlsl"); }),
            L"shaderBase.cpp, line:162\nShaderBase::CompileCreateShader\nvortex_data/csocso_VS.cso");

  // A wrapper whose second file is missing releases what it loaded; the manager passes the
  // message on and keeps nothing.
  std::filesystem::remove("vortex_data/quad_PS.cso");
  // The constructor throws, so the manager's destructor does not run; whatever was loaded before
  // the quad's pixel file has to be released on the way out. The exception text is the shader
  // base's own, with no line added by the manager.
  EXPECT_EQ(MessageOf([&] { sysSM manager(sysMakeShader<SceneShaderStandIn>); }),
            L"shaderBase.cpp, line:162\nShaderBase::CompileCreateShader\nvortex_data/quad_PS.cso");
}

TEST_F(ShaderManagerTest, ComputeBuffersGetACubeOfThreadGroups) {
  struct Case {
    uint32_t iCount;
    uint32_t iSide;
  };
  // The side is the smallest s for which s * s * s groups of 1024 elements hold the count. 8192 is
  // exactly 8 groups, so s = 2; one element more needs s = 3. For 200000, 5 cubed is 125 groups or
  // 128000 elements, too few, and 6 cubed is 216 groups or 221184, enough.
  const Case cases[] = {{1, 1}, {1024, 1}, {1025, 2}, {8192, 2}, {8193, 3}, {200000, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.iCount);
    ShaderBase shader;
    // 52 is the size of one element in bytes. With no initial data the buffers and both views must
    // still be created.
    shader.CreateComputeBuffers(c.iCount, 52, nullptr);
    EXPECT_EQ(shader.m_iElementCount, c.iCount);
    EXPECT_EQ(shader.m_iGroups[0], c.iSide);
    EXPECT_EQ(shader.m_iGroups[1], c.iSide);
    EXPECT_EQ(shader.m_iGroups[2], c.iSide);
    EXPECT_NE(shader.m_pComputeSRV, nullptr);
    EXPECT_NE(shader.m_pComputeUAV, nullptr);
    EXPECT_NE(shader.m_pThreadBuffer, nullptr);
  }
}

}  // namespace
