#include "gfx/sysSM.h"

#include "core/sysException.h"
#include "core/sysString.h"
#include "gfx/ShaderFamily.h"

sysSM* g_pSM = nullptr;

namespace {

constexpr const char* kFile = "sysSM.cpp";
constexpr int kLineUnknownShader = 112;

// Creates one wrapper; a wrapper whose initialisation throws has released what it made
// and is freed here.
template <typename T>
ShaderBase* Make() {
  T* pShader = new T();
  try {
    pShader->Initialize();
  } catch (...) {
    delete pShader;
    throw;
  }
  return pShader;
}

}  // namespace

sysSM::sysSM(sysShaderFactory pfnSceneShader) {
  const sysShaderFactory factories[eShaderCount] = {
      Make<ShaderAntialiasing>,
      Make<ShaderBillboard>,
      Make<ShaderBlur>,
      Make<ShaderBokeh>,
      Make<ShaderBrightpass>,
      std::move(pfnSceneShader),
      Make<ShaderDesignlines>,
      Make<ShaderDOF>,
      Make<ShaderGodray>,
      Make<ShaderInstanceSRT>,
      Make<ShaderKaleidoscope>,
      Make<ShaderKaleidoscopeBlobs>,
      Make<ShaderMotionblur>,
      Make<ShaderParticleCurl>,
      Make<ShaderPlasma>,
      Make<ShaderPostProcess>,
      Make<ShaderPseudoLensflare>,
      Make<ShaderQuad>,
      Make<ShaderRadialblur>,
      nullptr,
      Make<ShaderTexmix>,
  };
  try {
    for (int i = 0; i < eShaderCount; ++i) {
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
  if (iShader < 0 || iShader >= eShaderCount) {
    throw sysException(sysTextMessage(kFile, kLineUnknownShader, "sysSM::GetShader",
                                      L"unknown shader:" + sysIntToWide(iShader)));
  }
  return m_pShaders[iShader];
}
