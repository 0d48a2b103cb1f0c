/*
 * Fills a table of shader wrappers by running one factory per slot in shader-number order, makes
 * sure the shared sampler exists, and hands wrappers out by checked number. The table owns the
 * wrappers, so pointers from GetShader are borrowed and end with the manager.
 */
#include "gfx/sysSM.h"

#include "core/sysException.h"
#include "core/sysString.h"
#include "gfx/ShaderFamily.h"

sysSM* g_pSM = nullptr;

namespace {

constexpr const char* kFile = "sysSM.cpp";
constexpr int kLineUnknownShader = 112;

}  // namespace

sysSM::sysSM(sysShaderFactory pfnSceneShader) {
  // The position in this list is the shader number, so the order must match eShader. An empty
  // factory leaves its slot null.
  const sysShaderFactory factories[eShaderCount] = {
      sysMakeShader<ShaderAntialiasing>,
      sysMakeShader<ShaderBillboard>,
      sysMakeShader<ShaderBlur>,
      sysMakeShader<ShaderBokeh>,
      sysMakeShader<ShaderBrightpass>,
      std::move(pfnSceneShader),
      sysMakeShader<ShaderDesignlines>,
      sysMakeShader<ShaderDOF>,
      sysMakeShader<ShaderGodray>,
      sysMakeShader<ShaderInstanceSRT>,
      sysMakeShader<ShaderKaleidoscope>,
      sysMakeShader<ShaderKaleidoscopeBlobs>,
      sysMakeShader<ShaderMotionblur>,
      sysMakeShader<ShaderParticleCurl>,
      sysMakeShader<ShaderPlasma>,
      sysMakeShader<ShaderPostProcess>,
      sysMakeShader<ShaderPseudoLensflare>,
      sysMakeShader<ShaderQuad>,
      sysMakeShader<ShaderRadialblur>,
      nullptr,
      sysMakeShader<ShaderTexmix>,
  };
  try {
    for (int i = 0; i < eShaderCount; ++i) {
      // A slot is filled only once its factory returns. If slot 7 throws, slots 0 to 6 are set and
      // the rest are still null, which DestroyShaders can delete harmlessly.
      m_pShaders[i] = factories[i] ? factories[i]() : nullptr;
    }
    EnsureSampler();
  } catch (...) {
    // The destructor does not run for a constructor that throws; nothing made may leak.
    DestroyShaders();
    throw;
  }
}

sysSM::~sysSM() {
  delete g_pSampler;
  g_pSampler = nullptr;
  DestroyShaders();
}

void sysSM::DestroyShaders() {
  // Each wrapper frees its own extra tables, then releases its shader objects.
  for (int i = eShaderCount - 1; i >= 0; --i) {
    delete m_pShaders[i];
    m_pShaders[i] = nullptr;
  }
}

ShaderBase* sysSM::GetShader(int iShader) const {
  // Checked before indexing, since the number may come from a computed value.
  if (iShader < 0 || iShader >= eShaderCount) {
    throw sysException(sysTextMessage(kFile, kLineUnknownShader, "sysSM::GetShader",
                                      L"unknown shader:" + sysIntToWide(iShader)));
  }
  return m_pShaders[iShader];
}
